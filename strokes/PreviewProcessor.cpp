#include "strokes/PreviewProcessor.h"

#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/MaxLevelsCounter.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"

#include <QPainter>
#include <QtDebug>

#include <cmath>

namespace {

constexpr qint64 UpdateInterval = 100; // ms between intermediate pictures

GraphicsBaseData *object(const vxGraphics &handle)
{
    return handle.as<GraphicsBaseData>();
}

} // namespace

PreviewProcessor::PreviewProcessor(QObject *parent, DocumentGuard &documentGuard)
    : QThread(parent), guard(documentGuard)
{}

PreviewProcessor::~PreviewProcessor()
{
    stop();
}

void PreviewProcessor::setPageColor(const QColor &color)
{
    pageColour.store(color.rgba(), std::memory_order_release);
}

void PreviewProcessor::stop()
{
    requestInterruption();
    quit.store(true, std::memory_order_release);
    guard.wakeWorkers();
    wait();
    quit.store(false, std::memory_order_release);
}

bool PreviewProcessor::stopping() const
{
    return isInterruptionRequested() || quit.load(std::memory_order_acquire);
}

QSize PreviewProcessor::previewSize(const QSizeF &page, double pixelsPerPoint, double *used)
{
    double k = pixelsPerPoint;
    if (!(k > 0.0) || !std::isfinite(k) || !(page.width() > 0.0) || !(page.height() > 0.0) ||
        !std::isfinite(page.width()) || !std::isfinite(page.height()))
        return QSize();
    // A page beyond the picture limits is previewed at a lower resolution.
    const double w = page.width() * k;
    const double h = page.height() * k;
    double shrink = 1.0;
    shrink = std::min(shrink, double(maxImageSide) / w);
    shrink = std::min(shrink, double(maxImageSide) / h);
    shrink = std::min(shrink, std::sqrt(double(maxImagePixels) / (w * h)));
    k *= shrink;
    QSize size = (page * k).toSize();
    size = size.boundedTo(QSize(maxImageSide, maxImageSide));
    if (qint64(size.width()) * size.height() > maxImagePixels)
        size = QSize(size.width(), int(maxImagePixels / std::max(1, size.width())));
    if (used)
        *used = k;
    return size;
}

void PreviewProcessor::run()
{
    vEnvironment *hub = vEnvironment::instance();
    qDebug() << "   preview run....." << hub->previewPainting();
    DocumentGuard::Session runSession(guard, &quit);
    session = &runSession;
    if (!runSession.enter() || stopping()) {
        session = nullptr;
        return;
    }
    const vCanvasLink *link = hub->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    // The root stays alive for the whole run, whatever the GUI thread installs meanwhile.
    root = isDocument(document) ? DocumentData::model(document) : vxGraphics();
    const QRectF page =
        isDocument(document) ? document.as<GraphicsBaseData>()->boundingRect() : QRectF();
    double k = 0.0;
    const QSize size = isDocument(document)
                           ? previewSize(page.size(), DocumentData::pixelsPerPoint(document), &k)
                           : QSize();
    runSession.leave();
    if (size.isEmpty()) {
        root.reset();
        session = nullptr;
        return;
    }

    image = QImage(size, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(pageColour.load(std::memory_order_acquire)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(QTransform::fromScale(k, k).translate(-page.left(), -page.top()));

    PaintContext context;
    context.fillColor = Qt::transparent;
    context.level = -1;
    context.paperColor = QColor(0xFFFFFFFFu);
    clock.start();
    if (root) {
        if (isSection(root))
            paintSection(root, painter, context);
        else
            paintChildren(root, painter, context);
    }
    qDebug() << "   preview done.";
    emit updatePreview(image.copy());
    painter.end();
    root.reset();
    session = nullptr;
}

void PreviewProcessor::paintSection(const vxGraphics &section, QPainter &painter,
                                    const PaintContext &context)
{
    vEnvironment *hub = vEnvironment::instance();
    if (!session->enter())
        return;
    const bool fusion = LrSectionData::fusionOfTemplates(section) && context.level < 0;
    const int levels = fusion ? MaxLevelsCounter::count(*section.as<GraphicsData>()) : 0;
    session->leave();
    if (!fusion) {
        paintChildren(section, painter, context);
        return;
    }
    PaintContext levelContext;
    levelContext.fitStrokeOutlines = context.fitStrokeOutlines;
    levelContext.makeMissingIcon = context.makeMissingIcon;
    levelContext.scale = context.scale;
    levelContext.fillColor = Qt::transparent;
    levelContext.paperColor = QColor(0xFFFFFFFFu);
    for (int level = 0; level < levels; ++level) {
        if (hub->renderingAnnounced())
            break;
        levelContext.level = level;
        if (!paintChildren(section, painter, levelContext))
            return;
    }
}

bool PreviewProcessor::paintChildren(const vxGraphics &node, QPainter &painter,
                                     const PaintContext &context)
{
    vEnvironment *hub = vEnvironment::instance();
    for (int i = 0;; ++i) {
        if (stopping() || !session->enter())
            return false;
        const GraphicsBaseData *parent = node.as<GraphicsBaseData>();
        if (i >= parent->childCount()) {
            session->leave();
            return true;
        }
        const vxGraphics child = parent->childAt(i);
        if (!child) {
            qWarning() << "base.isNull()" << typeName(0);
        } else if (!child->visible ||
                   (object(child)->parent() &&
                    !GraphicsBaseData::isVisibleInTree(object(child)->parent()))) {
            // Hidden with everything under it.
        } else if (hub->renderingAnnounced()) {
            qDebug() << "vEnvironment::isRenderingStarted()!!!";
        } else {
            hub->setPreviewPainting(true);
            painter.save();
            painter.setTransform(object(child)->transform(), true);
            object(child)->paint(painter, context);
            painter.restore();
            hub->setPreviewPainting(false);
        }
        session->leave();
        sendIfDue();
    }
}

void PreviewProcessor::sendIfDue()
{
    if (clock.elapsed() > UpdateInterval) {
        emit updatePreview(image.copy());
        clock.restart();
    }
}
