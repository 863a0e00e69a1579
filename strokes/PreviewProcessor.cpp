/*
 * Paints a picture of the document child by child on a worker thread and sends out copies as it
 * goes. run() reads the document, page and size inside a document-guard session, then walks the
 * children through paintChildren, or through paintSection, which repeats that walk once per level
 * when a section's templates are fused. The session is entered afresh for each child, and
 * sendIfDue runs after it is left. stop() reaches the walk through atomic flags: quit ends it
 * between children, paintStop breaks off strokes inside one.
 */
#include "strokes/PreviewProcessor.h"

#include "model/DocumentData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/MaxLevelsCounter.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/ThreadHandOff.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"

#include <QElapsedTimer>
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

// The state of one run, on the preview thread's stack. The strokes painters of the thread heed
// the processor's paint cancel while the run lasts.
struct PreviewProcessor::Run
{
    Run(DocumentGuard &guard, const std::atomic<bool> *quit, const std::atomic<bool> *paintStop)
        : session(guard, quit)
    {
        StrokesGroupData::setRunPaintCancel(paintStop);
        StrokesGroupData::setRunPaintSession(&session);
    }
    ~Run()
    {
        // Both pointers lead into this run or its processor, so they are withdrawn before the
        // session is destroyed; the painters would otherwise keep a dangling address.
        StrokesGroupData::setRunPaintSession(nullptr);
        StrokesGroupData::setRunPaintCancel(nullptr);
    }

    DocumentGuard::Session session;
    // The document model taken at the start, held for the whole run whatever the GUI thread
    // installs meanwhile.
    vxGraphics root;
    // Declared before the painter and so destroyed after it: a QPainter must not outlive the image
    // it is active on.
    QImage image;
    QPainter painter;
    QElapsedTimer clock;
};

PreviewProcessor::PreviewProcessor(QObject *parent, DocumentGuard &documentGuard)
    : QThread(parent), guard(documentGuard)
{}

PreviewProcessor::~PreviewProcessor()
{
    stop();
}

void PreviewProcessor::setPageColor(const QColor &color)
{
    // The run reads the colour once, when it fills its image, so a change made during a run shows
    // from the next start.
    pageColour.store(color.rgba(), std::memory_order_release);
}

void PreviewProcessor::stop()
{
    requestInterruption();
    // Raised before the workers are woken, so that a run waiting to enter its session finds the
    // flag set when it looks again.
    quit.store(true, std::memory_order_release);
    guard.wakeWorkers();
    // The run looks at its quit flag between top-level children only; inside one, the strokes
    // painters break off at the run's own paint cancel, which no other paint looks at.
    paintStop.store(true, std::memory_order_release);
    wait();
    handOffAcquire(this);
    // Both flags are lowered only once the thread has ended. Lowered earlier, the run could miss
    // them; left raised, they would stop the next run at its start.
    paintStop.store(false, std::memory_order_release);
    quit.store(false, std::memory_order_release);
}

bool PreviewProcessor::stopping() const
{
    return isInterruptionRequested() || quit.load(std::memory_order_acquire);
}

void PreviewProcessor::setPixelLimit(qint64 pixels)
{
    pixelLimit.store(pixels, std::memory_order_release);
}

QSize PreviewProcessor::previewSize(const QSizeF &page, double pixelsPerPoint, double *used,
                                    qint64 limit)
{
    const qint64 most = limit > 0 ? std::min(limit, maxImagePixels) : maxImagePixels;
    double k = pixelsPerPoint;
    // The negated comparisons also catch NaN, which fails every comparison. The size returned here
    // is empty and *used stays as it was; run() then sends no picture.
    if (!(k > 0.0) || !std::isfinite(k) || !(page.width() > 0.0) || !(page.height() > 0.0) ||
        !std::isfinite(page.width()) || !std::isfinite(page.height()))
        return QSize();
    // A page beyond the picture limits is previewed at a lower resolution.
    const double w = page.width() * k;
    const double h = page.height() * k;
    double shrink = 1.0;
    shrink = std::min(shrink, double(maxImageSide) / w);
    shrink = std::min(shrink, double(maxImageSide) / h);
    // Area falls with the square of the scale, hence the root. A page of 1000 x 500 points at k =
    // 2 covers 2,000,000 pixels; with a limit of 500,000 the factor is 0.5 and k becomes 1, unless
    // a side limit asks for less.
    shrink = std::min(shrink, std::sqrt(double(most) / (w * h)));
    k *= shrink;
    QSize size = (page * k).toSize();
    size = size.boundedTo(QSize(maxImageSide, maxImageSide));
    // Rounding to whole pixels can pass the limit again: 1001 x 500 against 500,000 is cut to a
    // height of 499. The reported scale is not changed by this.
    if (qint64(size.width()) * size.height() > most)
        size = QSize(size.width(), int(most / std::max(1, size.width())));
    if (used)
        *used = k;
    return size;
}

void PreviewProcessor::run()
{
    vEnvironment *hub = vEnvironment::instance();
    qCDebug(lcPreview) << "   preview run....." << hub->previewPainting();
    // Whatever the run touched is the stopping thread's once it has waited for it.
    const ReleasedAtEnd released(this);
    handOffAfterFinished(this);
    Run run(guard, &quit, &paintStop);
    if (!run.session.enter() || stopping())
        return;
    const vCanvasLink *link = hub->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    run.root = isDocument(document) ? DocumentData::model(document) : vxGraphics();
    const QRectF page =
        isDocument(document) ? document.as<GraphicsBaseData>()->boundingRect() : QRectF();
    double k = 0.0;
    const QSize size = isDocument(document)
                           ? previewSize(page.size(), DocumentData::pixelsPerPoint(document), &k,
                                         pixelLimit.load(std::memory_order_acquire))
                           : QSize();
    // Making and filling the image touches no document data, so the guard is given back first.
    run.session.leave();
    if (size.isEmpty())
        return;

    run.image = QImage(size, QImage::Format_ARGB32);
    run.image.fill(QColor::fromRgba(pageColour.load(std::memory_order_acquire)));
    run.painter.begin(&run.image);
    run.painter.setRenderHint(QPainter::Antialiasing);
    // The translation acts first, in page units, then the scale: with a left edge of 10 and k = 2,
    // x = 15 lands at pixel 10.
    run.painter.setTransform(QTransform::fromScale(k, k).translate(-page.left(), -page.top()));

    PaintContext context;
    context.fillColor = Qt::transparent;
    context.level = -1;
    context.paperColor = QColor(0xFFFFFFFFu);
    run.clock.start();
    if (run.root) {
        if (isSection(run.root))
            paintSection(run, run.root, context);
        else
            paintChildren(run, run.root, context);
    }
    qCDebug(lcPreview) << "   preview done.";
    emit updatePreview(run.image.copy());
    run.painter.end();
}

void PreviewProcessor::paintSection(Run &run, const vxGraphics &section,
                                    const PaintContext &context)
{
    vEnvironment *hub = vEnvironment::instance();
    if (!run.session.enter())
        return;
    const bool fusion = LrSectionData::fusionOfTemplates(section) && context.level < 0;
    // Counted inside the session because it walks the tree. A count of 0 paints nothing.
    const int levels = fusion ? MaxLevelsCounter::count(*section.as<GraphicsData>()) : 0;
    run.session.leave();
    if (!fusion) {
        paintChildren(run, section, context);
        return;
    }
    PaintContext levelContext;
    levelContext.fitStrokeOutlines = context.fitStrokeOutlines;
    levelContext.makeMissingIcon = context.makeMissingIcon;
    levelContext.scale = context.scale;
    levelContext.fillColor = Qt::transparent;
    levelContext.paperColor = QColor(0xFFFFFFFFu);
    // The level is the outer loop, so that children interleave: A and B with three levels are
    // painted A0 B0 A1 B1 A2 B2.
    for (int level = 0; level < levels; ++level) {
        if (hub->renderingAnnounced())
            break;
        levelContext.level = level;
        if (!paintChildren(run, section, levelContext))
            return;
    }
}

bool PreviewProcessor::paintChildren(Run &run, const vxGraphics &node, const PaintContext &context)
{
    vEnvironment *hub = vEnvironment::instance();
    for (int i = 0;; ++i) {
        if (stopping() || !run.session.enter())
            return false;
        const GraphicsBaseData *parent = node.as<GraphicsBaseData>();
        // The count is read again inside every session, since the child list may have changed
        // between two children; it may even have shrunk below i.
        if (i >= parent->childCount()) {
            run.session.leave();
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
            qCDebug(lcPreview) << "vEnvironment::isRenderingStarted()!!!";
        } else {
            hub->setPreviewPainting(true);
            run.painter.save();
            // Combined with the page transform instead of replacing it; the restore below keeps it
            // from reaching the next child.
            run.painter.setTransform(object(child)->transform(), true);
            object(child)->paint(run.painter, context);
            run.painter.restore();
            hub->setPreviewPainting(false);
        }
        run.session.leave();
        // Called after leaving the session, so that copying the image does not hold up an edit or
        // a rendering.
        sendIfDue(run);
    }
}

void PreviewProcessor::sendIfDue(Run &run)
{
    if (run.clock.elapsed() > UpdateInterval) {
        emit updatePreview(run.image.copy());
        run.clock.restart();
    }
}
