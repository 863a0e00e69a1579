#include "app/PreviewCurrentStrokesForm.h"

#include "app/FormResources.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"

#include <QPainter>

PreviewCurrentStrokesForm::PreviewCurrentStrokesForm(QWidget *parent) : QWidget(parent)
{
    initFormResources();
    setWindowTitle(tr("Form"));
    setFixedSize(40, 40);
    connect(vEnvironment::instance(), &vEnvironment::defaultStrokesChanged, this,
            &PreviewCurrentStrokesForm::_default_strokes_changed);
}

void PreviewCurrentStrokesForm::_default_strokes_changed(TGraphicsBase strokes)
{
    if (strokes) {
        if (strokes != kept) {
            iconAsked = false;
            icon = QImage();
        }
        kept = strokes;
        paused = false;
    }
    update();
}

void PreviewCurrentStrokesForm::mouseReleaseEvent(QMouseEvent *)
{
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
