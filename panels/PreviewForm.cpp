#include "panels/PreviewForm.h"

#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GeometryFunctions.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"
#include "strokes/PreviewProcessor.h"

#include <QComboBox>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

static void initPreviewResources()
{
    Q_INIT_RESOURCE(frame);
}

namespace {

const QColor PanelColour(0xFF434650u);

// The page's size limit for an area: anything beyond is a damaged file.
constexpr double LargestArea = 1e7;

} // namespace

PreviewForm::PreviewForm(vGLWidget *canvasWidget, QWidget *parent)
    : QFrame(parent), canvas(canvasWidget)
{
    initPreviewResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PreviewForm"));
    resize(636, 569);
    setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    viewportWidget = new QWidget(widget);
    viewportWidget->setObjectName(QStringLiteral("viewport"));
    viewportWidget->setGeometry(QRect(0, 10, 636, 491));
    closeButton = new QPushButton(widget);
    closeButton->setObjectName(QStringLiteral("closeBookmark"));
    closeButton->setGeometry(QRect(550, 10, 26, 22));
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setFlat(true);
    closeButton->setIcon(QIcon(QStringLiteral(":/images/resources/close_bookmark.png")));
    verticalLayout->addWidget(widget);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(12, 6, 0, 0);
    blurSlider = new QSlider(this);
    blurSlider->setObjectName(QStringLiteral("slider"));
    blurSlider->setOrientation(Qt::Horizontal);
    blurSlider->setMaximum(100);
    blurSlider->setAutoFillBackground(false);
    horizontalLayout->addWidget(blurSlider);
    combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("areasCombo"));
    combo->setMinimumSize(QSize(100, 0));
    combo->setFocusPolicy(Qt::NoFocus);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    horizontalLayout->addWidget(combo);
    sizeGrip = new QSizeGrip(this);
    sizeGrip->setObjectName(QStringLiteral("sizeGrip"));
    sizeGrip->setMinimumSize(QSize(6, 24));
    sizeGrip->setMaximumSize(QSize(24, 24));
    horizontalLayout->addWidget(sizeGrip);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->setStretch(0, 1);
    QMetaObject::connectSlotsByName(this);

    viewportWidget->installEventFilter(this);
    combo->installEventFilter(this);
    preview = new PreviewProcessor(this);
    preview->setPixelLimit(PreviewPixelLimit);
    connect(preview, &PreviewProcessor::updatePreview, this, &PreviewForm::_update_preview);
    // A start while a run goes is dropped by the thread: it is served when the run ends.
    connect(preview, &QThread::finished, this, [this] {
        if (runAgain) {
            runAgain = false;
            startPreview();
        }
    });
    vEnvironment *hub = vEnvironment::instance();
    // The window's teardown waits for every reader of the document: a preview of a dense page
    // would hold it for as long as its paint takes. The run breaks off at its next stroke, and
    // no other starts.
    connect(hub, &vEnvironment::applicationClosed, this, [this] {
        closing = true;
        runAgain = false;
        preview->stop();
    });
    connect(hub, &vEnvironment::renderingFinished, this, &PreviewForm::_rendering_finished);
    connect(hub, &vEnvironment::bookmarkWorkspace, this, &PreviewForm::_bookmark_workspace);
    connect(hub, &vEnvironment::visibleChanged, this, &PreviewForm::_project_changed);
    connect(hub, &vEnvironment::parameterChanged, this, &PreviewForm::_parameters_changed);
    if (vProjectHandler *handler = vProjectHandler::instance()) {
        connect(handler, &vProjectHandler::readingStarted, this, &PreviewForm::_reading_started);
        connect(handler, &vProjectHandler::documentReaded, this, &PreviewForm::_document_readed);
    }
    // A document installed without reading (the wizard, a new project) has areas of its own.
    connect(hub, &vEnvironment::documentInstalled, this, [this] { _update_areas_list(); });
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    closeButton->hide();
}

PreviewForm::~PreviewForm()
{
    preview->stop();
}

vxGraphics PreviewForm::document() const
{
    return canvas ? canvas->document() : vxGraphics();
}

void PreviewForm::markModified()
{
    if (canvas)
        canvas->setModified(true);
}

QRectF PreviewForm::usableArea(const QRectF &area, const QRectF &page)
{
    const bool finite = std::isfinite(area.x()) && std::isfinite(area.y()) &&
                        std::isfinite(area.width()) && std::isfinite(area.height());
    if (!finite || !(area.width() > 0.0) || !(area.height() > 0.0) || area.width() > LargestArea ||
        area.height() > LargestArea)
        return QRectF();
    if (page.isEmpty())
        return area;
    const QRectF on = area.intersected(page);
    return on.isEmpty() ? QRectF() : on;
}

// Starting ---------------------------------------------------------------------------------------

void PreviewForm::startPreview()
{
    if (closing)
        return;
    // No one sees a hidden dock's picture: a run for it, at the start on the welcome page above
    // all, would only take a core from what the user waits for.
    if (!isVisible()) {
        runWhenShown = true;
        return;
    }
    if (preview->isRunning()) {
        runAgain = true;
        return;
    }
    preview->start(QThread::InheritPriority);
}

void PreviewForm::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (runWhenShown) {
        runWhenShown = false;
        startPreview();
    }
}

void PreviewForm::_project_changed()
{
    startPreview();
}

void PreviewForm::_rendering_finished(bool)
{
    startPreview();
}

void PreviewForm::_parameters_changed(int)
{
    startPreview();
}

void PreviewForm::_update_preview(const QImage &image)
{
    picture = image;
    viewportWidget->update();
}

void PreviewForm::_reading_started(vProjectReader *)
{
    if (!picture.isNull())
        viewportWidget->update();
}

void PreviewForm::_document_readed(vProjectReader *)
{
    _update_areas_list();
}

// Areas ------------------------------------------------------------------------------------------

void PreviewForm::_update_areas_list()
{
    const vxGraphics doc = document();
    const int remembered = DocumentData::viewAreaIndex(doc);
    const QVector<ViewArea> areas = DocumentData::viewAreas(doc);
    const QRectF page = doc ? doc.as<GraphicsBaseData>()->boundingRect() : QRectF();
    {
        // Rebuilding moves the current index through -1: the remembered one is put back below.
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const ViewArea &area : areas) {
            const QRectF rect = usableArea(QRectF(area.x, area.y, area.width, area.height), page);
            combo->addItem(QIcon(), area.title, QVariant::fromValue(rect));
        }
    }
    closeButton->setVisible(!areas.isEmpty());
    if (remembered >= 0 && remembered < combo->count()) {
        combo->setCurrentIndex(remembered);
        on_areasCombo_currentIndexChanged(remembered);
    } else {
        shownArea = QRectF();
        combo->setCurrentIndex(-1);
        viewportWidget->update();
    }
    combo->hide();
}

void PreviewForm::_bookmark_workspace()
{
    const vxGraphics doc = document();
    if (!doc || !canvas)
        return;
    const QRectF page = doc.as<GraphicsBaseData>()->boundingRect();
    const QRectF rect = page.intersected(canvas->visibleSceneRect());
    QVector<ViewArea> areas = DocumentData::viewAreas(doc);
    ViewArea area;
    area.title = QStringLiteral("area %1").arg(areas.size() + 1, 0, 10, QLatin1Char(' '));
    area.x = rect.x();
    area.y = rect.y();
    area.width = rect.width();
    area.height = rect.height();
    areas.append(area);
    DocumentData::setViewAreas(doc, areas);
    DocumentData::setViewAreaIndex(doc, areas.size() - 1);
    markModified();
    _update_areas_list();
}

void PreviewForm::on_areasCombo_currentIndexChanged(int index)
{
    shownArea = combo->itemData(index, Qt::UserRole).toRectF();
    DocumentData::setViewAreaIndex(document(), index);
    update();
    viewportWidget->update();
}

void PreviewForm::on_areasCombo_editTextChanged(const QString &text)
{
    const vxGraphics doc = document();
    const int index = combo->currentIndex();
    QVector<ViewArea> areas = DocumentData::viewAreas(doc);
    if (index < 0 || index >= areas.size() || areas[index].title == text)
        return;
    areas[index].title = text;
    DocumentData::setViewAreas(doc, areas);
    combo->setItemText(index, text);
    markModified();
}

void PreviewForm::on_closeBookmark_clicked()
{
    const vxGraphics doc = document();
    const int index = combo->currentIndex();
    QVector<ViewArea> areas = DocumentData::viewAreas(doc);
    if (index < 0 || index >= areas.size())
        return;
    areas.remove(index);
    DocumentData::setViewAreas(doc, areas);
    DocumentData::setViewAreaIndex(doc, std::min(index, int(areas.size()) - 1));
    markModified();
    _update_areas_list();
}

void PreviewForm::on_slider_valueChanged(int value)
{
    if (value <= 0) {
        // Back at 0 the picture is sharp again.
        viewportWidget->setGraphicsEffect(nullptr);
        return;
    }
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(value / 10.0);
    viewportWidget->setGraphicsEffect(blur);
}

// Events -----------------------------------------------------------------------------------------

bool PreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewportWidget) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressed = true;
            return true;
        case QEvent::MouseMove:
            pressed = false;
            return false;
        case QEvent::MouseButtonRelease: {
            if (!pressed)
                return true;
            pressed = false;
            const vxGraphics doc = document();
            const int index = DocumentData::viewAreaIndex(doc);
            if (canvas && index >= 0 && index < DocumentData::viewAreas(doc).size() &&
                index < combo->count()) {
                const QRectF rect = combo->itemData(index, Qt::UserRole).toRectF();
                if (!rect.isEmpty())
                    canvas->zoomToRect(rect);
            }
            return true;
        }
        case QEvent::Wheel: {
            const int count = combo->count();
            if (count <= 1)
                return false;
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            const int index = (combo->currentIndex() + count + (delta >= 0 ? 1 : -1)) % count;
            combo->setCurrentIndex(index);
            return true;
        }
        case QEvent::Paint:
            paintViewport();
            return true;
        default:
            return false;
        }
    }
    if (watched == combo && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) && canvas)
            canvas->setFocus(Qt::OtherFocusReason);
    }
    return QFrame::eventFilter(watched, event);
}

void PreviewForm::paintViewport()
{
    drawnAt = QRect();
    if (picture.isNull())
        return;
    QRectF source(picture.rect());
    const vxGraphics doc = document();
    const QRectF page = doc ? doc.as<GraphicsBaseData>()->boundingRect() : QRectF();
    QTransform toImage;
    const QPolygonF pageCorners(
        {page.topLeft(), page.topRight(), page.bottomRight(), page.bottomLeft()});
    const QRectF whole(picture.rect());
    const QPolygonF imageCorners(
        {whole.topLeft(), whole.topRight(), whole.bottomRight(), whole.bottomLeft()});
    if (shownArea.width() > 0 && shownArea.height() > 0 && !page.isEmpty() &&
        QTransform::quadToQuad(pageCorners, imageCorners, toImage)) {
        const QRectF cut = toImage.mapRect(shownArea).intersected(whole);
        if (!cut.toRect().isEmpty())
            source = cut;
    }
    const QRectF target = QRectF(viewportWidget->rect()).adjusted(-2, -2, 2, 2);
    const QRectF fit = fitRect(source, target);
    const QSize size = fit.size().toSize();
    if (size.isEmpty())
        return;
    if (scaled.isNull() || scaledKey != picture.cacheKey() || scaledSource != source ||
        scaledSize != size) {
        const QImage part = source == whole ? picture : picture.copy(source.toRect());
        scaled =
            QPixmap::fromImage(part.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scaledKey = picture.cacheKey();
        scaledSource = source;
        scaledSize = size;
        ++scalings;
    }
    const QPointF topLeft = target.center() - QPointF(scaled.width(), scaled.height()) / 2.0;
    QPainter painter(viewportWidget);
    painter.drawPixmap(topLeft, scaled);
    drawnAt = QRect(topLeft.toPoint(), scaled.size());
}

void PreviewForm::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), PanelColour);
    QFrame::paintEvent(event);
}

void PreviewForm::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    viewportWidget->setGeometry(0, 0, widget->width(), widget->height());
    closeButton->move(widget->width() - closeButton->width() - 2, 2);
}
