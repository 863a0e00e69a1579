/*
 * Shows the default strokes as a small icon and lets a click pause or resume them. Changes travel
 * through the environment: a click sets its default strokes, and its defaultStrokesChanged signal
 * brings them back to the slot, which updates the kept strokes and the pause state. Painting asks
 * for the icon on first need and then reuses it.
 */
#include "app/PreviewCurrentStrokesForm.h"

#include "app/FormResources.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/UndoSnapshot.h"

#include <QPainter>

#include <utility>

PreviewCurrentStrokesForm::PreviewCurrentStrokesForm(QWidget *parent) : QWidget(parent)
{
    initFormResources();
    setWindowTitle(tr("Form"));
    setFixedSize(40, 40);
    connect(vEnvironment::instance(), &vEnvironment::defaultStrokesChanged, this,
            &PreviewCurrentStrokesForm::_default_strokes_changed);
}

PreviewCurrentStrokesForm::~PreviewCurrentStrokesForm()
{
    dropKept();
}

// While paused this form is the only holder of the strokes it keeps, and a tree of handles that
// nobody takes apart keeps itself alive: the last holder takes it apart. Strokes someone else
// still holds are left as they are.
void PreviewCurrentStrokesForm::dropKept()
{
    // The exchange empties kept first, so the vector is this form's only hold on the strokes when
    // they are released.
    QVector<vxGraphics> held{std::exchange(kept, vxGraphics())};
    releaseDetachedObjects(std::move(held));
}

void PreviewCurrentStrokesForm::_default_strokes_changed(TGraphicsBase strokes)
{
    if (strokes) {
        // Resuming announces the strokes already kept; they must not be taken apart then, and
        // their icon stays valid.
        if (strokes != kept) {
            iconAsked = false;
            icon = QImage();
            dropKept();
        }
        kept = strokes;
        paused = false;
    }
    update();
}

void PreviewCurrentStrokesForm::mouseReleaseEvent(QMouseEvent *)
{
    // The state is read before the call because the slot can clear paused during it, and the new
    // state is set afterwards from this copy.
    const bool wasPaused = paused;
    // The empty default comes back here as an empty handle, which keeps the strokes.
    vEnvironment::instance()->setDefaultStrokes(wasPaused ? kept : vxGraphics());
    paused = !wasPaused;
    update();
}

void PreviewCurrentStrokesForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!kept) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        return;
    }
    if (!iconAsked) {
        // Set before the request, so strokes that yield no picture are not asked again on each
        // repaint; the null icon then paints nothing.
        iconAsked = true;
        ++requests;
        PaintContext context;
        context.previewSize = 256;
        context.makeMissingIcon = true;
        vxGraphics picture;
        auto *base = dynamic_cast<GraphicsBaseData *>(kept.data());
        if (base && base->previewIcon(picture, context) && dynamic_cast<PictData *>(picture.data()))
            icon = PictData::image(picture);
    }
    if (icon.isNull())
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.setOpacity(paused ? 0.3 : 0.8);
    painter.drawRoundedRect(rect(), 5, 5);
    // The margin leaves 36 x 36 of the 40 x 40 form: a 256 x 128 picture is scaled to 36 x 18 and
    // centred.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const auto drawFitted = [&painter, &inner](const QImage &image) {
        const QImage scaled =
            image.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QRect place(QPoint(0, 0), scaled.size());
        place.moveCenter(inner.center());
        painter.drawImage(place, scaled);
    };
    painter.setOpacity(paused ? 0.3 : 1.0);
    drawFitted(icon);
    if (paused) {
        painter.setOpacity(1.0);
        drawFitted(QImage(QStringLiteral(":/images/resources/pause.png")));
    }
}
