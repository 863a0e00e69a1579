/*
 * Tests templates whose strokes come from a plug-in: the template asks the plug-in's object for
 * painter paths and turns them into source curves. Two plug-ins serve for this, the squares
 * plug-in, reached through the plug-in manager, and a fake one in this file that returns exactly
 * the paths a test gives it. The tests follow the way from generation to curves, then saving,
 * copying and release of the plug-in objects, and last how an editor's change reaches the
 * template's dirty flags, also while a second thread is generating. A wrapper disposes each
 * template at the end of its scope, so a plug-in object must be used within that scope.
 */
#include "PluginTestFolder.h"
#include "SquaresTemplatePlugin.h"

#include "../templates/FormulaKindsFixture.h"

#include "curves/CurveData.h"
#include "model/DocumentGuard.h"
#include "model/ObjectFactory.h"
#include "model/ThreadHandOff.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/CustomTemplateData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QSpinBox>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace PluginTestFolder;
using formulakinds::RectForm;
using formulakinds::sourceCurveCount;

namespace {

// A plug-in of the test program itself: its objects hand out the paths the test gives them.
class FakeObject final : public ICustomTemplateObject
{
public:
    QString save() override { return QStringLiteral("fake"); }
    void load(const QString &text) override
    {
        // The text is recorded before the throw, so a test can see that the load was tried even
        // though it failed.
        loaded = text;
        if (throwOnLoad)
            throw std::runtime_error("cannot load");
    }
    QList<QPainterPath *> generate(const QRectF &) override
    {
        QList<QPainterPath *> out;
        // Each call hands out new heap copies, and this object keeps no pointer to them: the
        // caller owns them. Its own `paths` stay as they are for the next call.
        for (const QPainterPath &p : paths)
            out.append(new QPainterPath(p));
        return out;
    }
    QObject *notifier() override { return &note; }
    bool hasPendingChange() override { return false; }
    void acceptPendingChange() override {}
    // The object ends its own life here, so it has to come from new and must not be touched after
    // release(). Its notifier is a member and goes with it.
    void release() override { delete this; }

    QList<QPainterPath> paths;
    QString loaded;
    bool throwOnLoad = false;
    PluginNotifier note;
};

// The paths and the throw flag are copied into an object when it is created, so a test must set
// them before it makes the template. The tests declare the plug-in ahead of the template, which
// keeps it alive until the template is disposed.
class FakePlugin : public ICustomTemplatePlugin
{
public:
    QString name() const override { return QStringLiteral("Fake"); }
    quint32 typeId() const override { return 0x01001310u; }
    QPixmap pixmap() const override { return QPixmap(); }
    QWidget *widget(ICustomTemplateObject *) override { return nullptr; }
    Qt::DockWidgetArea dockArea() const override { return Qt::RightDockWidgetArea; }
    ICustomTemplateObject *createTemplateObject() override
    {
        last = new FakeObject;
        last->paths = paths;
        last->throwOnLoad = throwOnLoad;
        return last;
    }
    QList<QPainterPath> paths;
    bool throwOnLoad = false;
    // Not owned: it points to the object created last and dangles once that object has been
    // released.
    FakeObject *last = nullptr;
};

vxGraphics makeSquares()
{
    // Called for its effect, as the result is dropped. It has to come before the manager is asked
    // for the template.
    path();
    return vPluginsManager::instance()->createTemplate(SquaresId);
}

// Owns the disposal of one template. Two wrappers around one handle would dispose it twice.
struct Template
{
    explicit Template(const vxGraphics &made) : handle(made) {}
    ~Template() { handle->dispose(); }
    CustomTemplateData &t() { return *CustomTemplateData::of(handle); }
    // The cast is unchecked and holds just for templates of the squares plug-in, not for those of
    // the fake one.
    SquaresObject *squares() { return static_cast<SquaresObject *>(t().object()); }
    vxGraphics handle;
};

// One flag per source curve, in the order of the curves, so a comparison with a list checks their
// number as well.
QList<bool> closedFlags(const StrokesTemplateData &t)
{
    QList<bool> out;
    for (const vxGraphics &c : t.sourceCurves().as<GraphicsGroupData>()->childList())
        out.append(c.as<CurveData>()->closed);
    return out;
}

// The path ends at the given point and is not closed explicitly. As it starts at the origin, that
// point is also the distance between its ends.
QPainterPath openSquare(const QPointF &endOffset)
{
    QPainterPath path;
    // From the origin: an offset of exactly 0.1 stays 0.1.
    path.moveTo(0, 0);
    path.lineTo(50, 0);
    path.lineTo(50, 50);
    path.lineTo(endOffset.x(), endOffset.y());
    return path;
}

} // namespace

TEST(CustomTemplate, CreationSetsUpTheBaseForThePluginsStrokes)
{
    Template made(makeSquares());
    CustomTemplateData &t = made.t();
    EXPECT_EQ(t.classId(), SquaresId);
    EXPECT_EQ(t.caption, QStringLiteral("Squares"));
    EXPECT_EQ(t.objectData(), QStringLiteral("mode=squares;n=5"));
    EXPECT_EQ(t.passMask, 0x3f);
    EXPECT_EQ(t.uplimit, 0);
    EXPECT_EQ(t.downlimit, 255);
    EXPECT_DOUBLE_EQ(t.multiplier, 0.0283);
    EXPECT_DOUBLE_EQ(t.base_width, 0.0283);
    EXPECT_TRUE(t.baseDirty && t.continuityDirty && t.thicknessDirty && t.colorDirty);
    EXPECT_EQ(t.thread(), QCoreApplication::instance()->thread());
    const QImage preview = t.renderPreview(QSize(64, 64), PaintContext());
    // A size of 64 by 64 is asked for, but the preview comes back at 16 by 16, so a caller must
    // not count on the size it requested.
    ASSERT_EQ(preview.size(), QSize(16, 16));
    EXPECT_EQ(QColor(preview.pixel(8, 8)), QColor(20, 90, 200));
}

TEST(CustomTemplate, GeneratesInTheSideLengthRectOfTheForm)
{
    Template made(makeSquares());
    RectForm form(QRectF(0, 0, 300, 200));
    StrokesRenderContext context;
    context.form = &form.form;
    made.t().generate(context);
    EXPECT_EQ(made.t().templateRect(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(closedFlags(made.t()), QList<bool>({true, true, true, true, true}));
    EXPECT_FALSE(made.t().baseDirty);
    // Generating settles the base curves and nothing more. The continuity flag must stay up for
    // the later step that works on the new curves.
    EXPECT_TRUE(made.t().continuityDirty);
    // The squares lie in the unit square now: the outermost spans 5/6 of the rect's height.
    const auto curves = formulakinds::curvesInRect(made.t(), QRectF(0, 0, 300, 200));
    ASSERT_EQ(curves.size(), 5);
    // Five squares share the height in six parts, so the outermost measures 200 * 5 / 6 = 166.67
    // between opposite corners. Taken from the width of 300 it would be 250.
    EXPECT_NEAR(curves.last().at(2).y() - curves.last().at(0).y(), 200.0 * 5 / 6, 1e-9);
}

TEST(CustomTemplate, APathIsClosedWhenItsEndsLieWithinATenth)
{
    const struct
    {
        QPointF offset;
        bool closed;
    } cases[] = {{{0.0, 0.0}, true},
                 {{0.05, 0.0}, true},
                 {{0.0, -0.05}, true},
                 {{0.06, 0.05}, false},
                 {{0.1, 0.0}, false},
                 {{5.0, 0.0}, false}};
    for (const auto &c : cases) {
        FakePlugin plugin;
        plugin.paths = {openSquare(c.offset)};
        Template made(CustomTemplateData::create(&plugin));
        made.t().generateFromPaths(QRectF(0, 0, 100, 100));
        EXPECT_EQ(closedFlags(made.t()), QList<bool>({c.closed})) << c.offset.x() << c.offset.y();
    }
}

TEST(CustomTemplate, SubpathsBecomeCurvesWithOneClosedFlag)
{
    FakePlugin plugin;
    QPainterPath two;
    two.moveTo(0, 0);
    two.lineTo(10, 0);
    two.moveTo(0, 5);
    two.cubicTo(3, 8, 6, 8, 10, 5);
    // The flag is worked out once for the whole path, from its first point (0, 0) and its last
    // (0.02, 0.03), with 0.02 + 0.03 = 0.05. Taken alone, the first part ends 10 away from its
    // start and the second almost 5, so both would be open.
    two.lineTo(0.02, 0.03); // the path's last point: closes both curves
    plugin.paths = {two};
    Template made(CustomTemplateData::create(&plugin));
    made.t().generateFromPaths(QRectF(0, 0, 100, 100));
    EXPECT_EQ(closedFlags(made.t()), QList<bool>({true, true}));
    const auto *second =
        made.t().sourceCurves().as<GraphicsGroupData>()->childAt(1).as<CurveData>();
    // One start point, three points of the cubic and one line end make five nodes. Node 1 is the
    // cubic's first control point.
    ASSERT_EQ(second->nodes.size(), 5);
    EXPECT_EQ(second->nodes.at(1).kind(), NodeKind::BezierControl);
    EXPECT_EQ(second->pen, QColor(Qt::red));
    EXPECT_EQ(second->brush.alpha(), 0);
}

TEST(CustomTemplate, EmptyHostileAndThrowingOutputsLeaveOnlyGoodCurves)
{
    const struct
    {
        const char *mode;
        int curves;
    } cases[] = {{"mode=squares;n=0", 0}, {"mode=hostile", 1}, {"mode=throw", 0}};
    for (const auto &c : cases) {
        Template made(makeSquares());
        made.t().generateFromPaths(QRectF(0, 0, 100, 100)); // leaves five curves behind
        made.t().object()->load(QString::fromLatin1(c.mode));
        // The second call must first drop the five old curves, even when the plug-in throws, or
        // the template would go on showing strokes of an earlier state.
        made.t().generateFromPaths(QRectF(0, 0, 100, 100));
        EXPECT_EQ(sourceCurveCount(made.t()), c.curves) << c.mode;
    }
}

// A generate call keeps at most a million path elements, whole paths in the plug-in's order;
// a path that would cross the limit is dropped and smaller ones after it still fit.
TEST(CustomTemplate, OutputBeyondAMillionPathElementsIsDropped)
{
    // Builds a path of exactly the given number of elements: one moveTo and a lineTo for each of
    // the rest. The x value changes at every step, which matters because QPainterPath ignores a
    // line to the point it is already at.
    auto polyline = [](int elements) {
        QPainterPath path;
        path.moveTo(0, 0);
        for (int i = 1; i < elements; ++i)
            path.lineTo(i % 100, i / 100 * 0.01); // never back at the start: an open curve
        return path;
    };
    // The first row lands on the limit: 999995 + 5 = 1000000 is kept whole. In the second, 600000
    // + 500000 is too much, so the middle path goes and the last one still fits at 600005. In the
    // last row 5 + 1000000 is over by five.
    const struct
    {
        QList<int> elements;
        QList<int> keptNodes;
    } cases[] = {
        {{999'995, 5}, {999'995, 5}},
        {{600'000, 500'000, 5}, {600'000, 5}},
        {{1'000'001}, {}},
        {{5, 1'000'000}, {5}},
    };
    for (const auto &c : cases) {
        FakePlugin plugin;
        for (int n : c.elements)
            plugin.paths.append(polyline(n));
        Template made(CustomTemplateData::create(&plugin));
        made.t().generateFromPaths(QRectF(0, 0, 100, 100));
        QList<int> kept;
        for (const vxGraphics &curve :
             made.t().sourceCurves().as<GraphicsGroupData>()->childList())
            kept.append(curve.as<CurveData>()->nodeCount());
        EXPECT_EQ(kept, c.keptNodes) << c.elements.size() << " paths, first " << c.elements[0];
    }
}

TEST(CustomTemplate, ClonesListOnlyTheGroupCodesAndSignaturesIgnoreParameters)
{
    Template a(makeSquares());
    Template b(makeSquares());
    b.t().object()->load(QStringLiteral("mode=squares;n=9"));
    const QList<int> groups = {0x2010000, 0x2020000, 0x2030000, 0x2040000,
                               0x2050000, 0x2060000, 0x2070000, 0x2080000};
    // A template with parameters of its own lists one more id after the groups. Once it is marked
    // as clone strokes, that id disappears.
    EXPECT_EQ(a.t().propertyIds(), groups + QList<int>({0x11000301}));
    b.t().is_clone_strokes = true;
    EXPECT_EQ(b.t().propertyIds(), groups);
    EXPECT_EQ(a.t().parameterSignature(), 3008303104ull);
    // One template has n=9 and the other the default n=5, yet the signatures agree: the plug-in's
    // parameters do not enter the number.
    EXPECT_EQ(b.t().parameterSignature(), a.t().parameterSignature());
}

TEST(CustomTemplate, ReadingSucceedsWhenTheObjectCannotLoad)
{
    FakePlugin plugin;
    plugin.throwOnLoad = true;
    Template made(CustomTemplateData::create(&plugin));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Fake"));
    made.t().writeXml(element, document, nullptr);
    // Writing first gives an element with all the attributes the reader expects. Just the object
    // data is then replaced, so the failing load is the one thing that differs.
    element.setAttribute(QStringLiteral("object_data"), QStringLiteral("broken"));
    EXPECT_TRUE(made.t().readXml(element, nullptr));
    // The fake's save() would return "fake". Getting "broken" back shows that the template keeps
    // the text it read when the object could not load it, so saving again does not lose the data.
    EXPECT_EQ(made.t().objectData(), QStringLiteral("broken"));
    EXPECT_EQ(plugin.last->loaded, QStringLiteral("broken"));
}

TEST(CustomTemplate, CopiesGetObjectsOfTheirOwnAndEveryObjectIsReleasedOnce)
{
    QObject *root = squaresRoot();
    ASSERT_TRUE(root);
    // The counters belong to the plug-in and other tests move them too, so the test compares with
    // the values at its start.
    const int live = root->property("liveObjects").toInt();
    const int released = root->property("releasedObjects").toInt();
    for (int i = 0; i < 100; ++i) {
        Template made(makeSquares());
        made.t().object()->load(QStringLiteral("mode=squares;n=%1").arg(i % 7 + 1));
        made.t().generateFromPaths(QRectF(0, 0, 100, 100));
        Template copy(cloneObject(made.handle));
        ASSERT_TRUE(copy.t().object());
        EXPECT_NE(copy.t().object(), made.t().object());
        EXPECT_EQ(copy.t().objectData(), made.t().objectData());
        copy.t().generateFromPaths(QRectF(0, 0, 100, 100));
        EXPECT_EQ(sourceCurveCount(copy.t()), i % 7 + 1);
    }
    EXPECT_EQ(root->property("liveObjects").toInt(), live);
    // Each of the 100 rounds makes one original and one copy, so 200 objects are released. A
    // shared object would give fewer releases, a double release more.
    EXPECT_EQ(root->property("releasedObjects").toInt(), released + 200);
}

TEST(CustomTemplate, EditorChangesAndPendingChangesInvalidateTheTemplate)
{
    Template made(makeSquares());
    CustomTemplateData &t = made.t();
    t.generateFromPaths(QRectF(0, 0, 100, 100));
    ASSERT_FALSE(t.baseDirty);

    // Declared after the template, so the editor is destroyed before the object it edits.
    std::unique_ptr<QWidget> editor(squares()->widget(t.object()));
    auto *spin = qobject_cast<QSpinBox *>(editor.get());
    ASSERT_TRUE(spin);
    spin->setValue(7);
    EXPECT_TRUE(t.baseDirty);
    t.generateFromPaths(QRectF(0, 0, 100, 100));
    EXPECT_EQ(sourceCurveCount(t), 7);
    EXPECT_EQ(t.objectData(), QStringLiteral("mode=squares;n=7"));

    // Nothing has changed since the last generation, so update() must not report a change and
    // raise the flag.
    EXPECT_FALSE(t.update() && t.baseDirty);
    // This change sends no notification. The template finds out when update() asks the object for
    // a pending change, and accepts it there, so the same change is not reported twice.
    made.squares()->setCountQuietly(3);
    EXPECT_TRUE(t.update());
    EXPECT_TRUE(t.baseDirty);
    EXPECT_FALSE(made.squares()->hasPendingChange());
    t.endUpdate();
}

TEST(CustomTemplate, ATemplateMadeOnAnotherThreadListensOnTheGuiThread)
{
    path();
    vxGraphics made;
    QThread *reader = QThread::create([&] {
        made = createGraphicsObject(SquaresId);
        // The release here and the acquire after wait() form a pair around the change of threads.
        handOffRelease(&made);
    });
    reader->start();
    ASSERT_TRUE(reader->wait(30000));
    // Handed over by QThread::wait, as the project readers hand theirs over.
    handOffAcquire(&made);
    delete reader;
    Template t(made);
    EXPECT_EQ(t.t().thread(), QCoreApplication::instance()->thread());
    t.t().generateFromPaths(QRectF(0, 0, 100, 100));
    t.squares()->setCountFromEditor(2);
    // No event loop runs between the change and this check, so the flag can be up just if the
    // notification is delivered directly. That needs the template to live on this thread although
    // another one created it.
    EXPECT_TRUE(t.t().baseDirty);
}

// The render thread generates the template while the plug-in's editor changes it: each change
// breaks the pass off before the template's flags are raised, and the pass that follows
// generates what the editor last set. ThreadSanitizer runs this without a report.
TEST(CustomTemplate, EditorChangesDuringAPassBreakItOffAndTheNextPassGeneratesThem)
{
    Template made(makeSquares());
    CustomTemplateData &t = made.t();
    std::unique_ptr<QWidget> editor(squares()->widget(t.object()));
    auto *spin = qobject_cast<QSpinBox *>(editor.get());
    ASSERT_TRUE(spin);

    std::atomic<bool> quit{false};
    std::atomic<int> passes{0};
    std::atomic<int> brokenOff{0};
    std::thread render([&] {
        while (!quit.load()) {
            // The session is given the quit flag, so that its cancelled state and its waiting can
            // take the end of the test into account. A new session is opened for each pass.
            DocumentGuard::Session session(DocumentGuard::instance(), &quit);
            if (!session.enter())
                break;
            // One pass: the template generated again and again, with the pass's checks between.
            while (!session.cancelled()) {
                t.generateFromPaths(QRectF(0, 0, 100, 100));
                passes.fetch_add(1);
                if (!session.checkpoint())
                    break;
                std::this_thread::yield();
            }
            // The pass that ends because the test is over is not counted, which leaves the passes
            // broken off by an editor change.
            if (!quit.load())
                brokenOff.fetch_add(1);
            session.leave();
        }
    });
    // Waits until the render thread has finished that many more generations. After 30 seconds it
    // gives up and returns false, so a stuck render thread fails the test and does not hang it.
    auto waitForPasses = [&](int count) {
        const int until = passes.load() + count;
        QElapsedTimer waited;
        waited.start();
        while (passes.load() < until && waited.elapsed() < 30000)
            std::this_thread::yield();
        return passes.load() >= until;
    };

    EXPECT_TRUE(waitForPasses(1));
    const int first = spin->value();
    const int changes = 5;
    for (int n = first + 1; n <= first + changes; ++n) {
        spin->setValue(n);
        // Two generations, because the first one counted may have begun before the change. The
        // second starts after the first was counted, so it works with the new value. EXPECT and
        // not ASSERT here: an early return would destroy a thread that has not been joined, which
        // ends the program.
        EXPECT_TRUE(waitForPasses(2)) << n;
    }
    // The flag goes up before the workers are woken. In the other order a waiting worker could
    // wake, find the flag still down and go back to waiting, and join() would not return.
    quit.store(true);
    DocumentGuard::instance().wakeWorkers();
    render.join();

    // Each change found a running pass and broke it off once. The curves are read after join(),
    // when no other thread touches the template.
    EXPECT_EQ(brokenOff.load(), changes);
    EXPECT_EQ(sourceCurveCount(t), first + changes);
    EXPECT_EQ(t.objectData(), QStringLiteral("mode=squares;n=%1").arg(first + changes));
}
