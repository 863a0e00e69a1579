#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "curves/IntervalSet.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/vStrokesProcessor.h"
#include "tests/support/PassGate.h"
#include "tests/support/RenderAnnouncements.h"
#include "tests/support/WorkerThreadCount.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace RenderThreadTestFile {

namespace {

// Stands for the canvas: the installed document and a selection.
class FakeCanvas : public vCanvasLink
{
public:
    explicit FakeCanvas(const vxGraphics &document) : installed(document)
    {
        vEnvironment::instance()->setGLWidget(nullptr, this);
    }
    ~FakeCanvas() override { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }

    vxGraphics document() const override { return installed; }
    vxGraphics model() const override { return DocumentData::model(installed); }
    vxGraphics firstSelected() const override
    {
        return selection ? selection.as<GraphicsGroupData>()->childAt(0) : vxGraphics();
    }
    bool hasSingleSelection() override { return accumulateSelection(); }
    bool accumulateSelection() override
    {
        return selection && selection.as<GraphicsGroupData>()->childCount() > 0;
    }
    vxGraphics selectionGroup(bool) override { return selection; }

    vxGraphics installed;
    vxGraphics selection;
};

// One line across its rect; counts its generations and thickness passes, may stop at a gate or
// report progress from its thickness pass.
class ProbeTemplate : public TestTemplate
{
public:
    static vxGraphics create(const QRectF &rect = QRectF(0, 0, 10, 10))
    {
        auto *t = new ProbeTemplate;
        t->rect = rect;
        return vxGraphics(t);
    }
    static ProbeTemplate *of(const vxGraphics &object)
    {
        return static_cast<ProbeTemplate *>(object.as<StrokesTemplateData>());
    }
    GraphicsData *newInstance() const override { return new ProbeTemplate; }

    void generate(StrokesRenderContext &) override
    {
        ++generations;
        setTemplateRect(rect);
        // A diagonal: the strokes' bounds have an area, so groups can overlap.
        sourceCurves().as<GraphicsGroupData>()->append(CurveData::fromLine(
            QLineF(rect.topLeft(), rect.bottomRight()), Qt::black, Qt::transparent));
        resetSourceCurves();
    }
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        ++thicknessRuns;
        if (gate)
            gate->pass(context);
        if (progressToReport >= 0) {
            if (StrokesGroupData *group = StrokesGroupData::fromHandle(parent()))
                emit group->progress.renderingProgress(progressToReport);
        }
        StrokesTemplateData::applyThickness(context, strokes);
    }
    void applyContinuity(StrokesRenderContext &, const QVector<vxGraphics> &strokes,
                         QVector<vxGraphics> &out) override
    {
        ++continuityRuns;
        for (const vxGraphics &stroke : strokes)
            CurveData::setIntervalSet(stroke, 0, makeInterval(0, 1));
        out = strokes;
    }

    QRectF rect;
    std::atomic<int> generations{0};
    std::atomic<int> thicknessRuns{0};
    std::atomic<int> continuityRuns{0};
    Gate *gate = nullptr;
    int progressToReport = -1;
};

// A 20 x 20 mm page at 72 dpi with its white composite picture.
struct Page
{
    Page() : document(DocumentData::create(QSizeF(20, 20), 72)), canvas(document) {}
    ~Page() { document->dispose(); }

    vxGraphics model() const { return DocumentData::model(document); }
    vxGraphics addGroup(std::initializer_list<vxGraphics> templates)
    {
        const vxGraphics group = StrokesGroupData::create();
        for (const vxGraphics &t : templates)
            group.as<GraphicsBaseData>()->appendChild(t);
        model().as<GraphicsBaseData>()->appendChild(group);
        return group;
    }

    vxGraphics document;
    FakeCanvas canvas;
};

using Announcements = RenderAnnouncements;

struct Processor
{
    Processor() { thread.start(); }
    vStrokesProcessor thread;
};

// One group of two templates on the page, one of them gated; a pass is begun and has reached
// the gate. Children render last first: `second` before `first`.
struct GatedPass
{
    enum Gated { First, Second };
    explicit GatedPass(Gated gated)
    {
        ProbeTemplate::of(gated == First ? first : second)->gate = &gate;
        page.addGroup({first, second});
        p.thread.onStartRendering(false);
        gate.waitReached();
    }

    Page page;
    Gate gate;
    const vxGraphics first = ProbeTemplate::create();
    const vxGraphics second = ProbeTemplate::create();
    Announcements heard;
    Processor p;
};

} // namespace

TEST(RenderThread, PassIsAnnouncedAndRendersEveryGroup)
{
    Page page;
    const vxGraphics a = ProbeTemplate::create();
    const vxGraphics b = ProbeTemplate::create(QRectF(20, 0, 10, 10));
    page.addGroup({a});
    page.addGroup({b});
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));

    EXPECT_EQ(ProbeTemplate::of(a)->generations, 1);
    EXPECT_EQ(ProbeTemplate::of(b)->generations, 1);
    EXPECT_FALSE(ProbeTemplate::of(a)->needsRender());
    EXPECT_EQ(ProbeTemplate::of(a)->childCount(), 1);
    ASSERT_GE(heard.log.size(), 5);
    EXPECT_EQ(heard.log.first(), QStringLiteral("begin Rendering"));
    EXPECT_EQ(heard.log.at(1), QStringLiteral("Rendering 1"));
    EXPECT_EQ(heard.log.mid(heard.log.size() - 3),
              QStringList({"finished 100", "end 0", "update"}));
    ASSERT_FALSE(heard.progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(heard.progress.begin(), heard.progress.end()));
    EXPECT_EQ(heard.progress.last(), 98);
    EXPECT_FALSE(vEnvironment::instance()->renderingAnnounced());
}

TEST(RenderThread, RequestsBeforeTheThreadWakesMakeOnePass)
{
    Page page;
    const vxGraphics t = ProbeTemplate::create();
    page.addGroup({t});
    Announcements heard;
    Processor p;
    {
        // A paint holds the tree: the pass waits for it.
        DocumentGuard::Hold paint(DocumentGuard::Read);
        p.thread.onStartRendering(false);
        p.thread.onStartRendering(true);
        EXPECT_TRUE(p.thread.isArmed());
    }
    ASSERT_TRUE(heard.waitForPasses(1));
    EXPECT_FALSE(p.thread.isArmed()); // nothing left for a second pass
    EXPECT_EQ(p.thread.passesDone(), 1);
    EXPECT_EQ(ProbeTemplate::of(t)->generations, 1);
}

TEST(RenderThread, RequestDuringAPassIsServedByOneMore)
{
    GatedPass pass(GatedPass::First);
    auto &[page, gate, first, second, heard, p] = pass;

    std::thread opener = openWhenHeld(gate);
    p.thread.onStartRendering(false);
    opener.join();
    ASSERT_TRUE(heard.waitForPasses(2));
    EXPECT_EQ(p.thread.passesDone(), 2);
}

// A pass drops the icon of every group it renders and makes none: painting it would cost the
// pass more than a colour edit's whole render. Whoever shows the group makes it.
TEST(RenderThread, APassLeavesTheIconsToWhoeverShowsThem)
{
    Page page;
    const vxGraphics a = ProbeTemplate::create();
    const vxGraphics group = page.addGroup({a});
    QImage stale(8, 8, QImage::Format_ARGB32);
    stale.fill(Qt::red);
    group.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(stale, 1.0, 1.0));
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        EXPECT_EQ(ProbeTemplate::of(a)->childCount(), 1);
        EXPECT_FALSE(group.as<GraphicsBaseData>()->cachedPreviewIcon());
        // Asked from the top of the document, as a panel showing the page asks.
        StrokesGroupData::makeMissingIcons(page.model());
        const vxGraphics &icon = group.as<GraphicsBaseData>()->cachedPreviewIcon();
        ASSERT_TRUE(icon);
        EXPECT_EQ(PictData::image(icon).size(),
                  previewIconSize(group.as<GraphicsBaseData>()->boundingRect(), 256));
    }
}

TEST(RenderThread, WithoutSourcePictureTheEndIsStillAnnounced)
{
    // A model that is no document's: it has no picture to inherit.
    const vxGraphics document = DocumentData::create(QSizeF(20, 20), 72);
    const vxGraphics orphan = LrSectionData::create();
    const vxGraphics t = ProbeTemplate::create();
    const vxGraphics group = StrokesGroupData::create();
    group.as<GraphicsBaseData>()->appendChild(t);
    orphan.as<GraphicsBaseData>()->appendChild(group);

    class OrphanCanvas : public FakeCanvas
    {
    public:
        using FakeCanvas::FakeCanvas;
        vxGraphics model() const override { return root; }
        vxGraphics root;
    } canvas(document);
    canvas.root = orphan;

    Announcements heard;
    QStringList warnings;
    {
        WarningCapture capture;
        Processor p;
        p.thread.onStartRendering(false);
        EXPECT_TRUE(heard.waitForPasses(1));
        warnings = capture.warnings;
    }
    EXPECT_TRUE(warnings.contains(QStringLiteral("Not found source pict!")));
    EXPECT_EQ(ProbeTemplate::of(t)->generations, 0);
    EXPECT_EQ(heard.log.mid(heard.log.size() - 3),
              QStringList({"finished 100", "end 0", "update"}));
    orphan->dispose();
    document->dispose();
}

TEST(RenderThread, LockedGroupWithStrokesKeepsThem)
{
    Page page;
    const vxGraphics t = ProbeTemplate::create();
    const vxGraphics group = page.addGroup({t});
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));
    const vxGraphics stroke = ProbeTemplate::of(t)->childAt(0);

    group->locked = true;
    ProbeTemplate::of(t)->invalidate(1);
    p.thread.onStartRendering(true); // ignore-mask forces every group, but not a locked one
    ASSERT_TRUE(heard.waitForPasses(2));
    EXPECT_EQ(ProbeTemplate::of(t)->generations, 1);
    EXPECT_TRUE(ProbeTemplate::of(t)->baseDirty);
    EXPECT_EQ(ProbeTemplate::of(t)->childAt(0), stroke);
}

TEST(RenderThread, ProgressCountsTheWeightOfGroupsDone)
{
    // The probe reports straight to the group's signal, as one thread at a time may.
    const WorkerThreadCount oneThread(1);
    // Three templates of weight 100; the group rendered second reports 50 from its first
    // template after the first group is done: int((50 + 100) * 98 / 300) = 49.
    Page page;
    const vxGraphics second1 = ProbeTemplate::create();
    const vxGraphics second2 = ProbeTemplate::create();
    ProbeTemplate::of(second2)->progressToReport = 50; // rendered first within its group
    page.addGroup({second1, second2});
    page.addGroup({ProbeTemplate::create()}); // the last child renders first
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));
    EXPECT_TRUE(heard.progress.contains(49)) << heard.log.join(", ").toStdString();
    EXPECT_TRUE(std::is_sorted(heard.progress.begin(), heard.progress.end()));
}

TEST(RenderThread, StartRequestOverASelectionRedoesItsContinuity)
{
    Page page;
    const vxGraphics t = ProbeTemplate::create();
    page.addGroup({t});
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));

    struct Case
    {
        bool maskChanged;
        bool continuityDirty;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        ProbeTemplate::of(t)->settle();
        page.canvas.selection = GraphicsGroupData::create({t});
        vEnvironment::instance()->setRenderAllPending(c.maskChanged);
        {
            DocumentGuard::Hold read(DocumentGuard::Read); // keeps the armed pass from running
            p.thread.onStartRendering(false);
            EXPECT_EQ(ProbeTemplate::of(t)->continuityDirty, c.continuityDirty);
            EXPECT_FALSE(vEnvironment::instance()->renderAllPending());
        }
        ASSERT_TRUE(heard.waitForPasses(c.maskChanged ? 3 : 2));
    }
}

TEST(RenderThread, ChangedGroupRedoesTheMaskedGroupsItOverlaps)
{
    struct Case
    {
        const char *name;
        QRectF lowerRect;
        bool lowerMasked;
        bool upperLocked;
        bool lowerRendered;
    };
    const Case cases[] = {
        {"masked and overlapping", QRectF(0, 0, 10, 10), true, false, true},
        {"masked far away", QRectF(40, 40, 10, 10), true, false, false},
        {"overlapping without a mask", QRectF(0, 0, 10, 10), false, false, false},
        {"locked changed group", QRectF(0, 0, 10, 10), true, true, false},
    };
    for (const Case &c : cases) {
        Page page;
        const vxGraphics lower = ProbeTemplate::create(c.lowerRect);
        const vxGraphics upper = ProbeTemplate::create();
        // Children render last first: the lower group (first child) after the upper one.
        const vxGraphics lowerGroup = page.addGroup({lower});
        const vxGraphics upperGroup = page.addGroup({upper});
        StrokesGroupData::fromHandle(lowerGroup)->mask_enabled = c.lowerMasked;
        Announcements heard;
        Processor p;
        p.thread.onStartRendering(false);
        ASSERT_TRUE(heard.waitForPasses(1)) << c.name;

        StrokesGroupData::fromHandle(lowerGroup)->maskDirty = false;
        upperGroup->locked = c.upperLocked;
        ProbeTemplate::of(upper)->invalidate(8);
        p.thread.onStartRendering(false);
        ASSERT_TRUE(heard.waitForPasses(2)) << c.name;
        EXPECT_EQ(ProbeTemplate::of(lower)->thicknessRuns, c.lowerRendered ? 2 : 1) << c.name;
        // A locked group still flags the mask of what it overlaps.
        EXPECT_EQ(StrokesGroupData::fromHandle(lowerGroup)->maskDirty,
                  c.lowerMasked && c.lowerRect.intersects(QRectF(0, 0, 10, 10)))
            << c.name;
    }
}

// The undo steps free a group they took out of the page when they hold its last handle: a handle
// the render thread kept from an earlier pass would keep it, and all it holds, for good.
TEST(RenderThread, PassesHoldNoGroupAndStillRedoTheContinuityOfWhatAnOverlapRedid)
{
    Page page;
    const vxGraphics lower = ProbeTemplate::create();
    const vxGraphics upper = ProbeTemplate::create();
    const vxGraphics lowerGroup = page.addGroup({lower});
    const vxGraphics upperGroup = page.addGroup({upper});
    StrokesGroupData::fromHandle(lowerGroup)->mask_enabled = true;
    const int lowerHandles = lowerGroup->ref.loadRelaxed();
    const int upperHandles = upperGroup->ref.loadRelaxed();
    Announcements heard;
    Processor p;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(1));
    ProbeTemplate::of(upper)->invalidate(8);
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(2));
    ASSERT_EQ(ProbeTemplate::of(lower)->thicknessRuns, 2);
    EXPECT_EQ(lowerGroup->ref.loadRelaxed(), lowerHandles);
    EXPECT_EQ(upperGroup->ref.loadRelaxed(), upperHandles);

    // The next whole pass redoes the continuity of the group the overlap redid, and only its.
    const int lowerRuns = ProbeTemplate::of(lower)->continuityRuns;
    const int upperRuns = ProbeTemplate::of(upper)->continuityRuns;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(3));
    EXPECT_EQ(ProbeTemplate::of(lower)->continuityRuns, lowerRuns + 1);
    EXPECT_EQ(ProbeTemplate::of(upper)->continuityRuns, upperRuns);
    EXPECT_EQ(lowerGroup->ref.loadRelaxed(), lowerHandles);
    EXPECT_EQ(upperGroup->ref.loadRelaxed(), upperHandles);
}

TEST(RenderThread, BreakLeavesTheTreeBeforeTheEditAndKeepsDirtyFlags)
{
    // On several threads the first template may or may not be done when the break comes.
    const WorkerThreadCount oneThread(1);
    GatedPass pass(GatedPass::Second);
    auto &[page, gate, first, second, heard, p] = pass;

    emit vEnvironment::instance()->breakRender();
    // Until the event loop runs again the tree is the GUI thread's: the pass has left it.
    EXPECT_FALSE(gate.isInside());
    EXPECT_TRUE(DocumentGuard::instance().isHeld());
    ProbeTemplate::of(first)->base_width = 0.2; // an edit while the tree is held
    ASSERT_TRUE(heard.waitForPasses(1));
    EXPECT_FALSE(DocumentGuard::instance().isHeld());

    // Neither template finished: both keep what they still have to do.
    EXPECT_TRUE(ProbeTemplate::of(second)->thicknessDirty);
    EXPECT_TRUE(ProbeTemplate::of(first)->baseDirty);
    EXPECT_EQ(ProbeTemplate::of(first)->generations, 0);

    ProbeTemplate::of(second)->gate = nullptr;
    p.thread.onStartRendering(false);
    ASSERT_TRUE(heard.waitForPasses(2));
    EXPECT_FALSE(ProbeTemplate::of(first)->needsRender());
    EXPECT_FALSE(ProbeTemplate::of(second)->needsRender());
    EXPECT_EQ(ProbeTemplate::of(second)->childCount(), 1);
}

TEST(RenderThread, TemplatesDoneBeforeABreakAreFinishedByTheNextPass)
{
    // One thread renders `second` before it reaches the gate on `first`; on several, `second` may
    // still be waiting its turn when the break comes.
    const WorkerThreadCount oneThread(1);
    GatedPass pass(GatedPass::First);
    auto &[page, gate, first, second, heard, p] = pass;
    emit vEnvironment::instance()->breakRender();
    ASSERT_TRUE(heard.waitForPasses(1));

    // `second` ran its passes but the group's closing passes did not: it is flagged again.
    EXPECT_TRUE(ProbeTemplate::of(second)->colorDirty);
    EXPECT_TRUE(StrokesGroupData::fromHandle(ProbeTemplate::of(second)->parent())->needsRender());
}

TEST(RenderThread, GuiReadsBetweenTemplatesWhileThePassPauses)
{
    // One thread walks the templates one after the other, with a pause between them; on several,
    // the templates of a group start together and the read waits for all of them.
    const WorkerThreadCount oneThread(1);
    GatedPass pass(GatedPass::Second);
    auto &[page, gate, first, second, heard, p] = pass;

    std::thread opener = openWhenHeld(gate);
    {
        // What a paint does: it waits for the next checkpoint and reads the strokes.
        DocumentGuard::Hold read(DocumentGuard::Read);
        EXPECT_FALSE(gate.isInside());
        EXPECT_EQ(ProbeTemplate::of(second)->childCount(), 1);
        EXPECT_FALSE(ProbeTemplate::of(second)->needsRender());
        EXPECT_TRUE(ProbeTemplate::of(first)->needsRender());
    }
    opener.join();
    ASSERT_TRUE(heard.waitForPasses(1));
    // A read does not break the pass off.
    EXPECT_FALSE(ProbeTemplate::of(first)->needsRender());
    EXPECT_EQ(ProbeTemplate::of(first)->generations, 1);
}

TEST(RenderThread, ShutDownDuringAPassEndsTheThread)
{
    Page page;
    Gate gate;
    const vxGraphics t = ProbeTemplate::create();
    ProbeTemplate::of(t)->gate = &gate;
    page.addGroup({t});
    auto p = std::make_unique<vStrokesProcessor>();
    p->start();
    p->onStartRendering(false);
    gate.waitReached();
    p.reset(); // the gate is never opened: the pass must break off
    EXPECT_TRUE(ProbeTemplate::of(t)->thicknessDirty);
}

TEST(RenderThread, StartRequestHandsAGroupsMoveToItsTemplates)
{
    Page page;
    const vxGraphics t = ProbeTemplate::create();
    const vxGraphics group = page.addGroup({t});
    Announcements heard;
    Processor p;
    group.as<GraphicsBaseData>()->translate(10, 0);
    {
        DocumentGuard::Hold paint(DocumentGuard::Read); // the pass waits
        p.thread.onStartRendering(false);
        EXPECT_TRUE(group.as<GraphicsBaseData>()->transform().isIdentity());
        EXPECT_EQ(t.as<GraphicsBaseData>()->transform(), QTransform::fromTranslate(10, 0));
    }
    ASSERT_TRUE(heard.waitForPasses(1));
    // The pass took the move over into the template's strokes.
    EXPECT_TRUE(t.as<GraphicsBaseData>()->transform().isIdentity());
}

} // namespace RenderThreadTestFile
