#include "DocumentCanvas.h"
#include "DrawingFixtures.h"

#include "../model/PaintRecorders.h"

#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/TLayerData.h"
#include "model/vEnvironment.h"
#include "strokes/PreviewProcessor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPaintEngine>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A document installed on a stand-in canvas for the life of the object.
struct Installed
{
    Installed(const QSizeF &sizeMm, double dpi)
    {
        canvas.doc = DocumentData::create(sizeMm, dpi);
        vEnvironment::instance()->setGLWidget(nullptr, &canvas);
    }
    ~Installed()
    {
        // As the canvas does: the tree goes away under an edit hold, after any run left it.
        DocumentGuard::Hold edit;
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        canvas.doc->dispose();
    }
    GraphicsGroupData &model() { return *DocumentData::model(canvas.doc).as<GraphicsGroupData>(); }
    DocumentCanvas canvas;
};

// A child whose paint waits until the run is asked to stop, and tells when it has begun.
class BlockingPaint : public GraphicsBaseData
{
public:
    void paint(QPainter &, const PaintContext &) override
    {
        ++paints;
        entered.store(true);
        while (!QThread::currentThread()->isInterruptionRequested() && !release.load())
            QThread::yieldCurrentThread();
    }
    std::atomic<int> paints{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
};

// A paint device that counts the draws made on it and, at draw `stallAt`, stalls as a long
// stroke would until the painters' cancel is raised (or a bound that tells a hang runs out).
class StallingDevice : public DrawingFixtures::CountingDevice
{
public:
    explicit StallingDevice(int stallAt) : stallAt(stallAt) {}

    bool stalled = false;
    bool sawCancel = false;
    std::atomic<bool> *announce = nullptr;

protected:
    void drawn(int count) override
    {
        if (count != stallAt)
            return;
        stalled = true;
        if (announce)
            announce->store(true);
        QElapsedTimer bound;
        bound.start();
        // The run's own cancel, on the thread that paints.
        while (!StrokesGroupData::runPaintCancelled() && bound.elapsed() < 5000)
            QThread::yieldCurrentThread();
        sawCancel = StrokesGroupData::runPaintCancelled();
    }

private:
    int stallAt;
};

// A layer of strokes groups of many strokes each, painted by their real painters through stalling
// devices: the first stalls at its fourth draw, every later one at its first, so each group shows
// whether the cancel reached it.
class StrokesLayer : public GraphicsBaseData
{
public:
    static constexpr int Strokes = 400;
    static int stallAt(int group) { return group == 0 ? 4 : 1; }

    explicit StrokesLayer(int groupCount)
    {
        for (int g = 0; g < groupCount; ++g) {
            QVector<vxGraphics> lines;
            for (int k = 0; k < Strokes; ++k)
                lines.append(DrawingFixtures::stroke({QPointF(0, k), QPointF(50, k)}, false, 1));
            groups.append(StrokesGroupData::create());
            groups.last().as<GraphicsBaseData>()->appendChild(DrawingFixtures::templateOf(lines));
        }
        painted.fill(-1, groupCount);
    }
    ~StrokesLayer() override
    {
        for (const vxGraphics &g : qAsConst(groups))
            g->dispose();
    }
    void paint(QPainter &, const PaintContext &context) override
    {
        for (int g = 0; g < groups.size(); ++g) {
            StallingDevice device(stallAt(g));
            device.announce = g == 0 ? &stalling : nullptr;
            QPainter painter(&device);
            groups.at(g).as<StrokesGroupData>()->paint(painter, context);
            painter.end();
            painted[g] = device.strokes.load();
            cancelSeen.append(device.sawCancel);
        }
    }

    QVector<vxGraphics> groups;
    QVector<int> painted;
    QVector<bool> cancelSeen;
    std::atomic<bool> stalling{false};
};

// The pictures a preview sends, taken on the preview thread under a lock of their own.
struct Pictures
{
    explicit Pictures(PreviewProcessor &preview)
    {
        QObject::connect(
            &preview, &PreviewProcessor::updatePreview, &receiver,
            [this](const QImage &image) {
                std::lock_guard<std::mutex> lock(mutex);
                images.append(image);
            },
            Qt::DirectConnection);
    }
    QImage last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return images.isEmpty() ? QImage() : images.last();
    }

    QObject receiver;
    std::mutex mutex;
    QVector<QImage> images;
};

// QThread::wait orders the run before what follows in code ThreadSanitizer cannot see; a hold on
// the document guard, which the run left, orders it where it can.
void runOnce(PreviewProcessor &preview)
{
    preview.start();
    ASSERT_TRUE(preview.wait(60000));
    DocumentGuard::Hold read(DocumentGuard::Read);
}

} // namespace

// The picture is as large as the page at the document's resolution (not at pixels per
// millimetre applied to points), on the page colour.
TEST(PreviewProcessor, PaintsThePageAtTheDocumentResolution)
{
    Installed document(QSizeF(150, 100), 300);
    PreviewProcessor preview;
    preview.setPageColor(QColor(10, 20, 30));
    Pictures spy(preview);
    runOnce(preview);
    const QImage image = spy.last();
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 1772, 2);
    EXPECT_NEAR(image.height(), 1181, 2);
    EXPECT_EQ(image.pixel(5, 5), QColor(10, 20, 30).rgba());
    EXPECT_EQ(image.pixel(image.width() - 5, image.height() - 5), QColor(10, 20, 30).rgba());
}

TEST(PreviewProcessor, HiddenLayersAreMissing)
{
    Installed document(QSizeF(100, 100), 72);
    const vxGraphics shown = PaintedRects::create({{QRectF(10, 10, 20, 20), Qt::red}});
    const vxGraphics hidden = PaintedRects::create({{QRectF(100, 100, 20, 20), Qt::blue}});
    const vxGraphics layer = TLayerData::create();
    layer.as<GraphicsGroupData>()->appendChild(hidden);
    layer->visible = false;
    document.model().appendChild(shown);
    document.model().appendChild(layer);

    PreviewProcessor preview;
    Pictures spy(preview);
    runOnce(preview);
    const QImage image = spy.last();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(110, 110)), QColor(Qt::white));
    EXPECT_TRUE(PaintedRects::of(hidden)->contexts.isEmpty());
}

// A section that fuses its templates is painted once per template level, unless a rendering is
// announced: then nothing is painted, and the picture still goes out.
TEST(PreviewProcessor, FusedSectionsArePaintedLevelByLevel)
{
    for (bool announced : {false, true}) {
        Installed document(QSizeF(50, 50), 72);
        LrSectionData::setFusionOfTemplates(DocumentData::model(document.canvas.doc), true);
        const vxGraphics group = RecordingStrokesGroup::create(3);
        document.model().appendChild(group);
        if (announced)
            vEnvironment::instance()->beginRendering("Rendering");
        PreviewProcessor preview;
        Pictures spy(preview);
        runOnce(preview);
        if (announced)
            vEnvironment::instance()->finishRendering(false);
        EXPECT_FALSE(spy.last().isNull());
        const QVector<int> expected = announced ? QVector<int>() : QVector<int>{0, 1, 2};
        EXPECT_EQ(RecordingStrokesGroup::of(group)->paintLevels(), expected) << announced;
        EXPECT_FALSE(vEnvironment::instance()->previewPainting());
    }
}

// A start while a run is painting is dropped; the next one after the run paints again.
TEST(PreviewProcessor, AStartDuringARunDoesNothing)
{
    Installed document(QSizeF(50, 50), 72);
    auto *child = new BlockingPaint;
    const vxGraphics handle(child);
    document.model().appendChild(handle);
    PreviewProcessor preview;
    preview.start();
    while (!child->entered.load())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(vEnvironment::instance()->previewPainting());
    preview.start();
    child->release.store(true);
    ASSERT_TRUE(preview.wait(60000));
    EXPECT_EQ(child->paints.load(), 1);
    runOnce(preview);
    EXPECT_EQ(child->paints.load(), 2);
}

// The owner may go away while a run paints: the run stops after the child it is painting.
TEST(PreviewProcessor, DestroyingTheProcessorStopsTheRun)
{
    Installed document(QSizeF(50, 50), 72);
    auto *first = new BlockingPaint;
    auto *second = new BlockingPaint;
    const vxGraphics a(first);
    const vxGraphics b(second);
    document.model().appendChild(a);
    document.model().appendChild(b);
    auto preview = std::make_unique<PreviewProcessor>();
    preview->start();
    while (!first->entered.load())
        QThread::yieldCurrentThread();
    preview.reset();
    EXPECT_EQ(first->paints.load(), 1);
    EXPECT_EQ(second->paints.load(), 0);
    EXPECT_FALSE(vEnvironment::instance()->previewPainting());
}

// Closing the preview while a layer of strokes groups is painted breaks off the painting inside
// the layer: every painter stops at its next stroke, also those that start after the request
// (each clears the cancel when it starts), rather than the close waiting for the whole layer.
TEST(PreviewProcessor, DestroyingTheProcessorBreaksOffThePaintersAtTheNextStroke)
{
    Installed document(QSizeF(50, 50), 72);
    auto *layer = new StrokesLayer(3);
    const vxGraphics handle(layer);
    document.model().appendChild(handle);
    auto preview = std::make_unique<PreviewProcessor>();
    preview->start();
    while (!layer->stalling.load())
        QThread::yieldCurrentThread();
    preview.reset();
    {
        DocumentGuard::Hold read(DocumentGuard::Read);
    } // orders the run's writes for TSan
    ASSERT_EQ(layer->painted.size(), 3);
    // The painter looks at the cancel after each stroke: at most one more stroke is painted
    // after the stalled draw.
    for (int g = 0; g < 3; ++g)
        EXPECT_LE(layer->painted.at(g), StrokesLayer::stallAt(g) + 1) << g;
    EXPECT_EQ(layer->cancelSeen, QVector<bool>({true, true, true}));
    // The cancel is the run's own: paints of other threads (an export in bands) go on.
    EXPECT_FALSE(StrokesGroupData::paintCancelRequested());
}

// A GUI hold on the document keeps the preview out of the tree until it is released.
TEST(PreviewProcessor, WaitsForTheDocumentGuard)
{
    Installed document(QSizeF(50, 50), 72);
    auto *child = new BlockingPaint;
    child->release.store(true);
    const vxGraphics handle(child);
    document.model().appendChild(handle);
    DocumentGuard guard;
    PreviewProcessor preview(nullptr, guard);
    guard.hold(false);
    preview.start();
    // The run cannot get in while the hold lasts; it is let in by the release.
    for (int i = 0; i < 1000; ++i)
        QThread::yieldCurrentThread();
    EXPECT_EQ(child->paints.load(), 0);
    guard.release();
    ASSERT_TRUE(preview.wait(60000));
    guard.hold(false);
    guard.release();
    EXPECT_EQ(child->paints.load(), 1);
}

// A strokes group of many strokes painted through a device that, at the last draw of its
// fourth stroke, waits for the GUI thread to ask for the tree, as a dense page's paint is under
// way when a canvas paint or a close comes. A paint outside any run tells the draws a stroke
// makes and the draws of the whole group.
class GuardWaitingLayer : public GraphicsBaseData
{
public:
    static constexpr int Strokes = 400;

    explicit GuardWaitingLayer(const DocumentGuard &guard) : device(guard)
    {
        QVector<vxGraphics> lines;
        for (int k = 0; k < Strokes; ++k)
            lines.append(DrawingFixtures::stroke({QPointF(0, k), QPointF(50, k)}, false, 1));
        group = StrokesGroupData::create();
        group.as<GraphicsBaseData>()->appendChild(DrawingFixtures::templateOf(lines));
        Device whole(guard);
        QPainter painter(&whole);
        group.as<StrokesGroupData>()->paint(painter, PaintContext());
        painter.end();
        wholeDraws = whole.strokes.load();
        device.waitAt = 4 * (wholeDraws / Strokes);
    }
    ~GuardWaitingLayer() override { group->dispose(); }
    void paint(QPainter &, const PaintContext &context) override
    {
        QPainter painter(&device);
        group.as<StrokesGroupData>()->paint(painter, context);
    }

    class Device : public DrawingFixtures::CountingDevice
    {
    public:
        explicit Device(const DocumentGuard &guard) : guard(guard) {}
        std::atomic<bool> waiting{false};
        int waitAt = 0; // no wait

    protected:
        void drawn(int count) override
        {
            if (count != waitAt)
                return;
            waiting.store(true);
            QElapsedTimer bound;
            bound.start();
            while (!guard.isHeld() && bound.elapsed() < 5000)
                QThread::yieldCurrentThread();
        }

    private:
        const DocumentGuard &guard;
    };

    vxGraphics group;
    Device device;
    int wholeDraws = 0;
};

// A GUI hold asked for while the preview paints a dense group is given once the stroke
// under way is painted, not after the whole group: a reading hold (a canvas paint) lets the
// painting go on where it stopped once released, an edit breaks it off.
TEST(PreviewProcessor, AGuiHoldWaitsOnlyForTheStrokeUnderWay)
{
    for (const DocumentGuard::HoldKind kind : {DocumentGuard::Read, DocumentGuard::Edit}) {
        const bool edit = kind == DocumentGuard::Edit;
        Installed document(QSizeF(50, 50), 72);
        DocumentGuard guard;
        auto *layer = new GuardWaitingLayer(guard);
        const vxGraphics handle(layer);
        document.model().appendChild(handle);
        PreviewProcessor preview(nullptr, guard);
        preview.start();
        while (!layer->device.waiting.load())
            QThread::yieldCurrentThread();
        int strokesAtHold = -1;
        {
            DocumentGuard::Hold hold(kind, guard);
            strokesAtHold = layer->device.strokes.load();
        }
        ASSERT_TRUE(preview.wait(60000));
        guard.hold(false); // orders the run's writes for TSan
        guard.release();
        ASSERT_GT(layer->device.waitAt, 0);
        EXPECT_EQ(strokesAtHold, layer->device.waitAt) << edit;
        EXPECT_EQ(layer->device.strokes.load(), edit ? layer->device.waitAt : layer->wholeDraws)
            << edit;
        // The step out is the run's: painters on other threads never look at its session.
        EXPECT_FALSE(StrokesGroupData::runPaintCancelled());
    }
}

TEST(PreviewProcessor, PreviewSizeStaysWithinPictureLimits)
{
    double used = 0.0;
    const QSize huge = PreviewProcessor::previewSize(QSizeF(1e6, 1e6), 100.0, &used);
    EXPECT_LE(huge.width(), maxImageSide);
    EXPECT_LE(qint64(huge.width()) * huge.height(), maxImagePixels);
    EXPECT_GT(huge.width(), 0);
    EXPECT_TRUE(PreviewProcessor::previewSize(QSizeF(100, 100), qQNaN()).isEmpty());
    EXPECT_TRUE(PreviewProcessor::previewSize(QSizeF(-5, 100), 1.0).isEmpty());
}
