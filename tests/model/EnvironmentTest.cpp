#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// The announcements and requests in meta-object order, with the parameter names that other
// parts see when they connect by signature string.
const char *const declaredSignals[] = {
    "modelChanged()",
    "basicComponentChanged(vCurve)",
    "renderingBegin(QString)",
    "renderingProgress(QString, int progress)",
    "renderingFinished(bool success)",
    "strokesRenderFinished()",
    "renderingObjectDone(uint)",
    "updateCompositions()",
    "applyChanges()",
    "cancelChanges()",
    "transactionFinished()",
    "selectedRemoved()",
    "itemsAdded()",
    "galleryChanged(TGraphicsBase)",
    "contextMenuRequested(QWidget*, QContextMenuEvent*)",
    "contextMeasurementsMenuRequested(QWidget*, QContextMenuEvent*)",
    "glWidgetFocusIn(vGLWidget*)",
    "glWidgetFocusOut(vGLWidget*)",
    "activeLayerChanged(TLayer)",
    "updateWorkspace()",
    "zoomToSelected()",
    "zoomToFit()",
    "zoomOut()",
    "zoomIn()",
    "showBounds(bool)",
    "showSelection(bool)",
    "setAutoRender(bool)",
    "startRender()",
    "breakRender()",
    "hotStartRender(bool)",
    "selectionGroupChanged(TGraphicsGroup)",
    "clearPreviewSelection()",
    "commandExecuted()",
    "storeUndoData(QString, int, QList<TGraphicsBase>)",
    "changedTemplate(TGraphicsBase, TGraphicsBase)",
    "colorChanged()",
    "requestReorder(TGraphicsBase, QList<TGraphicsBase>, int, QString)",
    "removeCurveControl()",
    "removeSelected()",
    "requestCreateSection()",
    "presetChanged(TGraphicsBase)",
    "changeSectionSourcePictRequest(bool*)",
    "toolSelected(vAbstractTool)",
    "beforeToolChange()",
    "standartToolRequest()",
    "imageDroppedToWorkspace(QString)",
    "imageObjectDroppedToWorkspace(QImage)",
    "sourceVisibleChanged(bool)",
    "viewPointChanged()",
    "inverseMaskRequest()",
    "maskChanged()",
    "transformActivated()",
    "transformDeactivated()",
    "curveControlDeactivated()",
    "templateSelected(TGraphicsBase)",
    "objectSelectionChanged(uint)",
    "maskToolRadiusChanged(int)",
    "iconSizeChanged(int)",
    "needRenderRequest(QRectF)",
    "openProjectRequest(QString)",
    "unselectAll(bool)",
    "selectionChanged()",
    "setSelectedRequest(vxGraphics, bool, bool)",
    "selectionChangedDetails(vxGraphics model_group, bool group)",
    "selectionChangedDetailsRequest()",
    "setActiveLayerRequest(TLayer)",
    "updateUIRequest()",
    "measurementChanged(int)",
    "setBlockUpdatesRequest(bool)",
    "viewModeChanged()",
    "unselectAllPreview()",
    "recentMenuRequst(QMenu* menu)",
    "actionWizardRequest(bool)",
    "actionWizardExec(bool, QImage)",
    "newVeilmarkProjectRequest(VeilmarkProjectData*)",
    "documentInstalled(TGraphicsBase)",
    "updateStatusBarRequest()",
    "showWorkspaceRequest()",
    "showWelcomeRequest()",
    "showOvershadow(bool)",
    "hideOvershadow()",
    "addLayer()",
    "addForm()",
    "addTemplate()",
    "changePropertyDoubleRequest(qlonglong, uint prop_id, double value, QList<TGraphicsBase> "
    "objects)",
    "changePropertyIntRequest(qlonglong, uint prop_id, int value, QList<TGraphicsBase> objects)",
    "changeColorRequest(TGraphicsBase object, int panel, QPoint panel_pos)",
    "changeColorsRequest(QList<TGraphicsBase> objects, int panel, QPoint panel_pos)",
    "lockSelectedRequest(bool checked)",
    "pinSelectedRequest(bool checked)",
    "maskTransparentRequest(bool checked)",
    "imageDroppedToWizard(int, QImage)",
    "cloneStrokes()",
    "validateActions()",
    "defaultStrokesChanged(TGraphicsBase)",
    "addHalftoneItemToRequest(int, TGraphicsBase)",
    "editPropertiesFinished()",
    "halftoneItemsChanged()",
    "applicationClosed()",
    "parameterChanged(int)",
    "previewChanged(TGraphicsBase)",
    "applyTransform()",
    "bookmarkWorkspace()",
    "visibleChanged()",
    "controlsChanged()",
    "sourcePictChanged()",
    "sourcesPictListChanged(QList<TPict>)",
    "appendDockWidgetRequest(QString, QWidget*, Qt::DockWidgetArea, bool visible)",
    "objectGatherChanged(TGraphicsBase)",
    "objectWillBeChanged(TGraphicsBase, QString)",
    "objectChanged(TGraphicsBase, QString)",
    "curveSelected(TGraphicsBase)",
    "createFormRequested(TGraphicsBase, QRectF, bool, TGraphicsBase&)",
    "preferencesChanged()",
    "transformChanged()",
    "nodeSelected(vCurve, int)",
    "setHasChanges()",
    "renderingBreak()"};

// One entry of the table above in the two forms QMetaMethod reports, so each can be compared
// directly.
struct ParsedSignature
{
    QByteArray signature;
    // Holds one item for each argument, empty where the argument has no name, as
    // QMetaMethod::parameterNames() does. "renderingProgress(QString, int progress)" gives {"",
    // "progress"}.
    QList<QByteArray> names;
};

// "name(Type a, Type2)" -> signature "name(Type,Type2)" and names {"a", ""}.
ParsedSignature parseDeclared(const QByteArray &text)
{
    // The split is purely textual: each comma ends an argument, and the last space in an argument
    // starts its name. Table entries must therefore avoid types with a comma inside, such as a
    // two-parameter template, and unnamed types with a space inside.
    ParsedSignature parsed;
    const int open = text.indexOf('(');
    const QByteArray name = text.left(open);
    const QByteArray inside = text.mid(open + 1, text.lastIndexOf(')') - open - 1).trimmed();
    QList<QByteArray> types;
    // Splitting an empty array gives one empty item, so without this test "zoomIn()" would come
    // out with one nameless argument instead of none.
    if (!inside.isEmpty()) {
        for (QByteArray argument : inside.split(',')) {
            argument = argument.trimmed();
            // "uint prop_id" has its last space at 4, which gives the type "uint" and the name
            // "prop_id". "QString" has no space, lastIndexOf returns -1, and the whole text is the
            // type.
            const int space = argument.lastIndexOf(' ');
            if (space > 0) {
                types << argument.left(space);
                parsed.names << argument.mid(space + 1);
            } else {
                types << argument;
                parsed.names << QByteArray();
            }
        }
    }
    // Names are left out here, since a method signature carries types only. Normalizing gives the
    // text the same spacing as methodSignature(), which the test compares it with byte for byte.
    parsed.signature = QMetaObject::normalizedSignature(name + '(' + types.join(',') + ')');
    return parsed;
}

// A document object of any type code, able to hold children.
class CodedObject : public GraphicsGroupData
{
public:
    explicit CodedObject(quint32 code) : code(code) {}
    quint32 classId() const override { return code; }

    // Hands the new object straight to a handle, so tests never keep a raw pointer to it.
    static vxGraphics make(quint32 code) { return vxGraphics(new CodedObject(code)); }

private:
    quint32 code;
};

// Receives a handle through a string-based connection, which needs a real slot known to moc. That
// is why the class has Q_OBJECT and why the generated .moc is included at the end.
class HandleReceiver : public QObject
{
    Q_OBJECT

public slots:
    // The parameter is spelled with the alias because SIGNAL and SLOT strings are matched by type
    // name: written as vxGraphics it would not match galleryChanged(TGraphicsBase).
    void take(TGraphicsBase object)
    {
        received << object;
        deliveredOn = QThread::currentThread();
    }

public:
    QList<vxGraphics> received;
    QThread *deliveredOn = nullptr;
};

// A canvas whose answers are plain fields, set by the test before it asks the hub. It does not
// derive the model from the document, so a test can set either alone.
class FakeCanvas : public vCanvasLink
{
public:
    vxGraphics document() const override { return installedDocument; }
    vxGraphics model() const override { return root; }
    vxGraphics firstSelected() const override { return first; }
    bool hasSingleSelection() override
    {
        // Counts the queries, so a test can require that one lookup asks about the selection
        // exactly once.
        ++accumulations;
        return single;
    }

    vxGraphics installedDocument;
    vxGraphics root;
    vxGraphics first;
    bool single = false;
    int accumulations = 0;
};

// Records the selection announcements in the order they arrive.
struct SelectionRecorder
{
    SelectionRecorder()
    {
        // Each connection uses the member context as its receiver, so all of them end with the
        // recorder. A recorder made for one case therefore hears nothing from the next, and the
        // lambdas cannot run on a destroyed one.
        vEnvironment *hub = vEnvironment::instance();
        QObject::connect(hub, &vEnvironment::selectionGroupChanged, &context,
                         [this](const vxGraphics &group) {
                             events << "selectionGroupChanged";
                             selectionGroup = group;
                         });
        QObject::connect(hub, &vEnvironment::templateSelected, &context,
                         [this](const vxGraphics &object) {
                             events << "templateSelected";
                             selectedTemplate = object;
                         });
        QObject::connect(hub, &vEnvironment::selectionChanged, &context,
                         [this] { events << "selectionChanged"; });
        QObject::connect(hub, &vEnvironment::selectionChangedDetails, &context,
                         [this](const vxGraphics &object, bool group) {
                             events << "selectionChangedDetails";
                             detailsObject = object;
                             detailsGroup = group;
                         });
    }

    QObject context;
    QStringList events;
    vxGraphics selectionGroup;
    vxGraphics selectedTemplate;
    vxGraphics detailsObject;
    bool detailsGroup = false;
};

class EnvironmentTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        vEnvironment *hub = vEnvironment::instance();
        // A FakeCanvas is a local of the test body and is already gone here, so the hub must drop
        // its pointer before another test asks it anything.
        hub->setGLWidget(nullptr, nullptr);
        // An ASSERT can leave a test between beginRendering and finishRendering. Ending the
        // rendering here keeps the next test from starting with one announced, where
        // reportProgress would emit instead of store.
        if (hub->renderingAnnounced())
            hub->finishRendering(false);
    }
};

} // namespace

// Compares the hub's own signals with the table position by position, so a renamed, moved or
// retyped signal fails at its index, and a changed parameter name fails too.
TEST_F(EnvironmentTest, DeclaresEverySignalInOrderWithItsSignatureAndParameterNames)
{
    const QMetaObject &meta = vEnvironment::staticMetaObject;
    QList<QMetaMethod> own;
    // Starting at methodOffset() leaves out what QObject itself declares, such as destroyed().
    // Slots and invokable methods lie in the same range, hence the test of the method type.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            own << meta.method(i);
    }
    const int expected = int(sizeof(declaredSignals) / sizeof(declaredSignals[0]));
    // The literal total makes any addition to or removal from the table a deliberate change in two
    // places.
    ASSERT_EQ(expected, 118);
    // This has to be an ASSERT: the loop below indexes both lists up to the same bound, and a
    // shorter list would be read past its end.
    ASSERT_EQ(own.size(), expected);
    for (int i = 0; i < expected; ++i) {
        const ParsedSignature parsed = parseDeclared(declaredSignals[i]);
        EXPECT_EQ(own[i].methodSignature(), parsed.signature) << "signal " << i;
        EXPECT_EQ(own[i].parameterNames(), parsed.names) << declaredSignals[i];
    }
}

TEST_F(EnvironmentTest, SignalArgumentsAreKnownMetaTypesForQueuedDelivery)
{
    // QMetaType::type() finds a name only once it is registered, so the hub is obtained before the
    // first lookup.
    vEnvironment::instance();
    for (const char *alias : {"vxGraphics", "TGraphicsBase", "TGraphicsGroup", "TLayer", "TPict",
                              "vCurve", "vAbstractTool", "vPresetTemplate"}) {
        // The aliases must resolve to the very id of vxGraphics, not just to some known id, so
        // that a queued argument is copied and unpacked as that type under whichever name the
        // signal uses.
        EXPECT_EQ(QMetaType::type(alias), qMetaTypeId<vxGraphics>()) << alias;
    }
    EXPECT_EQ(QMetaType::type("QList<TGraphicsBase>"), qMetaTypeId<QList<vxGraphics>>());
    EXPECT_EQ(QMetaType::type("QList<TPict>"), qMetaTypeId<QList<vxGraphics>>());

    // Signals that cross threads are queued: every argument passed by value must be a known
    // meta-type under the name its signature carries.
    const QMetaObject &meta = vEnvironment::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        for (const QByteArray &type : method.parameterTypes()) {
            // Pointers such as bool* and the TGraphicsBase& of createFormRequested are left out,
            // as only by-value arguments are checked here.
            if (type.endsWith('*') || type.endsWith('&'))
                continue;
            EXPECT_NE(QMetaType::type(type.constData()), int(QMetaType::UnknownType))
                << method.methodSignature().constData() << " " << type.constData();
        }
    }
}

TEST_F(EnvironmentTest, QueuedHandleSignalConnectedBySignatureCarriesTheObject)
{
    vEnvironment *hub = vEnvironment::instance();
    HandleReceiver receiver;
    // The queued connection makes Qt copy the argument into an event, looking up its type by the
    // name in the signature. If that name were unknown, nothing would be delivered.
    ASSERT_TRUE(QObject::connect(hub, SIGNAL(galleryChanged(TGraphicsBase)), &receiver,
                                 SLOT(take(TGraphicsBase)), Qt::QueuedConnection));
    const vxGraphics object = CodedObject::make(ClassIds::Group);
    std::unique_ptr<QThread> worker(
        QThread::create([hub, object] { emit hub->galleryChanged(object); }));
    worker->start();
    // Once the worker has ended, the event is already posted to this thread but not yet handled,
    // so the slot can only run in the loop below.
    worker->wait();

    QElapsedTimer timer;
    timer.start();
    // The loop stops at the first delivery. The five seconds only bound a failing run, which then
    // ends at the size check instead of hanging.
    while (receiver.received.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QObject::disconnect(hub, nullptr, &receiver, nullptr);
    ASSERT_EQ(receiver.received.size(), 1);
    EXPECT_EQ(receiver.received.first(), object);
    // The signal was emitted on the worker, so finding the slot on the application's thread shows
    // that the call went through the event queue.
    EXPECT_EQ(receiver.deliveredOn, qApp->thread());
}

// Follows reportProgress through its two modes: it returns false and stores the values while no
// rendering is announced, and returns true and emits them while one is.
TEST_F(EnvironmentTest, RenderingAnnouncementSequence)
{
    vEnvironment *hub = vEnvironment::instance();
    QSignalSpy begin(hub, &vEnvironment::renderingBegin);
    QSignalSpy progress(hub, &vEnvironment::renderingProgress);
    QSignalSpy finished(hub, &vEnvironment::renderingFinished);

    // Outside an announced rendering nothing is emitted; the values are only kept.
    EXPECT_FALSE(hub->reportProgress("Export", 35));
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(hub->progressText(), QString("Export"));
    EXPECT_EQ(hub->progressPercent(), 35);

    // Beginning replaces both kept values: the text "Export" becomes "Rendering" and 35 becomes 0.
    hub->beginRendering("Rendering");
    EXPECT_TRUE(hub->renderingAnnounced());
    ASSERT_EQ(begin.count(), 1);
    EXPECT_EQ(begin.at(0).at(0).toString(), QString("Rendering"));
    EXPECT_EQ(hub->progressPercent(), 0);
    EXPECT_EQ(hub->progressText(), QString("Rendering"));

    // While announced the progress travels by signal and is not stored.
    EXPECT_TRUE(hub->reportProgress("Progress", 60));
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toString(), QString("Progress"));
    EXPECT_EQ(progress.at(0).at(1).toInt(), 60);
    EXPECT_EQ(hub->progressPercent(), 0);
    EXPECT_EQ(hub->progressText(), QString("Rendering"));

    hub->finishRendering(true);
    EXPECT_FALSE(hub->renderingAnnounced());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());

    // After the finish the hub is back to storing: the spy stays at the one signal seen before,
    // and the 100 is kept.
    EXPECT_FALSE(hub->reportProgress("finished", 100));
    EXPECT_EQ(progress.count(), 1);
    // The 100 kept just before must not show up as the progress of the new rendering, so beginning
    // has to set it to 0 again.
    hub->beginRendering("Again");
    EXPECT_EQ(hub->progressPercent(), 0);
    hub->finishRendering(false);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_FALSE(finished.at(1).at(0).toBool());
}

TEST_F(EnvironmentTest, ProgressFromAnotherThreadArrivesQueuedOnTheGuiThread)
{
    vEnvironment *hub = vEnvironment::instance();
    // Lives on the test's thread and is the receiver of the connection. With the default
    // connection type, a signal emitted from another thread is therefore queued to this one rather
    // than run on the worker.
    QObject context;
    QList<int> received;
    bool onGuiThread = true;
    QObject::connect(hub, &vEnvironment::renderingProgress, &context,
                     [&](const QString &, int value) {
                         onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
                         received << value;
                     });
    // Must come before the worker starts, or its reports would only be stored and no signal would
    // arrive.
    hub->beginRendering("Rendering");
    // Atomic: the thread's end is seen through QThread::wait, a lock ThreadSanitizer cannot see.
    std::atomic<bool> answered{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Each pass overwrites the answer, so what is checked afterwards is the answer to the last
        // report, 30.
        for (int value : {10, 20, 30})
            answered = hub->reportProgress("Progress", value);
    }));
    worker->start();
    // Nothing is handled while this thread waits, so all three values pile up in the queue. The
    // final comparison thus also shows that they keep their order and are not merged into the
    // newest.
    worker->wait();
    EXPECT_TRUE(answered);

    QElapsedTimer timer;
    timer.start();
    while (received.size() < 3 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    hub->finishRendering(true);
    EXPECT_EQ(received, QList<int>({10, 20, 30}));
    EXPECT_TRUE(onGuiThread);
}

TEST_F(EnvironmentTest, SharedFlags)
{
    vEnvironment *hub = vEnvironment::instance();
    // Reads the start value, so it holds only as long as no earlier test in the process changes
    // the mode.
    EXPECT_EQ(hub->lassoMode(), 1);
    hub->setRenderAllPending(true);
    EXPECT_TRUE(hub->renderAllPending());
    // Taking reads and clears in one call: the first take returns true, and both the plain getter
    // and a second take then return false.
    EXPECT_TRUE(hub->takeRenderAllPending());
    EXPECT_FALSE(hub->renderAllPending());
    EXPECT_FALSE(hub->takeRenderAllPending());
    hub->setPreviewPainting(true);
    EXPECT_TRUE(hub->previewPainting());
    // This flag and the next are set back by hand, because the hub lives on and TearDown does not
    // touch them.
    hub->setPreviewPainting(false);
    hub->setPanelEditing(true);
    EXPECT_TRUE(hub->panelEditing());
    hub->setPanelEditing(false);
    EXPECT_FALSE(hub->panelEditing());
}

// Runs setSelectionGroup over a table of objects and checks which signals come, in what order and
// with what contents.
TEST_F(EnvironmentTest, SelectionGroupAnnouncements)
{
    struct Case
    {
        const char *name;
        // A function rather than a ready object, so each case builds its own tree just before it
        // is used.
        std::function<vxGraphics()> make;
        bool group;
        bool selectionIsObject; // the handle itself is announced as the selection group
        int expectedChildren;   // children of the announced selection group
        int templateChild;      // -1 object itself, -2 none, else index of the object's child
    };
    // With group false the hub announces a group of its own, empty for a null handle and otherwise
    // holding just the object. With group true the object is announced as it is, except that a
    // null handle still yields an empty group.
    const Case cases[] = {
        {"null handle", [] { return vxGraphics(); }, false, false, 0, -2},
        {"null handle as group", [] { return vxGraphics(); }, true, false, 0, -2},
        {"plain object", [] { return CodedObject::make(ClassIds::Curve); }, false, false, 1, -2},
        {"template", [] { return CodedObject::make(ClassIds::LinearTemplate); }, false, false, 1,
         -1},
        {"empty group", [] { return CodedObject::make(ClassIds::Group); }, true, true, 0, -2},
        {"group led by a template",
         [] {
             // The first child decides: with the template at index 0 it is announced through
             // templateSelected, while the next case, with the same kind of children in the other
             // order, announces none.
             vxGraphics group = CodedObject::make(ClassIds::Group);
             group.as<GraphicsGroupData>()->append(CodedObject::make(ClassIds::SpiralTemplate));
             group.as<GraphicsGroupData>()->append(CodedObject::make(ClassIds::Curve));
             return group;
         },
         true, true, 2, 0},
        {"group led by a curve",
         [] {
             vxGraphics group = CodedObject::make(ClassIds::Group);
             group.as<GraphicsGroupData>()->append(CodedObject::make(ClassIds::Curve));
             group.as<GraphicsGroupData>()->append(CodedObject::make(ClassIds::LinearTemplate));
             return group;
         },
         true, true, 2, -2},
        {"template group not taken as group",
         [] { return CodedObject::make(ClassIds::CircleTemplate); }, true, true, 0, -1},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const vxGraphics object = c.make();
        SelectionRecorder recorder;
        vEnvironment::instance()->setSelectionGroup(object, c.group);

        // templateSelected comes second when it comes at all. A plain curve gives three events,
        // and a LinearTemplate gives four, with templateSelected between selectionGroupChanged and
        // selectionChanged.
        QStringList expectedEvents{"selectionGroupChanged"};
        if (c.templateChild != -2)
            expectedEvents << "templateSelected";
        expectedEvents << "selectionChanged"
                       << "selectionChangedDetails";
        EXPECT_EQ(recorder.events, expectedEvents);

        // Holds for the null cases too: receivers get an empty group, never a null handle.
        ASSERT_FALSE(recorder.selectionGroup.isNull());
        if (c.selectionIsObject) {
            EXPECT_EQ(recorder.selectionGroup, object);
        } else {
            EXPECT_NE(recorder.selectionGroup, object);
        }
        auto *selection = recorder.selectionGroup.as<GraphicsBaseData>();
        ASSERT_EQ(selection->childCount(), c.expectedChildren);
        // Only a group made by the hub around one object is looked into. The empty ones have no
        // child 0, and an object announced as itself was already compared above.
        if (!c.selectionIsObject && c.expectedChildren == 1) {
            EXPECT_EQ(selection->childAt(0), object);
            // Listing an object in the selection must not take it out of its own tree.
            EXPECT_TRUE(object.as<GraphicsBaseData>()->parent().isNull());
        }

        // Nothing is compared for -2, since the list of events has already shown that
        // templateSelected was not emitted.
        if (c.templateChild == -1) {
            EXPECT_EQ(recorder.selectedTemplate, object);
        } else if (c.templateChild >= 0) {
            EXPECT_EQ(recorder.selectedTemplate,
                      object.as<GraphicsBaseData>()->childAt(c.templateChild));
        }

        // The details carry the arguments as they were passed, a null handle included, and not the
        // group the hub made around them.
        EXPECT_EQ(recorder.detailsObject, object);
        EXPECT_EQ(recorder.detailsGroup, c.group);
    }
}

TEST_F(EnvironmentTest, CurrentSectionWalksUpFromTheSingleSelectionOrTheModel)
{
    // Builds root section > inner section > strokes > curve. With two nested sections, the curve
    // shows that the walk stops at the nearest one, inner, and does not go on to root.
    vxGraphics root = CodedObject::make(ClassIds::SectionLayer);
    vxGraphics inner = CodedObject::make(ClassIds::SectionLayer);
    vxGraphics strokes = CodedObject::make(ClassIds::StrokesGroup);
    vxGraphics curve = CodedObject::make(ClassIds::Curve);
    root.as<GraphicsBaseData>()->appendChild(inner);
    inner.as<GraphicsBaseData>()->appendChild(strokes);
    strokes.as<GraphicsBaseData>()->appendChild(curve);
    vxGraphics orphan = CodedObject::make(ClassIds::Curve);
    vxGraphics plainRoot = CodedObject::make(ClassIds::Group);

    vEnvironment *hub = vEnvironment::instance();
    // Fills the output before each call. A failed lookup must return false and leave it as it was,
    // which a null starting value could not tell apart from being cleared.
    vxGraphics untouched = CodedObject::make(ClassIds::Pict);

    // Without a canvas there is nothing to ask.
    vxGraphics out = untouched;
    EXPECT_FALSE(hub->currentSection(out));
    EXPECT_EQ(out, untouched);

    struct Case
    {
        const char *name;
        bool single;
        vxGraphics first;
        vxGraphics model;
        vxGraphics expected; // null: no section found
    };
    // The flag picks the start of the walk: the first selected object if it is true, the model if
    // not. The third case has a curve inside inner yet expects root, and the orphan shows that a
    // single selection without a section does not fall back to the model.
    const Case cases[] = {
        {"single selection deep in a section", true, curve, root, inner},
        {"single selection is a section", true, inner, root, inner},
        {"several selected: the model's section", false, curve, root, root},
        {"nothing selected", false, vxGraphics(), root, root},
        {"single selection outside any section", true, orphan, root, vxGraphics()},
        {"model is not a section", false, vxGraphics(), plainRoot, vxGraphics()},
        {"no document installed", false, vxGraphics(), vxGraphics(), vxGraphics()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCanvas canvas;
        canvas.single = c.single;
        canvas.first = c.first;
        canvas.root = c.model;
        // Also replaces the canvas of the previous pass, which was destroyed when that pass ended.
        hub->setGLWidget(nullptr, &canvas);
        out = untouched;
        const bool found = hub->currentSection(out);
        EXPECT_EQ(canvas.accumulations, 1);
        // An empty handle converts to false, so the expected object also says whether a section
        // should be found.
        if (c.expected) {
            EXPECT_TRUE(found);
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(out, untouched);
        }
    }
    // Parent links are handles: break the cycles before the tree goes.
    root->dispose();
}

TEST_F(EnvironmentTest, DefaultStrokesAreMadeOnceAndCopiedOnRequest)
{
    vEnvironment *hub = vEnvironment::instance();
    // Clearing the group first makes the next defaultStrokes() build a new one, whatever earlier
    // tests left in the hub.
    hub->setDefaultStrokes(vxGraphics());

    const vxGraphics first = hub->defaultStrokes();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(isFreeMesh(first));
    EXPECT_EQ(first.as<GraphicsBaseData>()->boundingRect(), QRectF(0, 0, 100, 100));
    ASSERT_EQ(first.as<GraphicsBaseData>()->childCount(), 1);
    EXPECT_EQ(first.as<GraphicsBaseData>()->childAt(0)->classId(), ClassIds::LinearTemplate);
    // The second call must return the same object: the group is kept by the hub, not built for
    // each call.
    EXPECT_EQ(hub->defaultStrokes(), first);
    const vxGraphics copy1 = hub->newDefaultStrokes();
    const vxGraphics copy2 = hub->newDefaultStrokes();
    ASSERT_FALSE(copy1.isNull());
    EXPECT_NE(copy1, first);
    // Two requests must not share a copy, or a change to one set of strokes would show in the
    // other.
    EXPECT_NE(copy1, copy2);
    EXPECT_EQ(copy1->classId(), first->classId());
    EXPECT_EQ(copy1.as<GraphicsBaseData>()->childCount(), 1);

    // Set up only now, so that the reset at the start of the test is not counted.
    QSignalSpy changed(hub, &vEnvironment::defaultStrokesChanged);
    const vxGraphics replacement = CodedObject::make(ClassIds::StrokesGroup);
    hub->setDefaultStrokes(replacement);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<vxGraphics>(), replacement);
    EXPECT_EQ(hub->defaultStrokes(), replacement);
    // Takes the replacement out of the hub, which would otherwise hand it to later tests as their
    // default.
    hub->setDefaultStrokes(vxGraphics());
    // Meshes and their edges point at each other: take the trees apart.
    for (const vxGraphics &mesh : {first, copy1, copy2})
        mesh->dispose();
}

// The hub's group is a tree whose edges and templates point back at it: dropped by the hub alone
// it would keep itself alive. A group someone still holds (a paused preview) must stay whole.
TEST_F(EnvironmentTest, ReplacedDefaultStrokesAreFreedUnlessStillHeld)
{
    vEnvironment *hub = vEnvironment::instance();
    hub->setDefaultStrokes(vxGraphics());
    // Counted after the hub has let go of its old group, so later counts differ from it only by
    // the trees made in this test.
    const int before = GraphicsData::liveCount();
    // The returned handle is a temporary, which leaves the hub as the only holder of the new tree.
    ASSERT_FALSE(hub->defaultStrokes().isNull());
    // The size of one whole tree in live objects, measured rather than written down, so the test
    // does not depend on how many edges a mesh has.
    const int tree = GraphicsData::liveCount() - before;
    ASSERT_GT(tree, 2);

    const vxGraphics held = hub->newDefaultStrokes();
    // The copy brings the count to before + 2 * tree. Replacing the hub's own group, which nobody
    // else holds, must free all of it and leave before + tree.
    hub->setDefaultStrokes(held);
    EXPECT_EQ(GraphicsData::liveCount(), before + tree);

    // Now the hub lets go of a group that the test still holds, so the count must not drop this
    // time.
    hub->setDefaultStrokes(vxGraphics());
    EXPECT_EQ(GraphicsData::liveCount(), before + tree);
    ASSERT_EQ(held.as<GraphicsBaseData>()->childCount(), 1);
    // The link from child to parent is what taking a tree apart would cut, so finding it in place
    // shows that the held group was left whole.
    EXPECT_EQ(held.as<GraphicsBaseData>()->childAt(0).as<GraphicsBaseData>()->parent(), held);

    // Dropping the handle would not be enough, because the tree's own links back to the group keep
    // it alive.
    held->dispose();
}

TEST_F(EnvironmentTest, ModelContextMenuAndStartValues)
{
    vEnvironment *hub = vEnvironment::instance();
    QSignalSpy changed(hub, &vEnvironment::modelChanged);
    const vxGraphics model = CodedObject::make(ClassIds::SectionLayer);
    hub->setModel(model);
    EXPECT_EQ(currentModel, model);
    // Sets the model from the global that holds it. The value must survive being assigned to
    // itself, and the change is announced again although nothing differs, so the count is 2.
    hub->setModel(currentModel);
    EXPECT_EQ(currentModel, model);
    EXPECT_EQ(changed.count(), 2);
    hub->setModel(vxGraphics());
    EXPECT_TRUE(currentModel.isNull());

    // A dynamic property. Hiding the menu must set it to false rather than remove it, and a
    // removed one would read back as an invalid QVariant.
    hub->setProperty("__context_shown", true);
    hub->onContextHide();
    const QVariant shown = hub->property("__context_shown");
    ASSERT_TRUE(shown.isValid());
    EXPECT_FALSE(shown.toBool());

    // Both globals are moved away from their start values first, so the checks can tell that
    // createAtStart() really wrote true and 0.9.
    sourceImageVisible = false;
    sourceImageOpacity = 0.2;
    vEnvironment::createAtStart();
    EXPECT_TRUE(sourceImageVisible);
    EXPECT_DOUBLE_EQ(sourceImageOpacity, 0.9);
    // The start routine must keep the existing hub, since a second one would leave earlier
    // connections attached to the old object.
    EXPECT_EQ(vEnvironment::instance(), hub);
}

#include "EnvironmentTest.moc"
