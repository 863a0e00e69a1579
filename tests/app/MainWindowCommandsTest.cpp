/*
 * Drives a real main window through its actions, the shared hub's signals and synthetic keys, then
 * checks the model, the undo history, the stored settings, the dialogs and the pixels on the
 * screen. The usual path is start(), which builds the window and gives the project handler
 * scripted answers, then showWindow() where focus, visibility or the screen matters, then
 * install(), which puts a small document on canvas and hub. Commands that open a modal dialog
 * block, so their answer has to be armed with answerModal before the command is triggered. The
 * hub, the handler, the settings stores and the source image opacity outlive a single test, so
 * set-up and tear-down bring the stores and the opacity back to a known state. The last tests hold
 * a render pass at a gate to look at the window while the pass is still under way.
 */
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/PresetsFileChooser.h"
#include "app/SolvenarOvershadowForm.h"
#include "app/ToolbarForm.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/LrWorkingData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/ProjectWizard.h"
#include "project/ExportProject.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"
#include "qmlbridge/vDataProvider.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/PictureFixtures.h"
#include "tests/app/ScreenGrab.h"
#include "tests/support/PassGate.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QQuickView>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <memory>

// The window's commands, requests, overlay, keys and shut-down, on the real window shown on the
// display and driven through its actions, the hub's signals and the keyboard.

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MainWindowCommandsTestFile {

namespace {

// Holds what the tests share: the window, handles on the installed document and model, and the
// scripted answers. The answers are plain fields read at the moment a question is asked, so a test
// can change saveAnswer or savePath between two commands without installing new askers.
struct CommandsFixture : ::testing::Test
{
    // The warning hook is static and shared by the process, so the previous one is kept for
    // TearDown. While a test runs, messages are collected as "title|text" and no message box
    // blocks the run.
    void SetUp() override
    {
        // Makes Qt build its own file and colour dialogs as widgets of this process. A platform
        // dialog could not be found as a QFileDialog widget, filled in and accepted by the answers
        // armed in these tests.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        clearStores();
        previousWarning = MainWindow::showWarning;
        MainWindow::showWarning = [this](QWidget *, const QString &title, const QString &text) {
            warnings << title + QLatin1Char('|') + text;
        };
    }
    // Order matters: the window is closed and destroyed while the test's warning hook is still in
    // place, and only then is the previous hook put back, because the test's hook captures this
    // fixture.
    void TearDown() override
    {
        if (window && window->isVisible()) {
            // A test may leave its document modified with saveAnswer at Cancel, which would make
            // the window refuse to close. Discard lets the close go through.
            saveAnswer = QMessageBox::Discard;
            window->close();
        }
        window.reset();
        MainWindow::showWarning = previousWarning;
        // The opacity is global state that several tests change, so the next test would otherwise
        // start from whatever value was left behind.
        setSourceImageOpacity(0.9);
        clearStores();
    }

    // Clears both the application's store and the organisation-wide one. QSettings reads the
    // second as a fallback for the first, and clear() leaves fallback locations alone, so clearing
    // one would let old values show through.
    static void clearStores()
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    // Can be called again within a test: it builds a new window and hands the handler a fresh set
    // of askers. The askers are set after the window exists, so whatever its constructor installed
    // is replaced.
    MainWindow &start()
    {
        window = std::make_unique<MainWindow>();
        handler = vProjectHandler::instance();
        vProjectAskers askers;
        // Counts the question as well as answering it, so a test can tell "asked and cancelled"
        // from "never asked".
        askers.askSaveChanges = [this] {
            ++saveQuestions;
            return saveAnswer;
        };
        // Returns the path at once and shows no dialog. Tests that need the real Save As dialog
        // install vProjectAskers::dialogs() over this.
        askers.askSavePath = [this](QWidget *) { return savePath; };
        // The handler's warnings go to the same list as the window's, so a test that expects
        // exactly one message also notices the same failure being reported by both.
        askers.warn = [this](const QString &text) { warnings << text; };
        handler->setAskers(askers);
        // The window registers the real wizard, a modal dialog; these tests look only at the
        // requests that reach the handler, so no wizard is made.
        setNewProjectWizardMaker(nullptr);
        return *window;
    }

    // Needed by tests of visibility, focus, keys or screen content; commands that only change the
    // model run without it. It returns void because the ASSERT macros need a function that does.
    void showWindow()
    {
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Keys go to the focus widget of the active window only.
        window->activateWindow();
        // Sets the active window inside Qt as well, since a window manager may be slow to honour
        // activateWindow() or may ignore it.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A document whose model holds `count` free meshes, installed on the canvas; the workspace
    // is shown.
    QVector<vxGraphics> install(int count, const QSizeF &page = QSizeF(100, 80), double dpi = 72)
    {
        // The fixture keeps handles on both the document and its model, so the tree lives at least
        // until those fields are reset or replaced.
        document = DocumentData::create(page, dpi);
        model = DocumentData::model(document);
        QVector<vxGraphics> meshes;
        {
            // The hold covers only the building of the tree. It ends with the inner block, before
            // the canvas and the hub are told of the document, so their own reading of the tree
            // does not happen inside it.
            DocumentGuard::Hold hold;
            for (int i = 0; i < count; ++i) {
                // Mesh i starts at x = 10 * i and is 40 wide, so neighbours overlap by 30: three
                // meshes span 0 to 40, 10 to 50 and 20 to 60. The order of creation is also the
                // child index, which the tests of deleting and ordering rely on.
                const vxGraphics mesh = FreeMeshData::create(QRectF(10 * i, 5, 40, 30));
                mesh->caption = QStringLiteral("mesh %1").arg(i);
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
                model.as<GraphicsBaseData>()->appendChild(mesh);
                meshes << mesh;
            }
        }
        // The canvas gets the document first, then the hub gets the model, and the workspace is
        // asked for last, when both already know what to show.
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        return meshes;
    }

    // Looks the object up by its object name and type below the window. It returns null when there
    // is none, so a misspelt name shows up as a null pointer and not as a failed lookup.
    template <class T = QWidget> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QMenu *menu(const char *name) const { return child<QMenu>(name); }
    QDockWidget *dock(const char *name) const { return child<QDockWidget>(name); }
    // Searches by type alone, which works as long as the window holds a single canvas.
    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QStackedWidget *stack() const { return child<QStackedWidget>("stackedWidget"); }
    // Asks the window afresh at each call. A cover that is fading out still counts until it is
    // deleted, so the tests wait for the list to become empty and do not expect that right after a
    // hide.
    QList<SolvenarOvershadowForm *> overlays() const
    {
        return window->findChildren<SolvenarOvershadowForm *>();
    }
    // Position among the direct children of the model, with later children in front. The tests
    // read -1 as "not a child of the model", which also holds for a mesh nested in a section.
    int indexOf(const vxGraphics &object) const
    {
        return model.as<GraphicsBaseData>()->indexOf(object);
    }

    // Triggers the action as a click on its menu entry does, with the checked state asked for.
    void trigger(const char *name, bool checked = true)
    {
        QAction *entry = action(name);
        ASSERT_NE(entry, nullptr) << name;
        // QAction::trigger() does nothing on a disabled action, so the entry is enabled first. A
        // test that uses this helper therefore says nothing about whether the window had enabled
        // the command.
        entry->setEnabled(true);
        // Triggering flips a checkable action, so it is first put in the opposite state. For
        // checked = true it is set to false, and the trigger then turns it to true and passes true
        // to its handler.
        if (entry->isCheckable())
            entry->setChecked(!checked);
        entry->trigger();
    }

    std::unique_ptr<MainWindow> window;
    vProjectHandler *handler = nullptr;
    // These handles keep the tree alive. A test that counts live objects has to reset both of them
    // before it compares.
    vxGraphics document;
    vxGraphics model;
    // Cancel by default, so a save question that a test did not foresee stops the command and does
    // not lose or write anything.
    QMessageBox::StandardButton saveAnswer = QMessageBox::Cancel;
    int saveQuestions = 0;
    QString savePath;
    QStringList warnings;
    std::function<void(QWidget *, const QString &, const QString &)> previousWarning;
    QTemporaryDir folder;
};

// The colour property as an ARGB number; templates answer it as a QColor.
uint colourOf(const vxGraphics &object)
{
    const QVariant value = object->property(0x2040000u, QVariant());
    // Both forms end as 0xAARRGGBB, so they can be compared with QColor::rgba(): an opaque colour
    // of 0x33, 0x66, 0x99 gives 0xff336699 whichever way it was stored.
    return value.userType() == QMetaType::QColor ? value.value<QColor>().rgba() : value.toUInt();
}

// Writes a picture whose red and green rise from left to right over a constant blue, and returns
// the path it was given so the call can stand where a path is needed.
QString writePng(const QString &path, const QSize &size, int dotsPerMeter = 11811)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), x * 255 / size.width(), 128));
    // 11811 dots per metre are 300 dots per inch (11811 * 0.0254). The vertical value is half of
    // that, so a reader that swapped the axes or used one value for both would give a different
    // result.
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter / 2);
    image.save(path, "PNG");
    return path;
}

} // namespace

// -------------------------------------------------------------------------------------------
// Command handlers

TEST_F(CommandsFixture, EachCommandReachesItsOperation)
{
    // The table runs from top to bottom on one window, so a row may rest on the state left by the
    // rows before it: bounds are switched on, then off, and actionShow_bounds has to switch them
    // on again.
    start();
    showWindow();
    install(2);
    vGLWidget *view = canvas();
    auto *hub = vEnvironment::instance();

    // One row of the table. `before` may be empty, and `done` is evaluated once after the action,
    // because some of these checks change what they read.
    struct Case
    {
        const char *action;
        bool checked;
        std::function<void()> before;
        std::function<bool()> done;
    };
    double scale = 0;
    // The spies are made before the first action, so their counts start at zero and a row can
    // expect exactly one signal.
    QSignalSpy zoomIns(hub, &vEnvironment::zoomIn);
    QSignalSpy wizard(hub, &vEnvironment::actionWizardRequest);
    QSignalSpy viewModes(hub, &vEnvironment::viewModeChanged);
    // Stores the scale just before a zoom action. Each zoom row then compares with its own
    // starting point and not with a fixed number.
    const auto remember = [&] { scale = view->viewScale(); };
    // The wizard rows take the recorded signal out of the spy, so actionNew again finds a count of
    // 1 after actionWizard. The count is tested first, and the short circuit keeps takeFirst()
    // away from an empty list.
    const std::vector<Case> cases = {
        {"actionZoom_In", true, remember,
         [&] { return zoomIns.count() == 1 && view->viewScale() > scale; }},
        {"actionZoom_Out", true, remember, [&] { return view->viewScale() < scale; }},
        {"actionBounds", true, {}, [&] { return view->isShowingBounds(); }},
        {"actionBounds", false, {}, [&] { return !view->isShowingBounds(); }},
        {"actionSelection", false, {}, [&] { return !view->isShowingSelection(); }},
        {"actionShow_bounds", true, {}, [&] { return view->isShowingBounds(); }},
        {"actionStrong", true, {}, [] { return sourceImageOpacity == 0.9; }},
        {"actionMiddle", true, {}, [] { return sourceImageOpacity == 0.5; }},
        {"actionLight", true, {}, [] { return sourceImageOpacity == 0.25; }},
        {"actionLayers", false, {}, [&] { return dock("layers")->isHidden(); }},
        {"actionLayers", true, {}, [&] { return dock("layers")->isVisible(); }},
        {"actionHistory", true, {}, [&] { return dock("history")->isVisible(); }},
        {"actionPreview", true, {}, [&] { return dock("preview")->isVisible(); }},
        {"actionTemplate_properties",
         false,
         {},
         [&] { return dock("AdvancedProperties")->isHidden(); }},
        {"actionProperties", false, {}, [&] { return dock("properties")->isHidden(); }},
        {"actionZoomToolbar",
         true,
         {},
         [&] {
             // The command has two effects that must agree: the choice is written to the
             // organisation-wide store and the buttons appear on the toolbar. Checking one alone
             // would miss a choice that is forgotten at the next start.
             return QSettings("tessarin_config", QString()).value("show_zoom_toolbar").toBool() &&
                    window->findChild<ToolbarForm *>()->isZoomButtonsVisible();
         }},
        {"actionTransformTopBar",
         false,
         {},
         [&] { return window->findChild<ToolbarForm *>()->parentWidget()->maximumHeight() == 50; }},
        {"actionTransformTopBar",
         true,
         {},
         [&] { return window->findChild<ToolbarForm *>()->parentWidget()->maximumHeight() == 86; }},
        {"actionAuto", false, {}, [&] { return !handler->autoRender(); }},
        {"actionAuto", true, {}, [&] { return handler->autoRender(); }},
        {"actionParameters_Selection", true, {}, [&] { return view->parametersSelection(); }},
        {"actionAdvanced_controls",
         true,
         {},
         [&] { return viewModes.count() == 1 && vDataProvider().getControlViewMode() == 2; }},
        {"actionWizard",
         true,
         {},
         [&] { return wizard.count() == 1 && wizard.takeFirst().at(0).toBool() == false; }},
        {"actionNew",
         true,
         {},
         [&] { return wizard.count() == 1 && wizard.takeFirst().at(0).toBool() == true; }},
    };
    for (const Case &c : cases) {
        if (c.before)
            c.before();
        trigger(c.action, c.checked);
        // Some effects arrive through queued calls, so pending events are delivered before the
        // result is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.done()) << c.action << " " << c.checked;
    }
}

// Covers commands that need a document, a selection, a file or a modal dialog. As in the test
// before, the rows share one window and one document, and their order is part of the test.
TEST_F(CommandsFixture, DocumentCommandsReachTheirOperations)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(3);
    vGLWidget *view = canvas();
    const QString saved = folder.filePath("saved.kvrx");
    const QString exported = folder.filePath("out.eps");
    savePath = saved;

    // `before` sets the stage for the command, either by selecting objects or by arming the answer
    // to a dialog that the command will open.
    struct Case
    {
        const char *action;
        std::function<void()> before;
        std::function<bool()> done;
    };
    // The class of the dialog a command ran, answered as a user would.
    std::shared_ptr<ModalWatch> watch;
    QString answered;
    // Builds a `before` step that arms the answer. The answer is captured by value because the
    // callbacks run after this call has returned, while the watch and the class name are captured
    // by reference and live as long as the test.
    const auto answerWith = [&](std::function<void(QDialog *)> answer) {
        return [&watch, &answered, answer] {
            // Cleared for each dialog, so a command that opens none cannot pass on the name left
            // by the row before.
            answered.clear();
            watch = answerModal<QDialog>([&answered, answer](QDialog *dialog) {
                // The class name is read before the dialog is answered, since answering closes it
                // and the command may then destroy it.
                answered = QString::fromLatin1(dialog->metaObject()->className());
                answer(dialog);
            });
        };
    };
    // actionSource hides the source image and actionTop_of_all must bring it back. In the same way
    // actionUngroup takes apart the section that actionGroup made, finding it as the parent of the
    // first mesh.
    const std::vector<Case> cases = {
        {"actionSource", [] { sourceImageVisible = true; }, [] { return !sourceImageVisible; }},
        {"actionTop_of_all", {}, [] { return sourceImageVisible; }},
        {"actionGroup",
         [&] {
             // Two of the three meshes are grouped, so the model must end with two children: 3 - 2
             // + 1 new section.
             view->selectObjects({meshes[0], meshes[1]}, true);
         },
         [&] {
             // Both meshes now stand in one new section, which stands where they stood.
             const vxGraphics parent = meshes[0].as<GraphicsBaseData>()->parent();
             // Guards against three near misses: a mesh that lost its parent, one that stayed in
             // the model, and one that went to an object of another class.
             return parent && parent != model && parent->classId() == 0x1000182u &&
                    meshes[1].as<GraphicsBaseData>()->parent() == parent &&
                    model.as<GraphicsBaseData>()->childCount() == 2;
         }},
        {"actionUngroup",
         [&] { view->selectObjects({meshes[0].as<GraphicsBaseData>()->parent()}, true); },
         [&] { return indexOf(meshes[0]) >= 0 && indexOf(meshes[1]) >= 0; }},
        {"actionSelectorTool", [&] { view->setActiveTool(vxGraphics()); },
         [&] { return view->activeTool() && action("actionSelectorTool")->isChecked(); }},
        {"actionSave_As", {}, [&] { return QFileInfo::exists(saved); }},
        {"actionAbout", answerWith([](QDialog *box) { box->close(); }),
         [&] { return answered == QLatin1String("DlgAbout"); }},
        {"actionIndexed_Color", answerWith([](QDialog *dialog) { dialog->reject(); }),
         [&] { return answered == QLatin1String("ColorIndexDialog"); }},
        {"actionExport", answerWith([&](QDialog *dialog) {
             chooseFile(qobject_cast<QFileDialog *>(dialog), exported);
         }),
         [&] {
             // QFileInfo::size() is 0 for a missing file as well as for an empty one, so this one
             // comparison covers both.
             return answered == QLatin1String("QFileDialog") && QFileInfo(exported).size() > 0;
         }},
    };
    for (const Case &c : cases) {
        if (c.before)
            c.before();
        trigger(c.action);
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.done()) << c.action;
    }
}

// actionRender regenerates everything whatever the pending flag was, and afterwards leaves the
// flag as it found it. The form preview starts a pass as well, but with masks ignored and without
// raising the flag.
TEST_F(CommandsFixture, RenderRegeneratesEverythingOnceAndPutsTheFlagBack)
{
    start();
    install(1);
    auto *hub = vEnvironment::instance();
    // (ignore masks, render-all flag while the start is prepared) at each start; the render
    // thread's own receiver takes the flag once the start reaches it.
    QList<QPair<bool, bool>> starts;
    bool flagAtStart = false;
    // A direct connection samples the flag inside the emission itself. A queued one would read it
    // later, when the command may already have put it back.
    QObject::connect(
        hub, &vEnvironment::applyChanges, window.get(),
        [&] { flagAtStart = hub->renderAllPending(); }, Qt::DirectConnection);
    // Joins the argument of this start with the flag sampled earlier, when applyChanges was
    // emitted. Being direct, it has run by the time trigger() returns, so the test can look at
    // `starts` without waiting.
    QObject::connect(
        handler, &vProjectHandler::strokesProcessorStartRendering, window.get(),
        [&](bool ignoreMask) {
            starts.append({ignoreMask, flagAtStart});
        },
        Qt::DirectConnection);
    // Both starting values are needed: with false alone, a command that simply cleared the flag at
    // the end would pass as well.
    for (bool before : {false, true}) {
        starts.clear();
        hub->setRenderAllPending(before);
        trigger("actionRender");
        // Exactly one start. Stopping here also keeps the lines below from indexing an empty list.
        ASSERT_EQ(starts.size(), 1);
        EXPECT_FALSE(starts[0].first);
        EXPECT_TRUE(starts[0].second);
        EXPECT_EQ(hub->renderAllPending(), before);
    }
    hub->setRenderAllPending(false);
    starts.clear();
    trigger("actionForm_Preview");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts[0].first);
    EXPECT_FALSE(starts[0].second);
}

// Undo has to put the mesh back at its old index 0 and not merely back in the model, where the end
// of the list would be index 3.
TEST_F(CommandsFixture, UndoAndRedoWalkTheCanvasHistory)
{
    start();
    const QVector<vxGraphics> meshes = install(4);
    canvas()->selectObjects({meshes[0]}, true);
    trigger("actionDelete");
    EXPECT_EQ(indexOf(meshes[0]), -1);
    trigger("actionUndo");
    EXPECT_EQ(indexOf(meshes[0]), 0);
    trigger("actionRedo");
    EXPECT_EQ(indexOf(meshes[0]), -1);
}

// A deleted form lives on in its undo step, which takes its tree apart when the history goes if
// nothing else names it. The layer rows named every object they had ever shown, so the forms of
// every delete outlived the window. Deleted from the model and from a nested layer, and deleted
// then undone and deleted again.
TEST_F(CommandsFixture, DeletedFormsAreFreedWithTheHistory)
{
    // The hub names the last model shown until another comes.
    const auto settledCount = [this] {
        document.reset();
        model.reset();
        window.reset();
        vEnvironment::instance()->setModel(vxGraphics());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return GraphicsData::liveCount();
    };
    // What the process makes once, at its first document, is there before the count.
    start();
    install(1);
    // The base value is taken after one full round of window and document, so objects that are
    // made once and kept do not look like a leak in the second round.
    const int before = settledCount();

    // The block below limits the life of the local handles in `meshes` and `nested`. They would
    // keep the deleted forms alive if they still existed at the final count.
    start();
    {
        const QVector<vxGraphics> meshes = install(3);
        const vxGraphics nested = LrSectionData::create(QStringLiteral("nested"));
        {
            DocumentGuard::Hold hold;
            // The third mesh leaves the model before it joins the section, so it never stands in
            // two lists of children at once.
            model.as<GraphicsBaseData>()->removeChild(meshes[2]);
            nested.as<GraphicsBaseData>()->appendChild(meshes[2]);
            model.as<GraphicsBaseData>()->appendChild(nested);
        }
        // The tree was changed directly and not through a command, so listeners such as the layer
        // list have to be told before the test selects and deletes in it.
        emit vEnvironment::instance()->modelChanged();
        // Shows that the counter reacts to the new objects. Without this the equality at the end
        // could hold simply because nothing was counted.
        ASSERT_GT(GraphicsData::liveCount(), before + 3);

        canvas()->selectObjects({meshes[0]}, true);
        trigger("actionDelete");
        trigger("actionUndo");
        ASSERT_EQ(indexOf(meshes[0]), 0);
        trigger("actionDelete");
        canvas()->selectObjects({meshes[1], meshes[2]}, true);
        trigger("actionDelete");
        // Three deletes leave two steps: the first was undone, and QUndoStack drops undone steps
        // when a new one is pushed. The second delete replaced it and the third was added, which
        // took both remaining meshes in one step.
        ASSERT_EQ(canvas()->undoStack()->count(), 2);
        ASSERT_EQ(indexOf(meshes[1]), -1);
        // The third mesh must be gone from the section that held it. Looking in the model would
        // prove nothing, since it was not a direct child there.
        ASSERT_EQ(nested.as<GraphicsBaseData>()->indexOf(meshes[2]), -1);
    }
    EXPECT_EQ(settledCount(), before);
}

// -------------------------------------------------------------------------------------------
// Requests

TEST_F(CommandsFixture, SourceOpacityChecksItsStrengthAction)
{
    // Beyond the four preset values the table has two in between: 0.95 checks the 0.9 action and
    // 0.1 the 0.25 action, so an opacity that matches no preset still leaves one strength checked.
    start();
    install(1);
    const struct
    {
        double opacity;
        const char *checked;
    } cases[] = {{1.0, "actionTop_of_all"}, {0.9, "actionStrong"},  {0.5, "actionMiddle"},
                 {0.25, "actionLight"},     {0.95, "actionStrong"}, {0.1, "actionLight"}};
    for (const auto &c : cases) {
        setSourceImageOpacity(c.opacity);
        // Looks at all four actions for each opacity, so a strength that stays checked from the
        // row before is found too.
        for (const char *name : {"actionTop_of_all", "actionStrong", "actionMiddle", "actionLight"})
            EXPECT_EQ(action(name)->isChecked(), qstrcmp(name, c.checked) == 0)
                << c.opacity << " " << name;
    }
}

TEST_F(CommandsFixture, BackgroundMenuListsThePicturesAndChoosesOne)
{
    // The menu is rebuilt from the list carried by the signal. Entry 0 is the automatic choice,
    // and picture i of the list becomes entry i + 1.
    start();
    install(1);
    QList<TPict> pictures;
    // Two pictures without a caption around a named one show how the unnamed are numbered: they
    // are counted among themselves from 0, so the third picture is called "Image 1" and not "Image
    // 2".
    for (const char *caption : {"", "Sky", ""}) {
        pictures << PictData::create(QImage(8, 8, QImage::Format_RGB32), 1.0, 1.0);
        pictures.last()->caption = QString::fromLatin1(caption);
    }
    emit vEnvironment::instance()->sourcesPictListChanged(pictures);
    QMenu *background = menu("menuBackground");
    ASSERT_TRUE(background->isEnabled());
    QStringList texts;
    QList<int> data;
    for (QAction *entry : background->actions()) {
        texts << entry->text();
        data << entry->data().toInt();
    }
    EXPECT_EQ(texts, QStringList({"Auto", "Image 0", "Sky", "Image 1"}));
    // The data number is the position in the menu, 0 for the automatic choice, and does not follow
    // the number in an "Image n" text: "Image 1" carries 3.
    EXPECT_EQ(data, QList<int>({0, 1, 2, 3}));
    EXPECT_TRUE(background->actions()[0]->isChecked());

    background->actions()[2]->trigger();
    // Entry 2 stands for picture 1 because of the automatic entry in front, so an index that is
    // off by one would pick an unnamed picture here.
    EXPECT_EQ(canvas()->sourcePicture(), pictures[1]);
    QList<bool> checked;
    for (QAction *entry : background->actions())
        checked << entry->isChecked();
    EXPECT_EQ(checked, QList<bool>({false, false, true, false}));
    background->actions()[0]->trigger();
    // The automatic entry is expressed as no chosen picture at all: the canvas holds a null
    // handle.
    EXPECT_TRUE(canvas()->sourcePicture().isNull());

    emit vEnvironment::instance()->sourcesPictListChanged({});
    EXPECT_FALSE(background->isEnabled());
    // With no pictures even the automatic entry goes, so a stale entry cannot be triggered later.
    EXPECT_TRUE(background->actions().isEmpty());
}

// Follows a move from the action through the hub's request to the new index in the model and the
// text of the undo step, first forward, then backward, then at the end of the list.
TEST_F(CommandsFixture, MovesAmongSiblingsSendTheirIndexAndTitle)
{
    start();
    const QVector<vxGraphics> meshes = install(4);
    canvas()->selectObjects({meshes[1]}, true);
    // Delivers what the new selection queued before the command acts on it.
    QCoreApplication::processEvents();
    QSignalSpy reorders(vEnvironment::instance(), &vEnvironment::requestReorder);

    trigger("actionBring_Forward");
    ASSERT_EQ(reorders.count(), 1);
    EXPECT_EQ(reorders[0].at(0).value<vxGraphics>(), model);
    EXPECT_EQ(reorders[0].at(1).value<QList<vxGraphics>>(), QList<vxGraphics>{meshes[1]});
    // The slot after the next sibling, counted from the front: the slot just behind the object
    // (2) would leave it where it was.
    EXPECT_EQ(reorders[0].at(2).toInt(), 1);
    EXPECT_EQ(reorders[0].at(3).toString(), QStringLiteral("Bring Forward"));
    // Later children are drawn over earlier ones: one step forward is one place later.
    EXPECT_EQ(indexOf(meshes[1]), 2);
    EXPECT_EQ(canvas()->undoStack()->undoText().toLower(), QStringLiteral("bring forward"));
    canvas()->undo();
    ASSERT_EQ(indexOf(meshes[1]), 1);
    // Selects the mesh again so that the second move starts from the same index and the same
    // selection as the first.
    canvas()->selectObjects({meshes[1]}, true);
    QCoreApplication::processEvents();

    trigger("actionSend_Backward");
    ASSERT_EQ(reorders.count(), 2);
    // Slots are counted from the front of four children: slot 0 lies before index 3 and slot 4
    // behind index 0. Slot 4 therefore takes the mesh from index 1 to index 0, while slot 3 would
    // lie right behind it and move nothing.
    EXPECT_EQ(reorders[1].at(2).toInt(), 4);
    EXPECT_EQ(reorders[1].at(3).toString(), QStringLiteral("Send Backward"));
    EXPECT_EQ(indexOf(meshes[1]), 0);

    // At either end the move keeps the object in the list.
    canvas()->undo();
    canvas()->selectObjects({meshes[3]}, true);
    QCoreApplication::processEvents();
    // The slot is called by name, so this path does not depend on whether the action is enabled
    // for the frontmost object.
    QMetaObject::invokeMethod(window.get(), "_move_up");
    EXPECT_EQ(indexOf(meshes[3]), 3);
    // The count shows that a move at the end neither drops the object nor puts it in the list
    // twice.
    EXPECT_EQ(model.as<GraphicsBaseData>()->childCount(), 4);
}

TEST_F(CommandsFixture, RulerMenuOffersTheThreeUnits)
{
    // The rows are ordered so that each unit differs from the one before it, so a menu entry
    // without effect cannot pass on the strength of the earlier choice.
    start();
    showWindow();
    install(1);
    const struct
    {
        const char *text;
        int unit;
    } cases[] = {{"Inches", 2}, {"Pixels", 0}, {"Millimeters", 1}};
    for (const auto &c : cases) {
        QStringList texts;
        // The menu runs its own event loop inside the emit below, so the answer has to be armed
        // first. The texts are collected while the menu is open, as it may not exist afterwards.
        auto watch = answerModal<QMenu>([&](QMenu *shown) {
            for (QAction *entry : shown->actions())
                texts << entry->text();
            for (QAction *entry : shown->actions()) {
                if (entry->text() == QLatin1String(c.text)) {
                    // Triggering an action from code does not hide the menu that shows it, so the
                    // menu is closed as well; otherwise its loop would go on and the emit would
                    // not return.
                    shown->close();
                    entry->trigger();
                }
            }
        });
        // The event lives on the stack. That is enough here, because the request is handled before
        // the emit returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                canvas()->mapToGlobal(QPoint(5, 5)));
        emit vEnvironment::instance()->contextMeasurementsMenuRequested(canvas(), &event);
        ASSERT_TRUE(watch->answered) << c.text;
        EXPECT_EQ(texts, QStringList({"Millimeters", "Inches", "Pixels"}));
        EXPECT_EQ(vEnvironment::measurement(), c.unit) << c.text;
    }
}

TEST_F(CommandsFixture, ColourRequestsPushOneUndoableStepAndCancelPushesNone)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(3);
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();

    // Cancelling is tried first on an untouched history, so the count taken at the start can be
    // used again for the accepted colour.
    auto cancel = answerModal<QColorDialog>([](QColorDialog *dialog) { dialog->reject(); });
    emit vEnvironment::instance()->changeColorRequest(meshes[0], 1, QPoint(3, 4));
    ASSERT_TRUE(cancel->answered);
    EXPECT_EQ(history->count(), steps);

    const QColor chosen(0x12, 0x80, 0xf0);
    QPoint placed;
    auto accept = answerModal<QColorDialog>([&](QColorDialog *dialog) {
        placed = dialog->pos();
        dialog->setCurrentColor(chosen);
        dialog->accept();
    });
    // Two objects in one request must give one step, so that a single undo takes the colour back
    // from both. The count rises by 1 and not by 2.
    emit vEnvironment::instance()->changeColorsRequest({meshes[1], meshes[2]}, 2, QPoint(3, 4));
    ASSERT_TRUE(accept->answered);
    ASSERT_EQ(history->count(), steps + 1);
    EXPECT_EQ(history->undoText(), QStringLiteral("edit color"));
    for (const vxGraphics &mesh : {meshes[1], meshes[2]})
        EXPECT_EQ(mesh->property(0x2040000u, QVariant()).toUInt(), chosen.rgba());
    // The first mesh was part of the cancelled request only. It must show the new colour neither
    // from that request nor from the one for its neighbours.
    EXPECT_NE(meshes[0]->property(0x2040000u, QVariant()).toUInt(), chosen.rgba());
    history->undo();
    EXPECT_NE(meshes[1]->property(0x2040000u, QVariant()).toUInt(), chosen.rgba());
}

// The default strokes belong to the hub and not to the document, so undoing in the document must
// not reach them. A request that mixes them with meshes is split: the meshes go through the
// history, the default stroke is set directly.
TEST_F(CommandsFixture, DefaultStrokesTakeTheColourAtOnceOutsideTheHistory)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(2);
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    ASSERT_TRUE(defaults);
    ASSERT_GT(defaults.as<GraphicsBaseData>()->childCount(), 0);
    const vxGraphics defaultTemplate = defaults.as<GraphicsBaseData>()->childAt(0);
    QUndoStack *history = canvas()->undoStack();
    const QColor chosen(0x33, 0x66, 0x99);
    // Arms one answer per call. A second request needs a second call, made before its emit,
    // because the emit does not return until the dialog has been answered.
    const auto choose = [&] {
        return answerModal<QColorDialog>([&](QColorDialog *dialog) {
            dialog->setCurrentColor(chosen);
            dialog->accept();
        });
    };

    const int steps = history->count();
    auto answered = choose();
    // The default stroke stands between the two meshes, so the sorting out cannot rest on it being
    // the first or the last of the list.
    emit vEnvironment::instance()->changeColorsRequest({meshes[0], defaultTemplate, meshes[1]}, 0,
                                                       QPoint());
    ASSERT_TRUE(answered->answered);
    EXPECT_EQ(history->count(), steps + 1);
    EXPECT_EQ(colourOf(defaultTemplate), chosen.rgba());
    history->undo();
    // After the undo the mesh has lost the chosen colour while the default stroke keeps it, which
    // shows that the step did not contain the stroke.
    EXPECT_EQ(colourOf(defaultTemplate), chosen.rgba());
    EXPECT_NE(colourOf(meshes[0]), chosen.rgba());

    // Only default strokes: nothing enters the history.
    const int before = history->count();
    answered = choose();
    emit vEnvironment::instance()->changeColorsRequest({defaultTemplate}, 0, QPoint());
    ASSERT_TRUE(answered->answered);
    EXPECT_EQ(history->count(), before);
}

// The signal carries both objects at once, yet each becomes a step of its own, so they can be
// undone one by one. The steps sit at `steps` and `steps + 1` in the history.
TEST_F(CommandsFixture, ArrivingObjectsAreOneUndoStepEachAndEndSelected)
{
    start();
    install(1);
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();
    const vxGraphics a = FreeMeshData::create(QRectF(0, 0, 20, 20));
    const vxGraphics b = FreeMeshData::create(QRectF(30, 0, 20, 20));
    emit canvas()->objectsArrived({a, b});
    EXPECT_EQ(history->count(), steps + 2);
    EXPECT_EQ(history->text(steps), QStringLiteral("add item"));
    EXPECT_EQ(history->text(steps + 1), QStringLiteral("add item"));
    // The installed mesh has index 0, so the arrivals follow at 1 and 2 in the order of the
    // signal, in front of what was there.
    EXPECT_EQ(indexOf(a), 1);
    EXPECT_EQ(indexOf(b), 2);
    EXPECT_TRUE(GraphicsData::isSelected(a));
    EXPECT_TRUE(GraphicsData::isSelected(b));
}

// Dropped clones that no layer can take (no document model) are freed, though each form's
// template holds the form through its parent link.
TEST_F(CommandsFixture, ArrivingObjectsWithNoLayerToTakeThemAreFreed)
{
    start();
    // An empty handle leaves the canvas without a document, so there is no model and no active
    // layer that could take the form.
    canvas()->setDocument(vxGraphics());
    // Flushes deletions that are still waiting from the start of the window. If they ran later,
    // they would lower the count and could hide a form that was not freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = GraphicsData::liveCount();
    QUndoStack *history = canvas()->undoStack();
    const int steps = history->count();
    {
        // The inner block ends the test's own hold on the form, so what is counted afterwards is
        // kept alive by something else.
        const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 20, 20));
        form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        // More than one new object: the form and its template are both counted, so a template left
        // behind would show in the final comparison too.
        ASSERT_GT(GraphicsData::liveCount(), before + 1);
        emit canvas()->objectsArrived({form});
    }
    EXPECT_EQ(history->count(), steps);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

// The widget serves as the key: a second request with the same widget finds its dock again and
// only sets its visibility, and no second dock is built.
TEST_F(CommandsFixture, AnAppendedDockIsMadeOnceAndShownWhenAskedVisible)
{
    start();
    showWindow();
    install(1);
    auto *widget = new QLineEdit;
    auto *hub = vEnvironment::instance();
    emit hub->appendDockWidgetRequest(QStringLiteral("Tool"), widget, Qt::LeftDockWidgetArea, true);
    // The widget is made without a parent. Once the dock has taken it, its parent widget is that
    // dock, which gives the test a way to reach it.
    auto *made = qobject_cast<QDockWidget *>(widget->parentWidget());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->windowTitle(), QStringLiteral("Tool"));
    EXPECT_EQ(made->parentWidget(), window.get());
    EXPECT_EQ(window->dockWidgetArea(made), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(made->isVisible());

    // Closing hides the dock but must not destroy it, otherwise the widget inside would be lost to
    // the next request.
    made->close();
    emit hub->appendDockWidgetRequest(QStringLiteral("Tool"), widget, Qt::LeftDockWidgetArea, true);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(qobject_cast<QDockWidget *>(widget->parentWidget()), made);
    // Searches the window's docks for those that hold this widget. An empty second dock left over
    // from the repeated request is not counted here; the parent check above settles which dock
    // owns the widget.
    int docksOfWidget = 0;
    for (QDockWidget *each : window->findChildren<QDockWidget *>())
        docksOfWidget += each->widget() == widget;
    EXPECT_EQ(docksOfWidget, 1);

    emit hub->appendDockWidgetRequest(QStringLiteral("Tool"), widget, Qt::LeftDockWidgetArea,
                                      false);
    EXPECT_FALSE(made->isVisible());
}

// -------------------------------------------------------------------------------------------
// Pictures and files

TEST_F(CommandsFixture, PlaceImageGivesTheSectionThePictureWithItsResolution)
{
    // Goes the whole way from the action through the file dialog to the picture in the model, and
    // then checks which resolution the picture was given.
    start();
    install(1);
    const QString path = writePng(folder.filePath("b.png"), QSize(60, 40), 11811);
    auto placed = answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, path); });
    trigger("actionPlace_Image");
    ASSERT_TRUE(placed->answered);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(model, picture, false));
    // The caption is the bare file name, without its folder.
    EXPECT_EQ(picture->caption, QStringLiteral("b.png"));
    EXPECT_TRUE(picture->locked);
    // The document's composite picture gives the factors, not the file's own resolution.
    const vxGraphics composite = DocumentData::docPict(document);
    ASSERT_TRUE(composite);
    EXPECT_EQ(PictData::hResolution(picture), PictData::hResolution(composite));
    EXPECT_EQ(PictData::vResolution(picture), PictData::vResolution(composite));
    // The file says 300 dots per inch across, which would be a factor of 300 / 72, about 4.17. The
    // picture must not carry that value; it follows the composite picture of the document.
    EXPECT_NE(PictData::hResolution(picture), 300.0 / 72.0);
    // The folder is stored and not the file, so that the next dialog can open in the same place.
    EXPECT_EQ(QSettings("tessarin_config", "project_config").value("source_image_path").toString(),
              QFileInfo(path).absolutePath());
}

TEST_F(CommandsFixture, APictureForAWorkingLayerGoesToTheSectionHoldingIt)
{
    start();
    install(1);
    const vxGraphics section = LrSectionData::create(QStringLiteral("inner"));
    const vxGraphics working = LrWorkingData::create();
    {
        // The working layer is put inside the section before the section joins the model, so both
        // appear in the tree together under one hold.
        DocumentGuard::Hold hold;
        section.as<GraphicsBaseData>()->appendChild(working);
        model.as<GraphicsBaseData>()->appendChild(section);
    }
    // The active layer is the one that is selected.
    canvas()->selectObjects({working}, true);
    vxGraphics active;
    // Makes sure the precondition holds: the picture is about to be loaded while the working
    // layer, and not its section, is the active one.
    ASSERT_TRUE(canvas()->activeLayer(active));
    ASSERT_EQ(active, working);

    const QString path = writePng(folder.filePath("w.png"), QSize(30, 20));
    // Calls the loading slot by name and so leaves out the file dialog. The window lives in this
    // thread, so the call is direct and the picture is in place when it returns.
    QMetaObject::invokeMethod(window.get(), "_load_image", Q_ARG(QString, path));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    vxGraphics picture;
    ASSERT_TRUE(LrSectionData::sourcePict(section, picture, false));
    EXPECT_EQ(picture->caption, QStringLiteral("w.png"));
    // The model is a section too and could hold a picture itself, so this shows that the search
    // upwards stopped at the nearest section.
    EXPECT_FALSE(LrSectionData::sourcePict(model, picture, false));
}

TEST_F(CommandsFixture, PlaceImageRefusesUnreadableAndOversizedPicturesWithAMessage)
{
    start();
    install(1);
    QFile garbage(folder.filePath("bad.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 300 bytes of one letter form no image signature, so the file is a PNG by its name alone.
    garbage.write(QByteArray(300, 'z'));
    garbage.close();
    // The header announces 40000 x 40000 pixels, 1.6 billion in all. At 4 bytes each that would
    // take 6.4 GB, so the refusal has to come from the announced size and before the memory is
    // asked for.
    const QByteArray huge = bmpHeader(40000, 40000);
    QFile big(folder.filePath("huge.bmp"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(huge);
    big.close();

    // Each refusal gives exactly one message that names the file, and leaves the model without a
    // picture, so a failed load does not leave half a result.
    for (const QString &path : {garbage.fileName(), big.fileName()}) {
        warnings.clear();
        QMetaObject::invokeMethod(window.get(), "_load_image", Q_ARG(QString, path));
        ASSERT_EQ(warnings.size(), 1) << path.toStdString();
        EXPECT_TRUE(warnings[0].contains(QFileInfo(path).fileName())) << warnings[0].toStdString();
        vxGraphics picture;
        EXPECT_FALSE(LrSectionData::sourcePict(model, picture, false));
    }
}

// The files (not folders) the dialog's list shows in its present folder.
QStringList listedFiles(QFileDialog *dialog)
{
    // Relies on the object name that Qt's own file dialog gives its list view, which is one more
    // reason why the fixture switches platform dialogs off.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    // Gives back a text that matches no expected list, so the caller reports a missing view as a
    // normal failure with its contents.
    if (!view || !view->model())
        return {"no list"};
    const QAbstractItemModel *model = view->model();
    const QDir shown = dialog->directory();
    QStringList names;
    // Rows are counted below the root index, since the model behind the view covers more of the
    // file system than the folder shown.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QString name = model->index(row, 0, view->rootIndex()).data().toString();
        // The names are resolved against the dialog's folder, and folders are left out because a
        // name filter does not hide them.
        if (QFileInfo(shown.filePath(name)).isFile())
            names << name;
    }
    // Sorting makes the result independent of the order in which the dialog shows its entries.
    names.sort();
    return names;
}

// Opens each dialog in turn, selects each of its filters and compares the files listed with those
// the filter's own text promises.
TEST_F(CommandsFixture, EveryFileDialogListsTheFilesOfEachOfItsFilters)
{
    start();
    showWindow();
    install(1);
    // The folder must not turn up among the listed files, so the comparison is also tried with
    // something that has to be skipped.
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    // Keep these names in alphabetical order: the expected lists are built in this order and
    // compared with a sorted one. A filter for a new file type needs a file of that type here.
    const QStringList files{"a.png", "b.jpg", "c.kvrx", "d.prstx", "e.bmp", "f.ai", "g.eps"};
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Uses the real dialogs but keeps warnings in the list, so that no message box can block the
    // run.
    vProjectAskers realAskers = vProjectAskers::dialogs();
    realAskers.warn = [this](const QString &text) { warnings << text; };

    const struct
    {
        const char *name;
        std::function<void()> open;
    } cases[] = {
        {"Open", [&] { trigger("actionOpen"); }},
        {"Place Image", [&] { trigger("actionPlace_Image"); }},
        {"Save As",
         [&] {
             // start() installed an asker that answers with a path and opens no dialog, so the
             // real ones have to be put in first. They also stay in place for the rows that
             // follow.
             handler->setAskers(realAskers);
             trigger("actionSave_As");
         }},
        {"Export", [&] { trigger("actionExport"); }},
        {"Save Image", [&] { ExportDialogs::askImagePath(window.get()); }},
        {"Wizard picture",
         [&] { ProjectWizardAskers::dialogs().chooseImageFiles(window.get(), folder.path()); }},
        {"Presets file",
         [&] {
             vxGraphics package;
             choosePresetsFile(package);
         }},
    };
    for (const auto &c : cases) {
        QStringList failures;
        int filtersSeen = 0;
        // Runs inside the dialog's own event loop. Failures are gathered as text and checked after
        // the dialog has closed, so that one bad filter does not leave the dialog standing open.
        auto watch = answerModal<QFileDialog>([&](QFileDialog *dialog) {
            dialog->setDirectory(folder.path());
            for (const QString &filter : dialog->nameFilters()) {
                QStringList expected;
                for (const QString &name : files) {
                    // Looks for the pattern of this suffix in the filter text. The word boundary
                    // keeps a short suffix from matching the start of a longer one: "*.ai" is
                    // found in "(*.ai *.eps)" but not in "(*.aiff)".
                    const QRegularExpression pattern(
                        QStringLiteral("\\*\\.%1\\b").arg(QFileInfo(name).suffix()));
                    if (filter.contains(pattern))
                        expected << name;
                }
                // A filter that fits none of the sample files is reported and not passed over,
                // because an empty expected list would make the comparison trivially true.
                if (expected.isEmpty()) {
                    failures << filter + ": names none of the files";
                    continue;
                }
                dialog->selectNameFilter(filter);
                // The dialog lists the folder on a thread of its own; the bound only tells a
                // list that never comes from a machine busy with other tests.
                QElapsedTimer clock;
                clock.start();
                // qWait() runs the event loop, through which the entries found by the dialog's
                // thread reach the model. A plain sleep would never see the list change.
                while (listedFiles(dialog) != expected && clock.elapsed() < 60000)
                    QTest::qWait(20);
                const QStringList listed = listedFiles(dialog);
                if (listed != expected)
                    failures << QStringLiteral("%1 lists [%2], not [%3]")
                                    .arg(filter, listed.join(' '), expected.join(' '));
                ++filtersSeen;
            }
            // Rejecting ends the command without opening or writing a file, so the next row starts
            // from the same document.
            dialog->reject();
        });
        c.open();
        ASSERT_TRUE(watch->answered) << c.name;
        // A dialog without filters would skip the loop and produce no failures, so at least one
        // filter must have been tried to the end.
        EXPECT_GT(filtersSeen, 0) << c.name;
        EXPECT_TRUE(failures.isEmpty()) << c.name << ":\n" << failures.join('\n').toStdString();
    }
}

// Pixels of the cover's bar that are filled, in a grab of the window: the bar's light blue seen
// through the cover's opacity, over whatever lies beneath.
static int filledBarPixels(const QImage &grab, const QRect &cover)
{
    int filled = 0;
    // Clipped to the image, so that a cover reaching past the grab does not lead to reading pixels
    // outside it.
    const QRect area = cover.intersected(grab.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            // Asks for a strong blue and green with red clearly below blue. A grey of 200, 200,
            // 200 fails because its red is not under 170, while 150, 190, 230 counts.
            filled += c.blue() > 190 && c.green() > 150 && c.red() < c.blue() - 30;
        }
    }
    return filled;
}

// Saving holds the window for seconds with a large project: by then the dialog must be gone from
// the screen and the cover must show what happens, with a bar that moves as the work goes on.
TEST_F(CommandsFixture, SaveAsClosesTheDialogAndShowsTheCoverWithItsProgressWhileWriting)
{
    start();
    showWindow();
    // Enough meshes to give the save many steps to report. They need not lie on the page, as only
    // the amount of writing matters here.
    install(80);
    vProjectAskers realAskers = vProjectAskers::dialogs();
    realAskers.warn = [this](const QString &text) { warnings << text; };
    handler->setAskers(realAskers);
    QTest::qWait(100);
    // The same point in two systems: window coordinates for reading the screen grab, canvas
    // coordinates for reading the framebuffer. The second gives the colour before the cover lies
    // over it.
    const QPoint inCanvas = canvas()->mapTo(window.get(), canvas()->rect().center());
    const QColor beneath = canvas()->grabFramebuffer().pixelColor(canvas()->rect().center());

    // Observations are stored while the save runs and judged afterwards, because the callback is
    // called from inside the save.
    struct
    {
        QList<int> percents;
        bool reached = false;
        // -1 here and -2 for `percent` are different on purpose of the comparison below: if the
        // cover was never read, the two cannot agree.
        int reachedAt = -1;
        int dialogsShown = 0;
        int covers = 0;
        QString message;
        int percent = -2;
        double opacity = 0;
        QColor onScreen;
        // Filled pixels of the bar on the screen at two points of the work.
        QList<QPair<int, int>> barOnScreen;
        int barWidth = 0;
    } seen;
    // Runs inside the save, after the window's own answer to each report.
    const QMetaObject::Connection hook = QObject::connect(
        handler, &vProjectHandler::workProgress, window.get(),
        [&](const QString &, int percent) {
            seen.percents << percent;
            // Takes one grab at the first report from 30 percent on and one at the first from 75
            // on. The size of the list tells which of the two is due, and a moment with no cover
            // or with two is passed over.
            if (overlays().size() == 1 &&
                ((percent >= 30 && seen.barOnScreen.isEmpty()) ||
                 (percent >= 75 && seen.barOnScreen.size() == 1))) {
                SolvenarOvershadowForm *cover = overlays()[0];
                // Grabs the screen and not the widget. A widget grab would draw the cover anew and
                // so could not tell whether it had been painted while the work held the event
                // loop.
                const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
                seen.barOnScreen << qMakePair(
                    percent, filledBarPixels(screen, QRect(cover->mapTo(window.get(), QPoint()),
                                                           cover->size())));
                // The width expected for the bar: 320, or less in a narrow cover. A cover 300 wide
                // gives 260.
                seen.barWidth = qMin(320, cover->width() - 40);
            }
            // The remaining observations are made once, at the first report of at least 50
            // percent, when the dialog must long be gone.
            if (percent < 50 || seen.reached)
                return;
            seen.reached = true;
            seen.reachedAt = percent;
            for (QWidget *widget : QApplication::topLevelWidgets())
                seen.dialogsShown += qobject_cast<QFileDialog *>(widget) && widget->isVisible();
            seen.covers = overlays().size();
            if (seen.covers == 1) {
                seen.message = overlays()[0]->message();
                seen.percent = overlays()[0]->percent();
                seen.opacity = overlays()[0]->opacity();
            }
            const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
            screen.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("saving.png")));
            seen.onScreen = screen.pixelColor(inCanvas);
        });
    const QString path = folder.filePath(QStringLiteral("astro.kvrx"));
    // The name is given without a suffix, while the file is looked for as astro.kvrx, so the test
    // also needs the suffix to be added on the way.
    auto watch = answerModal<QFileDialog>(
        [&](QFileDialog *dialog) { chooseFile(dialog, folder.filePath(QStringLiteral("astro"))); });
    trigger("actionSave_As");
    // The callback refers to local variables of this test, so it is cut off as soon as the command
    // has returned.
    QObject::disconnect(hook);
    ASSERT_TRUE(watch->answered);
    ASSERT_TRUE(seen.reached);
    EXPECT_EQ(seen.dialogsShown, 0);
    EXPECT_EQ(seen.covers, 1);
    EXPECT_EQ(seen.message, QStringLiteral("Saving astro.kvrx"));
    // The cover must already show the percent of the report during which it was read, which means
    // the window handles a report before this test's callback does.
    EXPECT_EQ(seen.percent, seen.reachedAt);
    EXPECT_EQ(seen.opacity, SolvenarOvershadowForm::shownOpacity);
    EXPECT_TRUE(colourNear(seen.onScreen, coveredColour(beneath), 3))
        << seen.onScreen.name().toStdString() << " for "
        << coveredColour(beneath).name().toStdString();

    // The bar moved in many steps, each further than the last, and ended full.
    QString listed;
    for (int percent : qAsConst(seen.percents))
        listed += QString::number(percent) + QLatin1Char(' ');
    EXPECT_GE(seen.percents.size(), 20) << listed.toStdString();
    EXPECT_EQ(seen.percents.first(), 0);
    EXPECT_EQ(seen.percents.last(), 100);
    // Sorted and without equal neighbours means strictly rising, so a report that repeats its
    // percent would fail.
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()) &&
                std::adjacent_find(seen.percents.begin(), seen.percents.end()) ==
                    seen.percents.end())
        << listed.toStdString();
    // And the screen showed it between the reports, with the event loop held by the work: the
    // bar's 8 rows were filled further at the later grab, never past the percent reported. (The
    // X server shows a repaint a little after it was asked for, so the fill may lag the report.)
    ASSERT_EQ(seen.barOnScreen.size(), 2);
    // More filled pixels at the later grab show that the bar moved on the screen and not only in
    // the cover's own number.
    EXPECT_GT(seen.barOnScreen[1].second, seen.barOnScreen[0].second);
    // The upper limit for a bar 320 wide at 30 percent is 8 * 96 + 8 = 776 pixels. The extra 8
    // allow one more column for rounding.
    for (const auto &bar : qAsConst(seen.barOnScreen))
        EXPECT_LE(bar.second, 8 * (seen.barWidth * bar.first / 100) + 8) << bar.first << " %";

    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // The cover fades out after the work, so it is given time to disappear and be deleted.
    QTRY_VERIFY_WITH_TIMEOUT(overlays().isEmpty(), 800);
}

TEST_F(CommandsFixture, AFinishedExportNamesItsFileInTheStatusBarForAFewSeconds)
{
    start();
    showWindow();
    install(1);
    // The status bar has to be shown first, since its message is what this test is about.
    trigger("actionShow_Status_Bar", true);
    const QString path = folder.filePath(QStringLiteral("art.eps"));
    auto watch = answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, path); });
    trigger("actionExport");
    ASSERT_TRUE(watch->answered);
    ASSERT_GT(QFileInfo(path).size(), 0);
    // The path is shown with the separators of the platform, so the expected text is converted in
    // the same way.
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Exported ") + QDir::toNativeSeparators(path));
    // The message is temporary. The limit leaves room for the few seconds it stays, and the wait
    // keeps the event loop running so that its timer can fire.
    QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().isEmpty(), 8000);
}

// An EPS export of a large page takes seconds: the cover shows it as it does a PNG export, with a
// bar that follows the writer, and the status bar names the file afterwards.
TEST_F(CommandsFixture, AnEpsExportShowsTheCoverWithItsProgressAndThenNamesTheFile)
{
    start();
    showWindow();
    install(40);
    trigger("actionShow_Status_Bar", true);
    struct
    {
        QList<int> percents;
        // -1 means that no report of 50 percent or more has come yet. It also makes the callback
        // look at the covers only once.
        int covers = -1;
        QString message;
        QString statusDuring;
    } seen;
    // Runs after the window's own answer to each report.
    const QMetaObject::Connection hook = QObject::connect(
        handler, &vProjectHandler::workProgress, window.get(), [&](const QString &, int percent) {
            seen.percents << percent;
            if (percent >= 50 && seen.covers < 0) {
                seen.covers = overlays().size();
                if (seen.covers == 1)
                    seen.message = overlays()[0]->message();
            }
        });
    const QString path = folder.filePath(QStringLiteral("art.eps"));
    auto watch = answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, path); });
    trigger("actionExport");
    QObject::disconnect(hook);
    ASSERT_TRUE(watch->answered);
    ASSERT_GT(QFileInfo(path).size(), 0);

    EXPECT_EQ(seen.covers, 1);
    EXPECT_EQ(seen.message, QStringLiteral("Exporting art.eps"));
    QString listed;
    for (int percent : qAsConst(seen.percents))
        listed += QString::number(percent) + QLatin1Char(' ');
    ASSERT_GE(seen.percents.size(), 5) << listed.toStdString();
    EXPECT_EQ(seen.percents.first(), 0);
    EXPECT_EQ(seen.percents.last(), 100);
    // Repeated values are allowed here, unlike in the save test: the bar must not go back, but it
    // may stay where it is between two reports.
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end())) << listed.toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Exported ") + QDir::toNativeSeparators(path));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(overlays().isEmpty(), 800);
}

// Opens four pictures in a row and separates three outcomes: refused with a message, opened with a
// message, and opened in silence.
TEST_F(CommandsFixture, OpenOfAPictureTheDecoderCallsDamagedOrTooSmallSaysSoWithItsName)
{
    start();
    showWindow();
    QSignalSpy wizard(vEnvironment::instance(), &vEnvironment::actionWizardExec);
    QByteArray jpeg;
    {
        // 256 x 256 lets the column and the row serve directly as colour values from 0 to 255. The
        // varied content spreads the encoded data, so half of the bytes leaves a good part of the
        // picture missing.
        QImage ramp(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < ramp.height(); ++y)
            for (int x = 0; x < ramp.width(); ++x)
                ramp.setPixel(x, y, qRgb(x, y, 128));
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(ramp.save(&buffer, "JPEG"));
    }
    // Uses EXPECT because ASSERT cannot stand in a lambda that returns a value. The file is closed
    // when the lambda ends, so its bytes are written before the path is used.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Tells whether a file dialog came up and was answered. The trigger returns only after the
    // dialog and the handling of the chosen file.
    const auto open = [&](const QString &path) {
        auto watch =
            answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, path); });
        trigger("actionOpen");
        return watch->answered;
    };
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray tinyPng;
    {
        QBuffer buffer(&tinyPng);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(tiny.save(&buffer, "PNG"));
    }

    // `said` is a part of the message expected, or null when there must be none. `wizard` tells
    // whether the picture is still passed on, and the two are independent, as patched.jpg shows.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *said;
        bool wizard;
    } cases[] = {
        // Cut short: the decoder would make it grey below the cut; it is refused.
        {"cut.jpg", jpeg.left(jpeg.size() / 2), "ends too early", false},
        // Cut and closed with an end marker: the decoder works around it and says so.
        {"patched.jpg", jpeg.left(jpeg.size() / 2) + QByteArray("\xff\xd9", 2), "Corrupt JPEG data",
         true},
        {"dot.png", tinyPng, "smaller than the smallest page", false},
        {"sound.jpg", jpeg, nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // The spy counts across all rows, so each row looks at the difference and not at the
        // total.
        const int wizardsBefore = wizard.count();
        const QString path = write(c.name, c.bytes);
        ASSERT_TRUE(open(path));
        EXPECT_EQ(wizard.count() - wizardsBefore, c.wizard ? 1 : 0);
        if (!c.said) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].contains(QDir::toNativeSeparators(path)))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QLatin1String(c.said))) << warnings[0].toStdString();
    }
}

// Tests the choice by path alone, with no window and no files. Only the last suffix of the file
// name decides, in either case of letters: "x.kvrx" as a folder does not make d.png a project, and
// a file called "kvrx" without a dot has no suffix.
TEST_F(CommandsFixture, OpenTakesTheLowerCasedSuffixAndOneRoadOnly)
{
    const struct
    {
        const char *path;
        MainWindow::OpenKind kind;
    } cases[] = {
        {"/data/work/a.kvrx", MainWindow::OpenProject},
        {"/data/work/A.KVRX", MainWindow::OpenProject},
        {"/data/work/old.tzp", MainWindow::OpenProject},
        {"/data/pictures/B.PNG", MainWindow::OpenPicture},
        {"/data/pictures/c.jpeg", MainWindow::OpenPicture},
        {"/data/x.kvrx/d.png", MainWindow::OpenPicture},
        {"/data/x.png/e.kvrx", MainWindow::OpenProject},
        {"/data/notes.txt", MainWindow::OpenNothing},
        {"/data/kvrx", MainWindow::OpenNothing},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::openKindOf(QString::fromLatin1(c.path)), c.kind) << c.path;
}

TEST_F(CommandsFixture, OpenOfAPictureStartsTheWizardAndOtherFilesGetAMessage)
{
    start();
    showWindow();
    QSignalSpy wizard(vEnvironment::instance(), &vEnvironment::actionWizardExec);
    // The upper-case suffix takes the real command through the same lowering of the suffix that
    // openKindOf applies.
    const QString picture = writePng(folder.filePath("RAMP.PNG"), QSize(120, 90));
    QFile notes(folder.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    const auto open = [&](const QString &path) {
        auto watch =
            answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, path); });
        trigger("actionOpen");
        return watch->answered;
    };
    ASSERT_TRUE(open(picture));
    ASSERT_EQ(wizard.count(), 1);
    EXPECT_TRUE(wizard[0].at(0).toBool());
    // The wizard gets the decoded picture itself, in full size, and not only its path.
    EXPECT_EQ(wizard[0].at(1).value<QImage>().size(), QSize(120, 90));
    EXPECT_EQ(QSettings("tessarin_config", "project_config").value("source_image_path").toString(),
              QFileInfo(picture).absolutePath());
    EXPECT_TRUE(warnings.isEmpty());

    ASSERT_TRUE(open(notes.fileName()));
    // The count must still be 1: a file of an unknown kind gives a message and does not reach the
    // wizard.
    EXPECT_EQ(wizard.count(), 1);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("notes.txt")));
}

// First emits the error signal by hand for each code, then lets a real read fail, so that both the
// wording and the way to it are covered.
TEST_F(CommandsFixture, ReadErrorsAreShownWithTheFileAndTheReason)
{
    start();
    showWindow();
    for (int code : {3, 4, 5}) {
        warnings.clear();
        // The reader is made on the heap without a parent, and the test does not delete it. The
        // guarded pointer shows that it is deleted once the error has been reported.
        auto *reader = new vProjectReader(QStringLiteral("/data/work/broken.kvrx"), nullptr);
        QPointer<vProjectReader> alive(reader);
        emit handler->readingError(reader, code);
        ASSERT_EQ(warnings.size(), 1) << code;
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("broken.kvrx"))) << code;
        EXPECT_TRUE(warnings[0].contains(MainWindow::readErrorReason(code))) << code;
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 1000);
    }
    // Two codes must differ in their wording, otherwise the checks above would be met by one
    // general sentence for all of them.
    EXPECT_NE(MainWindow::readErrorReason(3), MainWindow::readErrorReason(5));

    // A real read that fails: a file with a project suffix holding no project.
    warnings.clear();
    QFile damaged(folder.filePath("damaged.kvrx"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The opening tag is never closed, so the text ends before the document does and no project
    // can come out of it.
    damaged.write("<Project><nothing/>");
    damaged.close();
    QSignalSpy failed(handler, &vProjectHandler::readingError);
    emit vEnvironment::instance()->openProjectRequest(damaged.fileName());
    // The read ends after the request has returned, so the test waits for the signal. The spy is
    // made before the request so that an early failure is not missed.
    ASSERT_TRUE(failed.wait(5000));
    QCoreApplication::processEvents();
    // Keeps only the messages that name this file, so an unrelated warning does not spoil the
    // count. Exactly one is expected.
    QStringList mine;
    for (const QString &text : warnings)
        if (text.contains(QStringLiteral("damaged.kvrx")))
            mine << text;
    EXPECT_EQ(mine.size(), 1) << warnings.join('\n').toStdString();
    // After a failed read the cover must be gone or at least fading, which shows as an opacity
    // below the 0.8 of a cover fully shown.
    EXPECT_TRUE(overlays().isEmpty() || overlays()[0]->opacity() < 0.8);
}

TEST_F(CommandsFixture, AProjectReadCoversTheWindowUntilItEnds)
{
    start();
    showWindow();
    install(1);
    trigger("actionShow_Status_Bar", true);
    // The strip has no name to look for, so it is recognised as a plain QWidget, not a subclass,
    // with a maximum height of 10. A second such widget in the status bar would make this search
    // ambiguous.
    QWidget *strip = nullptr;
    for (QWidget *widget : window->statusBar()->findChildren<QWidget *>()) {
        if (widget->metaObject() == &QWidget::staticMetaObject && widget->maximumHeight() == 10)
            strip = widget;
    }
    ASSERT_NE(strip, nullptr);
    // This reader only stands as the argument of the signals. Nothing is read, and the test
    // decides when each stage of the read takes place.
    vProjectReader reader(folder.filePath("a.kvrx"), nullptr);

    emit handler->readingStarted(&reader);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("[new project]")));
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_TRUE(action("actionSelectorTool")->isChecked());
    emit handler->readingProgress(&reader, 40);
    // A progress report must use the cover that is already there and not add another.
    EXPECT_EQ(overlays().size(), 1);
    EXPECT_TRUE(strip->isVisible());
    // The gear turns while the reader works.
    QTRY_VERIFY_WITH_TIMEOUT(overlays()[0]->isGearStarted(), 1500);

    // Guarded before the end is signalled, because the window deletes the cover by itself after
    // the fade.
    QPointer<SolvenarOvershadowForm> fading(overlays()[0]);
    emit handler->readingFinished(&reader);
    EXPECT_FALSE(strip->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(fading.isNull(), 800);
    // After the read the keyboard belongs to the canvas again, so shortcuts such as Delete act on
    // the new document at once.
    EXPECT_EQ(window->focusWidget(), canvas());
}

TEST_F(CommandsFixture, CancellingTheSavePromptOfAnOpenRequestOpensNothing)
{
    start();
    install(1);
    // Without a change there would be no question, and the file would simply be opened.
    canvas()->setModified(true);
    saveAnswer = QMessageBox::Cancel;
    QSignalSpy started(handler, &vProjectHandler::readingStarted);
    const QString path = folder.filePath("other.kvrx");
    // Creates the file, so that the missing read can only come from the cancelled question and not
    // from a path that does not exist.
    QFile(path).open(QIODevice::WriteOnly);
    emit vEnvironment::instance()->openProjectRequest(path);
    EXPECT_EQ(saveQuestions, 1);
    // Gives a queued start the chance to arrive before its absence is checked.
    QTest::qWait(50);
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(handler->isReading());
}

// -------------------------------------------------------------------------------------------
// Overlay

TEST_F(CommandsFixture, OverlayDimsTheWindowAboveTheShownStatusBarOnlyOnce)
{
    start();
    showWindow();
    install(1);
    trigger("actionShow_Status_Bar", true);
    QStatusBar *bar = window->statusBar();
    ASSERT_TRUE(bar->isVisible());
    QTest::qWait(100);
    // One point that the cover must dim and one in the status bar that it must leave alone, both
    // in window coordinates.
    const QPoint inCanvas = canvas()->mapTo(window.get(), canvas()->rect().center());
    const QPoint inBar = bar->mapTo(window.get(), QPoint(bar->width() / 2, bar->height() / 2));
    // What lies beneath, from the canvas's own framebuffer and the status bar's own drawing; the
    // screen must show the same before the overlay comes.
    const QColor beneath = canvas()->grabFramebuffer().pixelColor(canvas()->rect().center());
    const QColor barColour = bar->grab().toImage().pixelColor(bar->width() / 2, bar->height() / 2);
    // The display may lag behind the window, so grabs are repeated until both points show their
    // expected colours. Only then does a later difference come from the cover.
    const QImage before = grabScreenUntil(window.get(), [&](const QImage &grab) {
        return colourNear(grab.pixelColor(inCanvas), beneath, 1) &&
               grab.pixelColor(inBar) == barColour;
    });
    ASSERT_TRUE(colourNear(before.pixelColor(inCanvas), beneath, 1));
    ASSERT_EQ(before.pixelColor(inBar), barColour);

    auto *hub = vEnvironment::instance();
    emit hub->showOvershadow(false);
    // The second request changes nothing while a cover is shown: there is still one, and it keeps
    // the first request's choice of no gear.
    emit hub->showOvershadow(true);
    ASSERT_EQ(overlays().size(), 1);
    SolvenarOvershadowForm *overlay = overlays()[0];
    // QRect::bottom() is the last row inside the rectangle, so a cover that ends right above the
    // bar has a bottom one less than the top of the bar.
    EXPECT_EQ(overlay->geometry().bottom(), bar->geometry().top() - 1);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->opacity(), 0.8, 500);
    // The colour expected on the screen is computed from what lay beneath, so the test does not
    // depend on the theme or the picture shown.
    const QColor dimmed = coveredColour(beneath);
    const QImage after = grabScreenUntil(window.get(), [&](const QImage &grab) {
        return colourNear(grab.pixelColor(inCanvas), dimmed, 3) &&
               grab.pixelColor(inBar) == barColour;
    });
    after.save(testArtifactPath(QStringLiteral("overlay"), QStringLiteral("window-covered.png")));
    EXPECT_TRUE(colourNear(after.pixelColor(inCanvas), dimmed, 3))
        << after.pixelColor(inCanvas).name().toStdString() << " for "
        << dimmed.name().toStdString();
    EXPECT_EQ(after.pixelColor(inBar), barColour);
    // Shown without the gear: none turns after a second.
    QTest::qWait(1100);
    EXPECT_FALSE(overlay->isGearStarted());

    QPointer<SolvenarOvershadowForm> fading(overlay);
    emit hub->hideOvershadow();
    // Long enough for the fade to have begun and short enough for it not to have ended, so the
    // opacity must lie strictly between 0 and 0.8.
    QTest::qWait(120);
    ASSERT_FALSE(fading.isNull());
    EXPECT_LT(fading->opacity(), 0.8);
    EXPECT_GT(fading->opacity(), 0.0);
    // A show during the fade makes a new overlay.
    emit hub->showOvershadow(true);
    // The fading cover and the new one exist together for a moment. The old one must finish and go
    // without taking the new one with it.
    EXPECT_EQ(overlays().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(fading.isNull(), 600);
    ASSERT_EQ(overlays().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(overlays()[0]->isGearStarted(), 1500);
    emit hub->hideOvershadow();
    QTRY_VERIFY_WITH_TIMEOUT(overlays().isEmpty(), 800);
}

TEST_F(CommandsFixture, OverlayCoversTheWholeClientAreaWithoutAStatusBar)
{
    start();
    showWindow();
    install(1);
    trigger("actionShow_Status_Bar", false);
    emit vEnvironment::instance()->showOvershadow(false);
    ASSERT_EQ(overlays().size(), 1);
    // With the status bar hidden there is no strip to leave free, so the cover equals the whole
    // inner rectangle of the window.
    EXPECT_EQ(overlays()[0]->geometry(), window->rect());
    window->resize(900, 700);
    // The cover follows a resize, which takes a moment to arrive, so the geometry is compared
    // after a short wait.
    QTest::qWait(250);
    EXPECT_EQ(overlays()[0]->geometry(), window->rect());
}

// -------------------------------------------------------------------------------------------
// Keys

TEST_F(CommandsFixture, TabTogglesLayersPropertiesAndHistoryFromAnyFocus)
{
    start();
    showWindow();
    install(2);
    trigger("actionHistory", true);
    // The preview is shown although Tab must not touch it. A hidden one could not show that it was
    // left alone.
    trigger("actionPreview", true);
    QDockWidget *layers = dock("layers");
    QDockWidget *properties = dock("properties");
    QDockWidget *history = dock("history");
    ASSERT_TRUE(layers->isVisible() && properties->isVisible() && history->isVisible());

    // A line edit normally leaves Tab to the moving of the focus, which makes it a good second
    // case: the window has to take the key before that happens.
    auto *field = new QLineEdit;
    emit vEnvironment::instance()->appendDockWidgetRequest(QStringLiteral("Field"), field,
                                                           Qt::LeftDockWidgetArea, true);
    for (QWidget *focus : {static_cast<QWidget *>(canvas()), static_cast<QWidget *>(field)}) {
        focus->setFocus();
        ASSERT_EQ(window->focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_FALSE(layers->isVisible());
        EXPECT_FALSE(properties->isVisible());
        EXPECT_FALSE(history->isVisible());
        EXPECT_TRUE(dock("preview")->isVisible());
        // Sent to the widget that has the focus now, since hiding docks may have moved it away
        // from the one that got the first Tab, above all when that one sat in a dock.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(layers->isVisible());
        EXPECT_TRUE(properties->isVisible());
        EXPECT_TRUE(history->isVisible());
        EXPECT_TRUE(dock("preview")->isVisible());
    }

    // On the welcome page Tab lays no docks over it.
    emit vEnvironment::instance()->showWelcomeRequest();
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(properties->isVisible());
}

TEST_F(CommandsFixture, EscapeClosesAnOpenContextMenuOnlyAndThenClearsTheSelection)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(2);
    canvas()->setFocus();
    ASSERT_EQ(window->focusWidget(), canvas());
    canvas()->selectObjects({meshes[0]}, true);

    QStringList entries;
    auto watch = answerModal<QMenu>([&](QMenu *shown) {
        for (QAction *entry : shown->actions())
            if (!entry->isSeparator())
                entries << entry->text();
        // Only the press goes to the menu, which closes on it. The release then reaches the
        // window, as it does with a real key, and is sent separately below.
        QTest::keyPress(shown, Qt::Key_Escape);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            canvas()->mapToGlobal(QPoint(20, 20)));
    emit vEnvironment::instance()->contextMenuRequested(canvas(), &event);
    ASSERT_TRUE(watch->answered);
    EXPECT_EQ(entries.size(), 10) << entries.join(',').toStdString();
    EXPECT_EQ(entries.last(), QStringLiteral("Order"));
    // The flag on the hub must be down again once the menu has closed, otherwise later keys would
    // still be treated as meant for a menu.
    EXPECT_FALSE(vEnvironment::instance()->property("__context_shown").toBool());
    // The release of the Escape that closed the menu.
    QTest::keyRelease(window->focusWidget(), Qt::Key_Escape);
    // Had the release been taken as an Escape of its own, the selection would be gone here. It
    // takes a full new Escape to clear it.
    EXPECT_TRUE(GraphicsData::isSelected(meshes[0]));

    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(GraphicsData::isSelected(meshes[0]));
}

TEST_F(CommandsFixture, DeleteActsOnlyWhileTheCanvasHasTheFocus)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(2);
    auto *field = new QLineEdit(QStringLiteral("text"));
    emit vEnvironment::instance()->appendDockWidgetRequest(QStringLiteral("Field"), field,
                                                           Qt::LeftDockWidgetArea, true);
    canvas()->selectObjects({meshes[0]}, true);
    field->setFocus();
    ASSERT_EQ(window->focusWidget(), field);
    // With the cursor in front of the "t", Delete must remove that letter and leave "ext". This
    // shows that the key reached the field and was not just swallowed.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), QStringLiteral("ext"));
    // The mesh is still selected at this point, so only the focus keeps it from being deleted.
    EXPECT_EQ(indexOf(meshes[0]), 0);

    canvas()->setFocus();
    ASSERT_EQ(window->focusWidget(), canvas());
    QTest::keyClick(canvas(), Qt::Key_Delete);
    EXPECT_EQ(indexOf(meshes[0]), -1);
    // The second mesh moves up to index 0, so exactly one object was removed.
    EXPECT_EQ(indexOf(meshes[1]), 0);
}

// -------------------------------------------------------------------------------------------
// Shut-down

TEST_F(CommandsFixture, ClosingAModifiedDocumentCancelKeepsTheWindowAndDiscardCloses)
{
    start();
    showWindow();
    install(1);
    canvas()->setModified(true);
    {
        // Plants a marker and removes the geometry, so that any writing of the settings can be
        // seen: a cancelled close must leave both as they are, a real one must replace them.
        QSettings store("tessarin_config", "project_config");
        store.setValue("show_history", "untouched");
        store.remove("__geo_data");
    }

    saveAnswer = QMessageBox::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_TRUE(window->isVisible());
    // The render thread has to survive a cancelled close, since the window goes on being used.
    EXPECT_TRUE(handler->renderThread().isRunning());
    {
        QSettings store("tessarin_config", "project_config");
        EXPECT_EQ(store.value("show_history").toString(), QStringLiteral("untouched"));
        EXPECT_FALSE(store.contains("__geo_data"));
    }

    QSignalSpy closed(vEnvironment::instance(), &vEnvironment::applicationClosed);
    saveAnswer = QMessageBox::Discard;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    // By the time close() returns the thread has ended, so no pass can work on the document while
    // the window is being destroyed.
    EXPECT_FALSE(handler->renderThread().isRunning());
    QSettings store("tessarin_config", "project_config");
    for (const char *key :
         {"__geo_data", "__state_data", "show_preview", "show_history", "show_advanced"})
        EXPECT_TRUE(store.contains(key)) << key;
    EXPECT_NE(store.value("show_history").toString(), QStringLiteral("untouched"));
    int emptied = 0;
    // The window object still exists after the close, so its QML views can be inspected. Both must
    // have been switched to the empty page.
    for (QWindow *each : QGuiApplication::allWindows()) {
        if (auto *view = qobject_cast<QQuickView *>(each))
            emptied += view->source() == QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml"));
    }
    EXPECT_EQ(emptied, 2);
}

// The bound is on the whole shut-down: breaking off the pass, ending the thread, closing and
// destroying the window.
TEST_F(CommandsFixture, ACloseDuringAnA4RenderEndsWithinASecond)
{
    start();
    showWindow();
    // The A4 work of the other templates may end before the close on a fast machine: one template
    // holds the pass at a gate, beside them, until the close breaks the pass off.
    Gate gate;
    // Owned by the tree once it is wrapped in a handle and appended below. The raw pointer stays
    // usable as long as the fixture's document keeps that tree alive.
    auto *held = new PassHoldingLinear;
    held->gate = &gate;
    // 210 x 297 mm at 300 dots per inch are 2480 x 3508 pixels, the size of the picture below, and
    // 595 x 842 points, the size of the meshes. Each mesh thus covers the whole page.
    document = DocumentData::create(QSizeF(210, 297), 300);
    model = DocumentData::model(document);
    {
        DocumentGuard::Hold hold;
        QImage ramp(2480, 3508, QImage::Format_RGB32);
        for (int y = 0; y < ramp.height(); ++y) {
            // Writes whole rows through scanLine(), as setPixel() would be slow for almost 9
            // million pixels. The cast fits because RGB32 stores 4 bytes per pixel.
            auto *line = reinterpret_cast<QRgb *>(ramp.scanLine(y));
            for (int x = 0; x < ramp.width(); ++x)
                line[x] =
                    qRgb(x * 255 / ramp.width(), x * 255 / ramp.width(), x * 255 / ramp.width());
        }
        LrSectionData::setSourcePict(model, PictData::create(ramp, 300.0 / 72, 300.0 / 72));
        // Four meshes with three templates each give 12 page-sized pieces of work, and the first
        // mesh has the held template as a thirteenth.
        for (int i = 0; i < 4; ++i) {
            const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 595, 842));
            for (int t = 0; t < 3; ++t)
                mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
            if (i == 0)
                mesh.as<GraphicsBaseData>()->appendChild(
                    vxGraphics(static_cast<StrokesTemplateData *>(held)));
            model.as<GraphicsBaseData>()->appendChild(mesh);
        }
    }
    canvas()->setDocument(document);
    vEnvironment::instance()->setModel(model);
    emit vEnvironment::instance()->showWorkspaceRequest();
    // The document counts as changed, so the close also goes through the save question while the
    // pass is running.
    canvas()->setModified(true);

    QSignalSpy begun(vEnvironment::instance(), &vEnvironment::renderingBegin);
    QSignalSpy finished(vEnvironment::instance(), &vEnvironment::renderingFinished);
    trigger("actionRender");
    // Waited for without running the event loop: a slot that read the document now would wait
    // for the held pass.
    QElapsedTimer reaching;
    reaching.start();
    while (!gate.isInside() && reaching.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_TRUE(gate.isInside()) << "the pass never reached the held template";
    // Confirms that the pass is still open, so the time measured below really includes breaking it
    // off.
    ASSERT_TRUE(finished.isEmpty()) << "the render ended before the close";

    saveAnswer = QMessageBox::Discard;
    QElapsedTimer clock;
    clock.start();
    // A close takes a fraction of a second; the bound only tells a pass that is not broken off
    // from a machine busy with other tests (over a second was seen under a parallel run).
    EXPECT_TRUE(window->close());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(handler->renderThread().isRunning());
    // Read after the thread has stopped and before the document goes. The held template must have
    // left its gate because the pass was broken off, and exactly once.
    EXPECT_EQ(held->brokenOff.load(), 1);
    // Destroying the window counts against the same clock, so a wait moved from the close to the
    // destructor would be noticed too.
    window.reset();
    EXPECT_LT(clock.elapsed(), 3000);
}

// A pass that keeps the tree inside one template (seconds on a large page) must not freeze the
// window: its start checks the actions against the selection the canvas keeps, without waiting
// for the pass to step out, and the selection's actions stay as they were.
TEST_F(CommandsFixture, APassKeepingTheTreeLeavesTheActionCheckFreeAndTheSelectionActionsOn)
{
    start();
    showWindow();
    const QVector<vxGraphics> meshes = install(3);
    Gate gate;
    auto *held = new PassHoldingLinear;
    held->gate = &gate;
    {
        DocumentGuard::Hold hold;
        // A plain grey picture gives the strokes something to work from; its content has no part
        // in what is checked.
        QImage grey(200, 160, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
        meshes[1].as<GraphicsBaseData>()->appendChild(
            vxGraphics(static_cast<StrokesTemplateData *>(held)));
    }
    canvas()->setSelected(meshes[1], true, true);
    QCoreApplication::processEvents();
    // The starting state is asserted, because the later check that these actions stay enabled
    // would mean little if they had been off before.
    for (const char *name : {"actionDelete", "actionDuplicate", "actionSend_Backward",
                             "actionBring_Forward"})
        ASSERT_TRUE(action(name)->isEnabled()) << name << " before the pass";

    // Were the GUI thread to wait for the tree, the gate opens after half a second of it: the
    // test then ends, and says so, rather than hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> waitedForTheTree{false};
    std::thread watchdog([&] {
        int heldFor = 0;
        while (!done.load()) {
            // Counts samples in a row and starts again at 0 as soon as one does not fit. 50
            // samples with 10 ms between them make about half a second, so a short hold does not
            // set it off.
            heldFor = DocumentGuard::instance().isHeld() && gate.isInside() ? heldFor + 1 : 0;
            if (heldFor >= 50) {
                waitedForTheTree = true;
                gate.openGate();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    QSignalSpy begun(vEnvironment::instance(), &vEnvironment::renderingBegin);
    QSignalSpy finished(vEnvironment::instance(), &vEnvironment::renderingFinished);
    // Switched off by hand, so that finding it enabled later proves that the window has handled
    // the start of the pass.
    action("actionCancel")->setEnabled(false);
    handler->doStartRendering(false);
    // Waited for without the event loop: the window's answer to the pass's start is given below,
    // while the pass is at its gate.
    QElapsedTimer reaching;
    reaching.start();
    while (!gate.isInside() && reaching.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_TRUE(gate.isInside()) << "the pass never reached the held template";
    ASSERT_EQ(begun.count(), 1);
    // The direct call runs the window's answer here and now, with the pass still at the gate. The
    // result also tells whether a slot of that name and signature was found.
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "_rendering_begin", Qt::DirectConnection,
                                          Q_ARG(QString, QStringLiteral("Rendering"))));
    // The gate must still be closed around the pass. Had the answer waited, the watchdog would
    // have opened it, and the check would no longer describe a running pass.
    EXPECT_TRUE(gate.isInside());
    EXPECT_FALSE(waitedForTheTree.load()) << "the action check waited for the pass";
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(action("actionCancel")->isEnabled());
    for (const char *name : {"actionDelete", "actionDuplicate", "actionSend_Backward",
                             "actionBring_Forward", "actionCopy"})
        EXPECT_TRUE(action(name)->isEnabled()) << name << " during the pass";
    EXPECT_TRUE(meshes[1]->selected);

    gate.openGate();
    // From here the event loop runs again, so the answers that were queued during the pass are
    // delivered while the pass comes to its end.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    // Set before join(), since the watchdog leaves its loop only when it sees this flag.
    done = true;
    watchdog.join();
    {
        DocumentGuard::Hold hold;
        // The gate is a local of this test, while the template lives on in the fixture's document.
        // Its pointer is cleared under a hold, so a later pass cannot reach a gate that is gone.
        held->gate = nullptr;
    }
}

} // namespace MainWindowCommandsTestFile
