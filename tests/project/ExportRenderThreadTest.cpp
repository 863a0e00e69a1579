// Exports and the Illustrator copy while the render thread renders the same document: each
// whole-document read on the GUI thread holds the document guard, so a pass pauses at its next
// checkpoint rather than hand over new strokes in the middle of the walk. Meant to be run under
// ThreadSanitizer as well.
#include "ProjectFixture.h"

#include "../strokes/TestTemplate.h"

#include "curves/CurveData.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/TLayerData.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/PassGate.h"
#include "tests/support/RenderAnnouncements.h"
#include "tests/support/TestArtifacts.h"

#include <QElapsedTimer>
#include <QMimeData>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// One line across the page; its thickness pass may wait at a gate.
class GatedTemplate : public TestTemplate
{
public:
    GraphicsData *newInstance() const override { return new GatedTemplate; }
    void generate(StrokesRenderContext &) override
    {
        setTemplateRect(QRectF(0, 0, 100, 100));
        sourceCurves().as<GraphicsGroupData>()->append(
            CurveData::fromLine(QLineF(0, 0, 100, 100), Qt::black, Qt::transparent));
        resetSourceCurves();
    }
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        if (gate)
            gate->pass(context);
        StrokesTemplateData::applyThickness(context, strokes);
    }
    Gate *gate = nullptr;
};

// Records, each time an export reads it, whether the GUI thread held the document guard.
class ReadProbe : public GraphicsBaseData
{
public:
    QRectF boundingRect() const override { return QRectF(10, 10, 20, 20); }
    void paint(QPainter &, const PaintContext &) override { seen(); }
    void writeEps(QTextStream &, ExportContext &) override { seen(); }
    // Pictures are painted in bands on several threads at once.
    void seen()
    {
        const bool held = DocumentGuard::instance().isHeld();
        std::lock_guard<std::mutex> lock(mutex);
        heldAtRead.append(held);
    }

    std::mutex mutex;
    QVector<bool> heldAtRead; // under mutex while an export runs
};

// The handler's test document with a gated strokes group and a layer holding the probe.
struct ExportScene
{
    ExportScene()
    {
        const vxGraphics document = fixtureDocument();
        const vxGraphics model = DocumentData::model(document);
        auto *templ = new GatedTemplate;
        templ->gate = &gate;
        group = StrokesGroupData::create();
        group.as<GraphicsBaseData>()->appendChild(vxGraphics(templ));
        model.as<GraphicsBaseData>()->appendChild(group);
        probe = new ReadProbe;
        probeHandle = vxGraphics(probe);
        const vxGraphics layer = TLayerData::create();
        layer.as<GraphicsBaseData>()->appendChild(probeHandle);
        model.as<GraphicsBaseData>()->appendChild(layer);
        f.install(document);
    }
    vStrokesProcessor &renderThread() { return f.handler->renderThread(); }
    // The templates of the strokes groups and free meshes of the page.
    QVector<vxGraphics> renderedTemplates() const
    {
        QVector<vxGraphics> templates;
        QVector<vxGraphics> open{DocumentData::model(f.canvas->document())};
        while (!open.isEmpty()) {
            const vxGraphics next = open.takeLast();
            if (StrokesTemplateData::fromHandle(next))
                templates.append(next);
            else if (isGroupFamily(next))
                open += next.as<GraphicsGroupData>()->childList();
        }
        return templates;
    }

    // Outlives the handler, whose render thread may still stand at it.
    Gate gate;
    HandlerFixture f;
    vxGraphics group;
    ReadProbe *probe = nullptr;
    vxGraphics probeHandle;
    RenderAnnouncements heard;
};

struct ExportCase
{
    const char *what;
    std::function<bool(ExportScene &)> run;
};

const ExportCase exportCases[] = {
    {"EPS file",
     [](ExportScene &s) {
         return s.f.handler->exportProject(testArtifactPath("project", "during-pass.eps"),
                                           ExportContext::EPS, -1);
     }},
    {"Illustrator file",
     [](ExportScene &s) {
         return s.f.handler->exportProject(testArtifactPath("project", "during-pass.ai"),
                                           ExportContext::AI, -1);
     }},
    {"PNG file",
     [](ExportScene &s) {
         return s.f.handler->exportProject(testArtifactPath("project", "during-pass.png"),
                                           ExportContext::PNG, 36);
     }},
    {"Illustrator copy",
     [](ExportScene &s) {
         QMimeData mime;
         return s.f.handler->prepareMimeDataAICB(mime, {s.probeHandle});
     }},
};

} // namespace

// A pass waits inside a template; the export holds the guard, the pass steps out of the tree at
// its next checkpoint, and the export reads the whole tree with no pass inside it.
TEST(ExportRenderThread, ExportsReadTheTreeUnderTheGuardWhileAPassWaits)
{
    for (const ExportCase &c : exportCases) {
        ExportScene scene;
        scene.renderThread().onStartRendering(false);
        scene.gate.waitReached();
        // Opens the gate once the export holds the tree, or once it is over without a hold.
        std::atomic<bool> exported{false};
        std::thread opener([&] {
            while (!DocumentGuard::instance().isHeld() && !exported.load())
                std::this_thread::yield();
            scene.gate.openGate();
        });
        const bool written = c.run(scene);
        exported.store(true);
        opener.join();
        EXPECT_TRUE(written) << c.what;
        ASSERT_TRUE(scene.heard.waitForPasses(1)) << c.what;
        ASSERT_FALSE(scene.probe->heldAtRead.isEmpty()) << c.what;
        EXPECT_FALSE(scene.probe->heldAtRead.contains(false)) << c.what;
        EXPECT_FALSE(DocumentGuard::instance().isHeld()) << c.what;
    }
}

// Exports while real passes render the meshes: each export waits for a checkpoint and each pass
// still ends. Under ThreadSanitizer, the writers' walks and the passes' writes of the strokes are
// ordered by the guard.
TEST(ExportRenderThread, ExportsDuringRunningPassesFinishAndLetThePassesEnd)
{
    ExportScene scene;
    scene.gate.openGate(); // the gated template never waits here
    int passes = 0;
    for (const ExportCase &c : exportCases) {
        {
            // Everything is rendered again, so that each pass writes strokes of every template.
            DocumentGuard::Hold edit(DocumentGuard::Edit);
            for (const vxGraphics &templ : scene.renderedTemplates())
                StrokesTemplateData::invalidateHandle(templ, Invalidation::BaseLevel);
        }
        scene.renderThread().onStartRendering(false);
        ++passes;
        // Begun on the render thread: the export meets the pass running, unless it is over.
        QElapsedTimer begun;
        begun.start();
        while (!vEnvironment::instance()->renderingAnnounced() &&
               scene.heard.endedPasses() < passes && begun.elapsed() < 10000)
            std::this_thread::yield();
        EXPECT_TRUE(c.run(scene)) << c.what;
        ASSERT_TRUE(scene.heard.waitForPasses(passes)) << c.what;
    }
    EXPECT_FALSE(scene.probe->heldAtRead.contains(false));
}
