/*
 * Exercises a real MainWindow from start-up to destruction: settings, docks, status bar, titles,
 * undo, action states, presets, QML panels and the render thread. Window tests share a fixture
 * that empties the settings stores, records warnings and builds the window on request; a test then
 * acts through the hub vEnvironment, the canvas, the project handler or QAction triggers, and
 * reads the result from the widgets. Tests of static MainWindow functions and of the application's
 * look need no window and use plain TEST. Settings, clipboard, style, palette and locale belong to
 * the process or the user session, so whatever a test changes there has to be cleared or put back
 * for the next one. Results that arrive through the event loop are polled with a time limit, while
 * those of direct hub signals are checked at once.
 */
#include "ConfigParser.h"
#include "MessageRecord.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/ScreenFit.h"
#include "app/TessarinApp.h"
#include "app/ToolbarForm.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/AAdvancedPropertiesForm.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataProvider.h"
#include "qmlbridge/vDataServer.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/PassGate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDataStream>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <sys/stat.h>

#include <functional>
#include <memory>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace MainWindowGLTestFile {

namespace {

// Gives each test empty settings and a warning hook that records instead of opening a dialog. No
// window exists until the test calls start(), which leaves room to write settings first. The
// finders below dereference the window, so they may be called only after start(), and the pointers
// they return die with that window.
struct MainWindowFixture : ::testing::Test
{
    void SetUp() override
    {
        // Cleared before the test as well as after it, so that keys left by a run that was broken
        // off cannot turn a first start into a later one.
        clearStores();
        warnings.clear();
        previousWarning = MainWindow::showWarning;
        // The hook captures this fixture, so it must not outlive it: TearDown puts the previous
        // function back. Title and text are joined by a bar, which lets a test compare both as one
        // string.
        MainWindow::showWarning = [this](QWidget *, const QString &title, const QString &text) {
            warnings << title + QLatin1Char('|') + text;
        };
    }
    void TearDown() override
    {
        // The window goes first. Whatever it reports while being destroyed still meets the
        // recording hook, and whatever it writes to the settings then is wiped by the clearing
        // below.
        window.reset();
        MainWindow::showWarning = previousWarning;
        clearStores();
    }

    static void clearStores()
    {
        // QSettings::clear() empties a store's own location and leaves its fallbacks alone, so the
        // two stores have to be cleared one by one.
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    // Makes a window that reads the settings as they are now. Calling it again stands for
    // restarting the program: the old window is gone and the stores keep what it wrote.
    MainWindow &start()
    {
        // Without this line the new window would be built while the old one still lived, because
        // the assignment deletes the old object only after make_unique returns. The project
        // handler's instance comes and goes with the window, so two at a time would mix.
        window.reset();
        window = std::make_unique<MainWindow>();
        return *window;
    }

    // Searches the whole tree below the window by object name and type. A wrong name or a wrong
    // type gives null, which the callers that chain a call onto the result do not check.
    template <class T = QWidget> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QMenu *menu(const char *name) const { return child<QMenu>(name); }
    QDockWidget *dock(const char *name) const { return child<QDockWidget>(name); }
    // Recognises the dock by the type of the panel inside it rather than by its object name, since
    // the name is itself one of the things under test.
    QDockWidget *toolColumnDock() const
    {
        for (QDockWidget *candidate : window->findChildren<QDockWidget *>()) {
            if (qobject_cast<ToolbarForm *>(candidate->widget()))
                return candidate;
        }
        return nullptr;
    }
    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QStackedWidget *stack() const { return child<QStackedWidget>("stackedWidget"); }
    // The labels are told apart by their exact tool tips; null means that the status bar has no
    // label with that text.
    QLabel *statusLabel(const QString &toolTip) const
    {
        for (QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
            if (label->toolTip() == toolTip)
                return label;
        }
        return nullptr;
    }
    // The label that takes the width left over: no tool tip, no text.
    QLabel *fillerLabel() const
    {
        for (QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
            // Both conditions are needed: a label such as the project path may have no text yet,
            // but it still has its tool tip.
            if (label->toolTip().isEmpty() && label->text().isEmpty())
                return label;
        }
        return nullptr;
    }
    QWidget *progressStrip() const
    {
        for (QWidget *widget : window->statusBar()->findChildren<QWidget *>()) {
            // findChildren also returns labels and other subclasses of QWidget. Comparing the
            // meta-object keeps plain QWidgets only, and the maximum height of 10 picks the strip
            // among those.
            if (widget->metaObject() == &QWidget::staticMetaObject && widget->maximumHeight() == 10)
                return widget;
        }
        return nullptr;
    }
    // Asks for the workspace the way the rest of the program does, through the hub. The page index
    // is compared right after the signal, so the window has to switch pages within the emit
    // itself.
    void showWorkspace()
    {
        emit vEnvironment::instance()->showWorkspaceRequest();
        // A fatal assertion in a helper leaves the helper, not the test that called it: the
        // failure is recorded and the test goes on.
        ASSERT_EQ(stack()->currentIndex(), 1);
    }

    std::unique_ptr<MainWindow> window;
    // One entry per call of the hook, in the order of the calls, as "title|text".
    QStringList warnings;
    std::function<void(QWidget *, const QString &, const QString &)> previousWarning;
};

// -------------------------------------------------------------------------------------------
// Start-up into the welcome page

TEST_F(MainWindowFixture, EmptySettingsStartOnTheWelcomePageWithTheWorkMenusDisabled)
{
    start();
    window->show();
    // isVisible() is false for any child of a window that is not shown. The checks of hidden docks
    // and of the hidden status bar would pass without meaning if the window had not been exposed
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellarin"));
    EXPECT_EQ(stack()->currentIndex(), 0);
    EXPECT_TRUE(stack()->currentWidget()->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    for (QDockWidget *each : window->findChildren<QDockWidget *>())
        EXPECT_FALSE(each->isVisible()) << each->windowTitle().toStdString();

    const QStringList disabledMenus = {"Edit", "Tools", "View",   "Strokes",
                                       "Mask", "Forms", "Actions"};
    // Walks the menu bar itself and not the list, so both directions are checked: a listed menu
    // must be disabled, and a menu whose title is not in the list must be enabled.
    for (QAction *entry : window->menuBar()->actions()) {
        const QString title = entry->text();
        EXPECT_EQ(entry->isEnabled(), !disabledMenus.contains(title)) << title.toStdString();
    }
    for (const char *name : {"actionNew", "actionOpen", "actionAbout", "actionPreferences"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char *name : {"actionSave", "actionSave_As", "actionExport", "actionImport",
                             "actionUndo", "actionProperties", "actionLayers"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
}

TEST_F(MainWindowFixture, FirstStartWritesTheWindowKeysAndTheNextStartRestoresThem)
{
    // The stores are empty here, so the values read below are the ones the window wrote by itself
    // during its construction.
    start();
    ASSERT_TRUE(configParserAvailable());
    const QStringList keys = {"__geo_data",   "__state_data",  "show_preview",
                              "show_history", "show_advanced", "001",
                              "002",          "003",           "004"};
    // The values come back in the order of the keys, joined by single spaces. The size check
    // guards the indexing below: a value that held a space would split in two and shift the ones
    // after it.
    const QStringList values = readByConfigParser(keys).split(QLatin1Char(' '));
    ASSERT_EQ(values.size(), keys.size()) << values.join(' ').toStdString();
    // The hexadecimal texts begin with Qt's magic numbers of a geometry and of a dock state.
    EXPECT_TRUE(values[0].startsWith(QLatin1String("01d9d0cb"))) << values[0].toStdString();
    EXPECT_TRUE(values[1].startsWith(QLatin1String("000000ff"))) << values[1].toStdString();
    EXPECT_EQ(values.mid(2), QStringList({"false", "false", "false", "1", "1", "1", "0"}));
    EXPECT_EQ(QSettings("tessarin_config", QString()).value("18").toString(), QStringLiteral("0"));

    // A geometry saved by another run comes back at the next start.
    window->setGeometry(40, 50, 900, 700);
    QSettings store("tessarin_config", "project_config");
    vEnvironment::saveWindowState(window.get(), store);
    store.sync();
    const QString saved = store.value("__geo_data").toString();
    // A second window in the same test. It must take the saved size of 900 by 700, and the text in
    // the store must be the same after the start as before it.
    start();
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(QSettings("tessarin_config", "project_config").value("__geo_data").toString(), saved);
}

TEST_F(MainWindowFixture, DamagedSettingsReadAsNumberSettingsDo)
{
    {
        // The inner block ends the store's life before the window is made; the destructor of
        // QSettings writes pending changes out.
        QSettings store("tessarin_config", "project_config");
        store.setValue("__geo_data", "zz-not-hex");
        // Damaged in another way than the geometry above: the text is proper hexadecimal, but its
        // bytes do not begin as a dock state does.
        store.setValue("__state_data", "00ff00");
        store.setValue("001", "many");
        store.setValue("002", "0");
        store.setValue("003", "");
        store.setValue("rulers_visible", "sometimes");
        store.setValue("statusbar_visible", "perhaps");
        store.setValue("P_HOLE_MASK", "x");
        store.setValue("show_zoom_toolbar", "yes please");
    }
    start();
    // Text that is no number is 0, as every number setting reads it, and is written back so.
    EXPECT_FALSE(action("actionAuto")->isChecked());
    EXPECT_FALSE(vProjectHandler::instance()->autoRender());
    EXPECT_FALSE(action("actionBounds")->isChecked());
    EXPECT_FALSE(action("actionSelection")->isChecked());
    EXPECT_FALSE(action("actionShow_Rulers")->isChecked());
    EXPECT_FALSE(action("actionShow_Status_Bar")->isChecked());
    EXPECT_FALSE(action("actionZoomToolbar")->isChecked());
    EXPECT_EQ(QSettings("tessarin_config", QString()).value("18").toString(), QStringLiteral("0"));
    ASSERT_TRUE(configParserAvailable());
    EXPECT_EQ(readByConfigParser({"001"}), QStringLiteral("0"));
    // The form's own size stays when the saved geometry cannot be read, as far as the screen
    // has room for it and a frame.
    const QMargins frame = ScreenFit::assumedFrame();
    const QSize room = window->screen()->availableGeometry().size() -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // boundedTo() takes the smaller value of each dimension by itself. With room for 1900 by 1000,
    // the expected size is 1500 by 1000: the width is the form's own and the height is the
    // screen's.
    EXPECT_EQ(window->size(), QSize(1500, 1200).boundedTo(room));
    EXPECT_EQ(stack()->currentIndex(), 0);
}

// Checks the reading rule of a stored switch on its own. A whole number other than 0 is on, with
// spaces around it allowed, and so is the word "true"; other text is off. The fallback counts only
// when the key is absent.
TEST(MainWindowSettings, AStoredSwitchReadsAsNumberSettingsDo)
{
    // An ini file in a temporary folder keeps this table away from the program's own stores, which
    // is why the test can do without the fixture.
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("switches.ini")), QSettings::IniFormat);
    const struct
    {
        const char *text; // null: the key is absent
        bool fallback;
        bool expected;
    } rows[] = {{nullptr, true, true},  {nullptr, false, false}, {"1", false, true},
                {"0", true, false},     {" 7 ", false, true},    {"true", false, true},
                {"false", true, false}, {"abc", true, false},    {"", true, false},
                {"1.5", true, false}};
    for (const auto &row : rows) {
        store.clear();
        // A null text leaves the key out, while the empty text is stored. The two must differ:
        // with a fallback of true, an absent key reads as true and an empty value as false.
        if (row.text)
            store.setValue(QStringLiteral("001"), QString::fromLatin1(row.text));
        EXPECT_EQ(MainWindow::storedSwitch(store, QStringLiteral("001"), row.fallback),
                  row.expected)
            << (row.text ? row.text : "(absent)") << " " << row.fallback;
    }
}

TEST_F(MainWindowFixture, StoredViewOptionsAreReadAndWrittenBack)
{
    {
        QSettings store("tessarin_config", "project_config");
        store.setValue("001", "0");
        // Neither 0 nor 1 on purpose. A switch takes it as on, and the start writes it back as a
        // plain 1, as the comparison with "0 1 0 0" shows.
        store.setValue("002", "7");
        store.setValue("003", "0");
        store.setValue("rulers_visible", false);
        store.setValue("statusbar_visible", true);
        store.setValue("P_HOLE_MASK", 1);
        store.setValue("004", "1");
    }
    start();
    EXPECT_FALSE(action("actionAuto")->isChecked());
    EXPECT_FALSE(vProjectHandler::instance()->autoRender());
    EXPECT_TRUE(action("actionBounds")->isChecked());
    EXPECT_TRUE(canvas()->isShowingBounds());
    EXPECT_FALSE(canvas()->isShowingSelection());
    EXPECT_FALSE(action("actionShow_Rulers")->isChecked());
    EXPECT_TRUE(action("actionShow_Status_Bar")->isChecked());
    // The last value shows that not every key is carried over: 004 was stored as 1 and is 0 once
    // the window has started.
    EXPECT_EQ(readByConfigParser({"001", "002", "003", "004"}), QStringLiteral("0 1 0 0"));
    EXPECT_EQ(QSettings("tessarin_config", QString()).value("18").toString(), QStringLiteral("1"));
}

// -------------------------------------------------------------------------------------------
// Docks

TEST_F(MainWindowFixture, DocksFollowTheirTable)
{
    start();
    // One dock with its expected state. The table is used twice: for the layout right after
    // construction, and again once the workspace shows.
    struct Row
    {
        const char *objectName;
        const char *title;
        Qt::DockWidgetAreas allowed;
        Qt::DockWidgetArea area;
        // True for the docks whose minimum and maximum width are both 220 at start. The limit
        // holds only until the workspace shows; from then on the second loop expects a larger
        // maximum for these docks too.
        bool fixedWidth;
        const char *action;
    };
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    const Row rows[] = {
        {"properties", "Properties", sides, Qt::LeftDockWidgetArea, true, "actionProperties"},
        {"layers", "Layers", sides, Qt::RightDockWidgetArea, true, "actionLayers"},
        {"history", "History", sides, Qt::RightDockWidgetArea, true, "actionHistory"},
        {"preview", "Preview", sides | Qt::BottomDockWidgetArea, Qt::RightDockWidgetArea, false,
         "actionPreview"},
        {"AdvancedProperties", "Advanced", sides | Qt::BottomDockWidgetArea,
         Qt::RightDockWidgetArea, false, "actionTemplate_properties"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.objectName);
        QDockWidget *each = dock(row.objectName);
        // Fatal, because the checks that follow dereference the dock. In the second loop the same
        // docks are looked up without a check, relying on this one.
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each->windowTitle(), QLatin1String(row.title));
        EXPECT_EQ(each->allowedAreas(), row.allowed);
        EXPECT_EQ(window->dockWidgetArea(each), row.area);
        if (row.fixedWidth) {
            EXPECT_EQ(each->minimumWidth(), 220);
            EXPECT_EQ(each->maximumWidth(), 220);
            EXPECT_EQ(each->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        } else {
            EXPECT_GT(each->maximumWidth(), 220);
        }
    }
    EXPECT_NE(qobject_cast<AAdvancedPropertiesForm *>(dock("AdvancedProperties")->widget()),
              nullptr);
    // The panels are put into their docks only when the workspace shows.
    EXPECT_EQ(dock("properties")->widget(), nullptr);
    EXPECT_EQ(dock("layers")->widget(), nullptr);
    EXPECT_EQ(dock("history")->widget(), nullptr);

    QDockWidget *tools = toolColumnDock();
    ASSERT_NE(tools, nullptr);
    // Named, so that saving the dock state does not warn about it.
    EXPECT_EQ(tools->objectName(), QStringLiteral("toolColumn"));
    EXPECT_EQ(tools->allowedAreas(), Qt::TopDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(tools), Qt::TopDockWidgetArea);
    EXPECT_EQ(tools->minimumHeight(), 92);
    EXPECT_EQ(tools->maximumHeight(), 92);
    // A dock with a title bar widget of its own shows that in place of the normal title bar. An
    // empty widget therefore leaves the tool column without a title or buttons.
    ASSERT_NE(tools->titleBarWidget(), nullptr);
    EXPECT_TRUE(tools->titleBarWidget()->children().isEmpty());

    // The saved dock state names the titled docks, as QDataStream writes a QString.
    const QByteArray state = window->saveState(0);
    QByteArray advanced;
    {
        QDataStream stream(&advanced, QIODevice::WriteOnly);
        stream << QStringLiteral("AdvancedProperties");
    }
    // QDataStream writes a QString as a four-byte length followed by two bytes for each character.
    // mid(4) drops the length, so the 36 bytes of the 18-character name are what is looked for
    // inside the state.
    EXPECT_TRUE(state.contains(advanced.mid(4)));

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    {
        // Written after the window was made, whose first start had stored false for these three.
        // The docks checked below can be visible only if the keys are read when the workspace
        // shows.
        QSettings store("tessarin_config", "project_config");
        store.setValue("show_preview", true);
        store.setValue("show_history", true);
        store.setValue("show_advanced", true);
    }
    showWorkspace();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.objectName);
        QDockWidget *each = dock(row.objectName);
        EXPECT_TRUE(each->isVisible());
        EXPECT_GT(each->maximumWidth(), 220);
        // Polled, since the action may follow its dock's visibility a little later, through the
        // event loop. The dock is closed only after the action has been seen checked, so the
        // change back is a real one.
        QTRY_VERIFY(action(row.action)->isChecked());
        // Closing a dock from its title bar unchecks its Window action.
        each->close();
        QTRY_VERIFY(!action(row.action)->isChecked());
    }
    EXPECT_TRUE(tools->isVisible());
    EXPECT_NE(dock("properties")->widget(), nullptr);
    EXPECT_NE(dock("history")->widget(), nullptr);
}

// -------------------------------------------------------------------------------------------
// Status bar and titles

TEST_F(MainWindowFixture, StatusBarWidgetsFollowTheWindowWidth)
{
    start();
    QLabel *path = statusLabel(QStringLiteral("Path to project"));
    QLabel *resolution = statusLabel(QStringLiteral("Project resolution"));
    QLabel *filler = fillerLabel();
    QWidget *strip = progressStrip();
    // The four widgets are found by tool tip, text, type and height, so a change to one of those
    // in the window ends the test here instead of at a null pointer below.
    ASSERT_TRUE(path && resolution && filler && strip);
    EXPECT_EQ(resolution->minimumWidth(), 100);
    EXPECT_EQ(path->font().family(), QStringLiteral("Proxima Nova"));

    // The widths cover an exact third, one with a remainder and a narrow window. Integer division
    // gives 400, 333 and 213, and the window has to round down in the same way.
    for (const int width : {1200, 1001, 640}) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        const int third = width / 3;
        window->layoutStatusBar(false);
        EXPECT_EQ(path->minimumWidth(), third - 20);
        EXPECT_EQ(filler->minimumWidth(), third);
        EXPECT_EQ(filler->maximumWidth(), third);
        // With true, the filler shrinks to 150 and the strip may take the rest of the third. At a
        // width of 1200 that is 400 - 150 = 250 for the strip, while the path label keeps its
        // minimum of 380.
        window->layoutStatusBar(true);
        EXPECT_EQ(path->minimumWidth(), third - 20);
        EXPECT_EQ(filler->minimumWidth(), 150);
        EXPECT_EQ(filler->maximumWidth(), 150);
        EXPECT_EQ(strip->maximumWidth(), third - 150);
    }
    // layoutStatusBar(true) sets widths but does not show the strip. isHidden() reads the widget's
    // own flag, so the answer is right although the window was never shown.
    EXPECT_TRUE(strip->isHidden());
}

TEST_F(MainWindowFixture, TitleShowsNewProjectAndTheModifiedMark)
{
    start();
    showWorkspace();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessarin 2 - [new project]"));
    // The title is compared after the hub's update request and not straight after this call, so
    // the test makes no demand on setModified() alone.
    canvas()->setModified(true);
    emit vEnvironment::instance()->updateStatusBarRequest();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessarin 2 - [new project]*"));
}

// The mark follows the undo stack's place: back where the file was saved there is nothing to
// save, and a change the stack does not hold keeps the mark until the next save.
TEST_F(MainWindowFixture, TheModifiedMarkFollowsUndoToAndPastTheSavedState)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.kvrx"));
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    showWorkspace();
    // The canvas hears the hub once its context is made.
    QTRY_VERIFY_WITH_TIMEOUT(canvas()->isValid(), 10000);
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 40));
    const vxGraphics templ = LinearStrokesTemplateData::create();
    {
        // The tree is put together while the hold exists, and the block ends the hold before the
        // canvas is given the document. The later tests that build a document follow the same
        // order.
        DocumentGuard::Hold hold;
        mesh.as<GraphicsBaseData>()->appendChild(templ);
        DocumentData::model(document).as<GraphicsBaseData>()->appendChild(mesh);
    }
    canvas()->setDocument(document);
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateStatusBarRequest();
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Tessarin 2 - [new project]"));

    // What the property panels send for an edit of the spacing.
    const auto editInterval = [&](double value) {
        // Goes through the hub instead of setting the property directly, so that the canvas
        // records the edit as an undo step; undo and redo below depend on that.
        emit hub->changePropertyDoubleRequest(0, LinearStrokesTemplateData::IntervalId, value,
                                              {templ});
    };
    const auto interval = [&] {
        return templ->doubleProperty(LinearStrokesTemplateData::IntervalId, 0.0);
    };
    // A saved project has no space before the dash in its title, unlike the new project. The
    // comparisons are exact, so the two forms must be kept as they are.
    const QString saved = QStringLiteral("Tessarin 2- saved.kvrx");
    const QString marked = saved + QLatin1Char('*');
    QAction *undo = action("actionUndo");
    QAction *redo = action("actionRedo");

    // Step one of the history. The file is saved after it, so the saved place is one step up the
    // stack; the edit to 7.0 then makes step two and brings the mark back.
    editInterval(5.0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessarin 2 - [new project]*"));
    ASSERT_TRUE(vProjectHandler::instance()->writeProjectFile(file));
    EXPECT_EQ(window->windowTitle(), saved);
    editInterval(7.0);
    EXPECT_EQ(window->windowTitle(), marked);

    undo->trigger(); // back to the saved state
    EXPECT_EQ(interval(), 5.0);
    EXPECT_EQ(window->windowTitle(), saved);
    // Now before step one, with the saved state ahead on the redo side. The document differs from
    // the file in this direction too, so the mark must show; the redo that follows removes it
    // again.
    undo->trigger(); // past it
    EXPECT_EQ(window->windowTitle(), marked);
    redo->trigger();
    EXPECT_EQ(interval(), 5.0);
    EXPECT_EQ(window->windowTitle(), saved);

    // Past the save and a new edit from there: the saved state cannot be reached again.
    undo->trigger();
    // A push discards the steps waiting for redo, and the saved one was among them. The next undo
    // returns to the start of the history, but no place on the stack equals the file any more, so
    // the mark stays.
    editInterval(9.0);
    EXPECT_EQ(window->windowTitle(), marked);
    undo->trigger();
    EXPECT_EQ(window->windowTitle(), marked);

    // Saved again, then a change the stack does not hold: no undo takes the mark away.
    redo->trigger();
    // The redo brought back 9.0, and saving here makes this the new clean place. The mark must go
    // although the former saved place was lost.
    ASSERT_TRUE(vProjectHandler::instance()->writeProjectFile(file));
    EXPECT_EQ(window->windowTitle(), saved);
    emit hub->setHasChanges();
    EXPECT_EQ(window->windowTitle(), marked);
    editInterval(11.0);
    // The stack is back where the file was saved, which was enough to clear the mark earlier in
    // the test. The announced change lies outside the stack, so here it is not, and only the save
    // below clears it.
    undo->trigger();
    EXPECT_EQ(window->windowTitle(), marked);
    ASSERT_TRUE(vProjectHandler::instance()->writeProjectFile(file));
    EXPECT_EQ(window->windowTitle(), saved);
}

// A thickness drag that pushes the base along writes both values: the window's history holds
// them as one step, which one undo takes back whole.
TEST_F(MainWindowFixture, WritesBetweenAStepsBeginAndEndAreOneUndoStep)
{
    start();
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 40));
    const vxGraphics templ = LinearStrokesTemplateData::create();
    {
        DocumentGuard::Hold hold;
        mesh.as<GraphicsBaseData>()->appendChild(templ);
        DocumentData::model(document).as<GraphicsBaseData>()->appendChild(mesh);
    }
    canvas()->setDocument(document);
    QUndoStack *history = canvas()->undoStack();
    const int before = history->count();
    constexpr qint64 code = 0x2020000;
    vDataProvider provider;
    // Ties the code to the template. The writes below name the template by this code, so both
    // places must use the same value.
    provider.setControls({{code, templ}});
    // The starting values are read and not assumed, so the test does not depend on the template's
    // defaults when it checks what undo restores.
    const double thickness = templ->doubleProperty(vDataProvider::Thickness, 0.0);
    const double base = templ->doubleProperty(vDataProvider::BaseThickness, 0.0);

    provider.endStep(); // an end without a begin does nothing
    provider.beginStep(vDataProvider::Thickness);
    provider.setDoubleValue(code, vDataProvider::Thickness, 0.25);
    provider.setDoubleValue(code, vDataProvider::BaseThickness, 0.25);
    provider.endStep();
    // A second end, with no step open any more, must not add a step either: the count checked next
    // is exactly one higher than before the two writes.
    provider.endStep();
    ASSERT_EQ(history->count(), before + 1);
    // The steps are numbered from 0, so the old count is the index of the first new one. The step
    // carries the name of the property given to beginStep(), although the base thickness was
    // written in it as well.
    EXPECT_EQ(history->text(before), QStringLiteral("edit thickness"));
    EXPECT_EQ(templ->doubleProperty(vDataProvider::Thickness, 0.0), 0.25);
    EXPECT_EQ(templ->doubleProperty(vDataProvider::BaseThickness, 0.0), 0.25);

    history->undo();
    EXPECT_EQ(templ->doubleProperty(vDataProvider::Thickness, 0.0), thickness);
    EXPECT_EQ(templ->doubleProperty(vDataProvider::BaseThickness, 0.0), base);
    history->redo();
    EXPECT_EQ(templ->doubleProperty(vDataProvider::BaseThickness, 0.0), 0.25);

    // The step is closed: the next write is a step of its own.
    provider.setDoubleValue(code, vDataProvider::Thickness, 0.5);
    EXPECT_EQ(history->count(), before + 2);
}

// The same through the window's own properties dock, with the mouse: the thickness knob dragged
// below the base pushes the base along, and the gesture is one step that one undo takes back
// whole.
TEST_F(MainWindowFixture, AThicknessDragThatPushesTheBaseIsOneStepOfTheWindowsHistory)
{
    start();
    window->resize(1400, 1150);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 40));
    const vxGraphics templ = LinearStrokesTemplateData::create();
    constexpr quint32 thicknessId = vDataProvider::Thickness;
    constexpr quint32 baseId = vDataProvider::BaseThickness;
    {
        DocumentGuard::Hold hold;
        // The starting values leave room for both halves of the gesture: thickness can fall from
        // 1.0 to 0.6 alone, and only below that does it push the base. Setting them before the
        // canvas has the document keeps them out of its history.
        templ->setDoubleProperty(thicknessId, 1.0);
        templ->setDoubleProperty(baseId, 0.6);
        mesh.as<GraphicsBaseData>()->appendChild(templ);
        DocumentData::model(document).as<GraphicsBaseData>()->appendChild(mesh);
    }
    canvas()->setDocument(document);
    vEnvironment::instance()->setModel(DocumentData::model(document));
    showWorkspace();
    ASSERT_TRUE(dock("properties")->isVisible());
    canvas()->selectObjects({templ}, true);

    QQuickView *view = nullptr;
    // A QML view is a QWindow and not a child widget, so findChild() on the main window would not
    // reach it. The search goes over the application's windows and picks the panel by the file
    // name of its source.
    for (QWindow *each : QGuiApplication::allWindows()) {
        auto *quick = qobject_cast<QtQuick2ApplicationViewer *>(each);
        if (quick && quick->source().fileName() == QStringLiteral("GroupPanel.qml"))
            view = quick;
    }
    ASSERT_NE(view, nullptr);
    // The knob of the selected template's thickness control, once the dock built it and shows it.
    QQuickItem *knob = nullptr;
    // Called again and again while the dock is still being built. The pointer is reset on every
    // call, because an item found earlier may have been replaced since.
    const auto findKnob = [&] {
        knob = nullptr;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // Leaving here skips the item's whole subtree, so a control of the same name on a page
            // that is not shown cannot be taken for the visible one.
            if (!item->isVisible())
                return;
            if (item->objectName() == QStringLiteral("buttonThick"))
                knob = item;
            // Follows the visual tree, where items made by repeaters and loaders are found under
            // the item they are drawn in; the QObject tree need not list them there.
            for (QQuickItem *c : item->childItems())
                walk(c);
        };
        if (view->rootObject())
            walk(view->rootObject());
        // The knob counts as found only if a point near its corner lies inside the view. One that
        // is scrolled or laid out beyond the edge could not be reached by the mouse events below.
        return knob && QRect(QPoint(), view->size())
                           .contains(knob->mapToScene(QPointF(8, 8)).toPoint());
    };
    QTRY_VERIFY_WITH_TIMEOUT(findKnob(), 5000);
    // Past the time the dock takes to lay its pages out again.
    QTest::qWait(400);
    // Looked up once more, as the new layout may have moved or rebuilt the knob found before the
    // wait.
    ASSERT_TRUE(findKnob());
    QUndoStack *history = canvas()->undoStack();
    const int before = history->count();

    const QPoint centre = knob->mapToScene(QPointF(knob->width() / 2, knob->height() / 2)).toPoint();
    QTest::mouseMove(view, centre);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, centre);
    QPoint at = centre;
    // Drags left in steps of 8 pixels, 160 at the most, and stops once x is 4 or less. From x =
    // 100, for example, it ends after 12 steps at 4. Many small moves make the values change
    // several times within one press, which is what has to end up as one step.
    for (int step = 0; step < 20 && at.x() > 4; ++step) {
        at -= QPoint(8, 0);
        QTest::mouseMove(view, at);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY_WITH_TIMEOUT(history->count() > before, 3000);
    // Leaves time for a second step to arrive. Without the wait, the count below could be checked
    // before a gesture wrongly split in two had shown itself.
    QTest::qWait(100);

    const double thickness = templ->doubleProperty(thicknessId, 0.0);
    const double base = templ->doubleProperty(baseId, 0.0);
    // Shows that the drag went far enough to cross the base's starting value. Otherwise the next
    // check would say nothing about pushing.
    EXPECT_LT(thickness, 0.6);
    EXPECT_DOUBLE_EQ(base, thickness) << "the base was pushed along";
    EXPECT_EQ(history->count(), before + 1);
    EXPECT_EQ(history->text(before), QStringLiteral("edit thickness"));

    history->undo();
    EXPECT_DOUBLE_EQ(templ->doubleProperty(thicknessId, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(templ->doubleProperty(baseId, 0.0), 0.6);
    history->redo();
    EXPECT_DOUBLE_EQ(templ->doubleProperty(thicknessId, 0.0), thickness);
    EXPECT_DOUBLE_EQ(templ->doubleProperty(baseId, 0.0), base);
}

TEST_F(MainWindowFixture, ResolutionLabelOfAnA4PageAt300Dpi)
{
    start();
    showWorkspace();
    // At 25.4 mm to the inch, 210 mm gives 2480.3 pixels and 297 mm gives 3507.9. The expected
    // 2480x3508 therefore needs rounding to the nearest pixel; cutting off would give 3507.
    canvas()->setDocument(DocumentData::create(QSizeF(210, 297), 300));
    emit vEnvironment::instance()->updateStatusBarRequest();
    EXPECT_EQ(statusLabel(QStringLiteral("Project resolution"))->text(),
              QStringLiteral("2480x3508px, 210x297mm, 300dpi"));
}

TEST_F(MainWindowFixture, OpenedProjectNamesItsFileInTheTitle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.kvrx"));
    start();
    ASSERT_TRUE(vProjectHandler::instance()->writeProjectFile(file));
    // The first window served only to write the file. The new one starts on the welcome page, so
    // both the title and the page have to come from opening the project.
    start();
    ASSERT_EQ(stack()->currentIndex(), 0);
    ASSERT_TRUE(vProjectHandler::instance()->openProject(file));
    // openProject() returning true does not mean that the project is shown yet, so the title is
    // polled. The page and the path label are checked only after the title has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Tessarin 2- a.kvrx"), 20000);
    EXPECT_EQ(stack()->currentIndex(), 1);
    EXPECT_FALSE(statusLabel(QStringLiteral("Path to project"))->text().isEmpty());
}

// -------------------------------------------------------------------------------------------
// Which actions are enabled

TEST_F(MainWindowFixture, ValidateActionsByPageAndSelection)
{
    start();
    vGLWidget *view = canvas();
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics model = DocumentData::model(document);
    const vxGraphics section = LrSectionData::create(QStringLiteral("s"));
    const vxGraphics strokes = StrokesGroupData::create();
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 50, 40));
    const vxGraphics templ = LinearStrokesTemplateData::create();
    {
        DocumentGuard::Hold hold;
        mesh.as<GraphicsBaseData>()->appendChild(templ);
        // The order matters: section first, strokes group in the middle, mesh last. The Send and
        // Bring actions in the table below follow from these places, and the template, as the
        // mesh's only child, can move neither way.
        for (const vxGraphics &object : {section, strokes, mesh})
            model.as<GraphicsBaseData>()->appendChild(object);
    }
    view->setDocument(document);
    // Paste follows the clipboard: nothing on it for the table below.
    QApplication::clipboard()->clear();

    // The order of this list is also the order of the names in the expected strings. A name added
    // here has to be added at the same place in each case where it is enabled.
    const char *const watched[] = {"actionGroup",
                                   "actionUngroup",
                                   "actionDuplicate",
                                   "actionNew_strokes",
                                   "actionPin_To_Form",
                                   "actionLocal",
                                   "actionSave_Image",
                                   "actionClone_Strokes",
                                   "actionConvert_to_Handmade",
                                   "actionSend_Backward",
                                   "actionSend_to_Back",
                                   "actionBring_Forward",
                                   "actionBring_to_Front",
                                   "actionTransform",
                                   "actionDelete",
                                   "actionApply_to_files",
                                   "actionIndexed_Color",
                                   "actionFusion_Of_Templates",
                                   "actionFrame_Control",
                                   "actionSelect_All",
                                   "actionSave",
                                   "actionPaste",
                                   "actionClone_to_Form",
                                   "actionTransform_Image",
                                   "menuArrange",
                                   "menuSource_Image",
                                   "menuMask_2",
                                   "menuEdit"};
    const auto enabledSet = [&] {
        QStringList names;
        for (const char *name : watched) {
            // Actions and menus are looked up through QObject so that one list can hold both. A
            // name that is found as neither would end in a null pointer, so the list may hold only
            // names the window really has.
            QObject *object = window->findChild<QObject *>(QLatin1String(name));
            const bool on = qobject_cast<QAction *>(object)
                                ? static_cast<QAction *>(object)->isEnabled()
                                : static_cast<QMenu *>(object)->isEnabled();
            // Shortens "actionGroup" to "Group". Menu names do not begin with the prefix and stay
            // whole, as "menuEdit" does.
            if (on)
                names << QString::fromLatin1(name).remove(QRegularExpression("^action"));
        }
        return names.join(QLatin1Char(' '));
    };

    struct Case
    {
        const char *label;
        bool workspace;
        QList<vxGraphics> selected;
        QString enabled;
    };
    const Case cases[] = {
        // The action check leaves the mask switches alone on the welcome page; their menu is
        // disabled there.
        {"welcome, nothing", false, {}, "Pin_To_Form Local"},
        {"welcome, strokes group", false, {strokes}, "Pin_To_Form Local"},
        {"workspace, nothing", true, {}, "Select_All Save menuEdit"},
        {"workspace, section first child",
         true,
         {section},
         "Group Ungroup Duplicate Local Save_Image Bring_Forward Bring_to_Front Transform Delete "
         "Fusion_Of_Templates Frame_Control Select_All Save menuArrange menuMask_2 menuEdit"},
        {"workspace, strokes group in the middle",
         true,
         {strokes},
         "Group Duplicate New_strokes Pin_To_Form Local Send_Backward Send_to_Back "
         "Bring_Forward Bring_to_Front Transform Delete Apply_to_files Indexed_Color "
         "Frame_Control Select_All Save menuArrange menuMask_2 menuEdit"},
        {"workspace, free mesh last child",
         true,
         {mesh},
         "Group Duplicate New_strokes Pin_To_Form Local Send_Backward Send_to_Back Transform "
         "Delete Apply_to_files Indexed_Color Frame_Control Select_All Save menuArrange "
         "menuMask_2 menuEdit"},
        {"workspace, template only child",
         true,
         {templ},
         "Duplicate Clone_Strokes Convert_to_Handmade Transform Delete Apply_to_files "
         "Frame_Control Select_All Save menuArrange menuSource_Image menuMask_2 menuEdit"},
        {"workspace, section and strokes group",
         true,
         {section, strokes},
         "Group Transform Delete Select_All Save menuMask_2 menuEdit"},
        {"workspace, strokes group and template",
         true,
         {strokes, templ},
         "Transform Delete Select_All Save menuMask_2 menuEdit"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        if (test.workspace)
            emit vEnvironment::instance()->showWorkspaceRequest();
        else
            emit vEnvironment::instance()->showWelcomeRequest();
        // The page is set first, then the selection, and the check is asked for last, so each row
        // is judged by its own state and not by what the row before it left behind.
        view->selectObjects(test.selected, false);
        emit vEnvironment::instance()->validateActions();
        EXPECT_EQ(enabledSet(), test.enabled);
    }

    // The checked states that come with a single selection.
    emit vEnvironment::instance()->showWorkspaceRequest();
    view->selectObjects({strokes}, false);
    // The fields are written directly, without an announcement, so the checked states can follow
    // them only through the validateActions() call below.
    StrokesGroupData::fromHandle(strokes)->joined_mask = false;
    StrokesGroupData::fromHandle(strokes)->is_transparent = true;
    emit vEnvironment::instance()->validateActions();
    EXPECT_FALSE(action("actionPin_To_Form")->isChecked());
    EXPECT_TRUE(action("actionLocal")->isChecked());
    LrSectionData::setFusionOfTemplates(section, true);
    view->selectObjects({section}, false);
    emit vEnvironment::instance()->validateActions();
    EXPECT_TRUE(action("actionFusion_Of_Templates")->isChecked());
    EXPECT_FALSE(action("actionPin_To_Form")->isChecked());
    // Going to the welcome page must clear the check mark by itself: no validateActions() is sent
    // between this request and the next check.
    emit vEnvironment::instance()->showWelcomeRequest();
    EXPECT_FALSE(action("actionFusion_Of_Templates")->isChecked());

    // The program's own clipboard type or Illustrator paths enable Paste as soon as they arrive,
    // and Paste In Front and In Back with one object selected; other data does not.
    emit vEnvironment::instance()->showWorkspaceRequest();
    view->selectObjects({strokes}, false);
    const auto offer = [](const QString &type) {
        // The clipboard takes ownership of the data object, so it is not deleted here. The content
        // is a single byte: the type alone has to decide whether Paste is offered.
        auto *data = new QMimeData;
        data->setData(type, QByteArray("x"));
        QApplication::clipboard()->setMimeData(data);
    };
    // Three digits, in the order Paste, Paste In Front, Paste In Back. "100" thus means that only
    // plain Paste is enabled.
    const auto pasteStates = [&] {
        return QString::fromLatin1("%1%2%3")
            .arg(int(action("actionPaste")->isEnabled()))
            .arg(int(action("actionPaste_in_Front")->isEnabled()))
            .arg(int(action("actionPaste_in_Back")->isEnabled()));
    };
    offer(QStringLiteral("solvenar/tessarin"));
    // Clipboard changes are announced through the event loop, so the states are awaited. No
    // validateActions() is sent here: the window has to react to the clipboard on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pasteStates() == QLatin1String("111"); }, 2000))
        << pasteStates().toStdString();
    // Besides checking that foreign data disables the three actions, this returns them to "000",
    // so the next "100" cannot be left over from the offer before.
    offer(QStringLiteral("text/plain"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pasteStates() == QLatin1String("000"); }, 2000))
        << pasteStates().toStdString();
    view->selectObjects({}, false);
    offer(QStringLiteral("application/x-adobe-aicb"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pasteStates() == QLatin1String("100"); }, 2000))
        << pasteStates().toStdString();
    QApplication::clipboard()->clear();
}

// -------------------------------------------------------------------------------------------
// Presets file and command line

TEST_F(MainWindowFixture, PresetsFileThatCannotBeReadGivesOneWarningAndAnEmptyPackage)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The closing tag does not match the open element and is itself cut short, so the text is
        // invalid however tolerant the reader is of unknown elements.
        file.write("<Presets><preset caption=\"a\"></Presets");
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, which nobody
    // does here. A window that tried it would hang instead of giving its warning.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case
    {
        const char *label;
        QString file;
        int warningCount;
    };
    // A path that exists but cannot be read as presets gives one warning. A missing file or an
    // unset name is an ordinary state and gives none.
    const Case cases[] = {
        {"invalid XML", broken, 1}, {"a folder", dir.path(), 1},
        {"a FIFO", fifo, 1},        {"missing", dir.filePath(QStringLiteral("none.xml")), 0},
        {"unnamed", QString(), 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        // The rows share one list and the window is made anew for each, so the count below belongs
        // to this row alone.
        warnings.clear();
        QSettings("tessarin_config", "project_config").setValue("presets_file", test.file);
        start();
        // The file is read once the window's first frame is shown, without being asked for.
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->presetsReadYet(); }, 20000));
        ASSERT_EQ(warnings.size(), test.warningCount);
        if (test.warningCount) {
            EXPECT_EQ(warnings.first(), QStringLiteral("Presets file|Error when reading..."));
            // Even after a failed read there must be a real package object and not a null handle,
            // which the child count below relies on.
            EXPECT_NE(dynamic_cast<PresetsPackageData *>(window->presets().data()), nullptr);
        }
        EXPECT_EQ(window->presets().as<GraphicsBaseData>()->childCount(), 0);
        // The setting is left for the user to change.
        EXPECT_EQ(QSettings("tessarin_config", "project_config").value("presets_file").toString(),
                  test.file);
    }
}

// A presets file is not read while the window is made, but right after its first frame, and every
// preset it holds is there in its order; a preset command before then reads it first.
TEST_F(MainWindowFixture, PresetsAreReadAfterTheFirstFrameAllOfThem)
{
    registerPresetKinds();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("presets.xml"));
    const QStringList captions{"Hatch", "Cross", "Wave"};
    {
        vxGraphics package;
        PresetsPackageData::create(package);
        // One preset per caption, appended in list order. The captions are what the test later
        // compares, so they stand for both the number and the order of the presets.
        for (const QString &caption : captions) {
            const vxGraphics group =
                GraphicsGroupData::create({LinearStrokesTemplateData::create()});
            group.as<GraphicsGroupData>()->setChildrenParent(group);
            const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
            preset->caption = caption;
            package.as<GraphicsBaseData>()->appendChild(preset);
            group->dispose();
        }
        ASSERT_TRUE(PresetsPackageData::save(package, file, true));
        package->dispose();
    }
    // Asking for presets() reads the file if that has not been done yet, so this helper changes
    // the state it looks at. Checks of presetsReadYet() that are meant to see the earlier state
    // must come before it.
    const auto readCaptions = [this] {
        QStringList read;
        const auto *package = window->presets().as<GraphicsGroupData>();
        for (int i = 0; i < package->childCount(); ++i)
            read << package->childAt(i)->caption;
        return read;
    };
    QSettings("tessarin_config", "project_config").setValue("presets_file", file);

    start();
    EXPECT_FALSE(window->presetsReadYet());
    window->show();
    // Waits on presetsReadYet(), which only reports. Polling with presets() would trigger the read
    // and hide a window that never does it by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->presetsReadYet(); }, 20000));
    EXPECT_EQ(readCaptions(), captions);
    EXPECT_TRUE(warnings.isEmpty());

    // Asked for before the first frame, the package is read there and then.
    start();
    // The second window has not been shown, so no frame can have started the read; the captions
    // found next must come from the request alone.
    ASSERT_FALSE(window->presetsReadYet());
    EXPECT_EQ(readCaptions(), captions);
    EXPECT_TRUE(window->presetsReadYet());
}

TEST(MainWindowArguments, StartupFileIsTheFirstArgumentThatIsNotTheSwitch)
{
    struct Case
    {
        QStringList arguments;
        QString file;
        bool reset;
    };
    // The first entry is the program's name and is passed over, so a lone "--reset_settings" in
    // that place neither resets nor names a file. The switch may stand before or after the file,
    // and its case counts: in capitals it is taken as a file name.
    const Case cases[] = {
        {{"tessarin"}, "", false},
        {{"tessarin", "a.kvrx"}, "a.kvrx", false},
        {{"tessarin", "a.kvrx", "--reset_settings"}, "a.kvrx", true},
        {{"tessarin", "--reset_settings", "a.kvrx"}, "a.kvrx", true},
        {{"tessarin", "--reset_settings"}, "", true},
        {{"tessarin", "--RESET_SETTINGS"}, "--RESET_SETTINGS", false},
        {{"--reset_settings"}, "", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        EXPECT_EQ(MainWindow::startupFileArgument(test.arguments), test.file);
        EXPECT_EQ(MainWindow::resetSettingsRequested(test.arguments), test.reset);
    }
}

TEST(MainWindowArguments, StartupFileProblemsNameWhatIsThere)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("a.kvrx"));
    {
        // Opening for writing creates the file, and it stays empty. That is enough, because the
        // check looks at what kind of thing the path is and not at its content.
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.filePath(QStringLiteral("folder.kvrx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(QStringLiteral("pipe.kvrx"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString loop = dir.filePath(QStringLiteral("loop.kvrx"));
    // A link to itself can never be resolved. Like the dangling one below, it looks missing to a
    // plain existence test, so the link has to be recognised separately to get a message other
    // than "There is no such file."
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString dangling = dir.filePath(QStringLiteral("dangling.kvrx"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.kvrx")), dangling));
    const QString linked = dir.filePath(QStringLiteral("linked.kvrx"));
    // The counterpart of the two broken links: a link that leads to a regular file is followed and
    // accepted like the file itself.
    ASSERT_TRUE(QFile::link(regular, linked));
    const struct
    {
        QString path;
        QString problem;
    } cases[] = {
        {regular, QString()},
        {linked, QString()},
        {dir.filePath(QStringLiteral("missing.kvrx")), QStringLiteral("There is no such file.")},
        {folder, QStringLiteral("It is a folder, not a file.")},
        {fifo, QStringLiteral("It is not a regular file.")},
        {loop, QStringLiteral("It is a link that leads to no file.")},
        {dangling, QStringLiteral("It is a link that leads to no file.")},
    };
    for (const auto &test : cases)
        EXPECT_EQ(MainWindow::startupFileProblem(test.path), test.problem) << test.path.toStdString();
}

TEST_F(MainWindowFixture, RulersAndStatusBarActionsWriteTheirKeys)
{
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    showWorkspace();
    // With empty settings the status bar starts off and the rulers start on, so one trigger of
    // each turns the first on and the second off. The stored pair is therefore "true false".
    action("actionShow_Status_Bar")->trigger();
    EXPECT_TRUE(action("actionShow_Status_Bar")->isChecked());
    EXPECT_TRUE(window->statusBar()->isVisible());
    action("actionShow_Rulers")->trigger();
    EXPECT_FALSE(action("actionShow_Rulers")->isChecked());
    EXPECT_EQ(readByConfigParser({"statusbar_visible", "rulers_visible"}),
              QStringLiteral("true false"));
    // The canvas moves into the ruler margins with the next layout.
    QTRY_COMPARE(canvas()->geometry().topLeft(), QPoint(0, 0));
    action("actionShow_Rulers")->trigger();
    // With the rulers back, the canvas starts 16 pixels in from the left and from the top; without
    // them it sat in the corner at 0, 0.
    QTRY_COMPARE(canvas()->geometry().topLeft(), QPoint(16, 16));
    action("actionShow_Status_Bar")->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());
}

TEST_F(MainWindowFixture, EditsAnnouncedThroughTheHubBecomeUndoStepsOnTheCanvas)
{
    start();
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics strokes = StrokesGroupData::create();
    {
        DocumentGuard::Hold hold;
        DocumentData::model(document).as<GraphicsBaseData>()->appendChild(strokes);
    }
    canvas()->setDocument(document);
    const int before = canvas()->undoStack()->count();
    // Stands in for a panel that announces a change: step name, code and the objects concerned.
    // The canvas must turn it into one step of its own stack without being called directly.
    emit vEnvironment::instance()->storeUndoData(QStringLiteral("edit mask"), 0x2060000, {strokes});
    ASSERT_EQ(canvas()->undoStack()->count(), before + 1);
    EXPECT_EQ(canvas()->undoStack()->text(before), QStringLiteral("edit mask"));
    emit vEnvironment::instance()->validateActions();
    EXPECT_FALSE(action("actionUndo")->isEnabled()); // the welcome page keeps it disabled
    showWorkspace();
    // The page has changed since the last check, so the states are asked for again. The step on
    // the stack now enables Undo, and Redo stays off because nothing has been undone.
    emit vEnvironment::instance()->validateActions();
    EXPECT_TRUE(action("actionUndo")->isEnabled());
    EXPECT_FALSE(action("actionRedo")->isEnabled());
}

// The welcome page is the first frame: the QML panels are no part of it and come just after it,
// without waiting for the workspace.
TEST_F(MainWindowFixture, TheQmlPanelsAreBuiltJustAfterTheFirstFrame)
{
    // Collects the sources of the QML views that exist now. A set makes the comparison independent
    // of the order in which the application lists its windows.
    const auto panelSources = [] {
        QSet<QUrl> sources;
        for (QWindow *each : QGuiApplication::allWindows()) {
            if (auto *view = qobject_cast<QtQuick2ApplicationViewer *>(each))
                sources << view->source();
        }
        return sources;
    };
    start();
    // Checked straight after construction, before events are processed, so a panel built by the
    // constructor itself would show up here.
    EXPECT_TRUE(panelSources().isEmpty());
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(stack()->currentIndex(), 0);
    const QSet<QUrl> panels = {QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")),
                               QUrl(QStringLiteral("qrc:/qml/resources/qml/LayersPanel.qml"))};
    QTRY_COMPARE_WITH_TIMEOUT(panelSources(), panels, 20000);
    // Built while the welcome page shows, they wait hidden for the workspace.
    EXPECT_FALSE(dock("properties")->isVisible());
    EXPECT_FALSE(dock("layers")->isVisible());
    showWorkspace();
    EXPECT_TRUE(dock("properties")->isVisible());
    EXPECT_TRUE(dock("layers")->isVisible());
    // Showing the workspace must use the panels that were built earlier: the sources are the same
    // as before the switch.
    EXPECT_EQ(panelSources(), panels);
}

TEST_F(MainWindowFixture, DestroyingTheWindowEmptiesBothPanelsWhileTheDataServerLives)
{
    start();
    // The workspace builds the panels at once when it comes before the first frame.
    showWorkspace();
    // A QPointer turns null when its object is destroyed. The handler below uses that to tell
    // whether the server was still alive when a panel was emptied.
    QPointer<vDataServer> server = window->findChild<vDataServer *>();
    ASSERT_FALSE(server.isNull());
    QList<QtQuick2ApplicationViewer *> views;
    for (QWindow *each : QGuiApplication::allWindows()) {
        if (auto *view = qobject_cast<QtQuick2ApplicationViewer *>(each))
            views << view;
    }
    ASSERT_EQ(views.size(), 2);
    const QUrl empty(QStringLiteral("qrc:/qml/resources/qml/Empty.qml"));
    int emptiedWithServer = 0;
    const QSet<QUrl> panels = {QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml")),
                               QUrl(QStringLiteral("qrc:/qml/resources/qml/LayersPanel.qml"))};
    QSet<QUrl> loaded;
    for (QtQuick2ApplicationViewer *view : views)
        loaded << view->source();
    EXPECT_EQ(loaded, panels);
    for (QtQuick2ApplicationViewer *view : views) {
        // Runs while the window is being destroyed. A change counts only if the view now shows the
        // empty page and the server still exists, so emptying the panels too late would leave the
        // counter short.
        QObject::connect(view, &QQuickView::statusChanged, [&, view] {
            if (view->source() == empty && !server.isNull())
                ++emptiedWithServer;
        });
    }
    window.reset();
    // Two means one for each panel. Together with the null server below it fixes the order: first
    // both panels are emptied, then the server goes.
    EXPECT_EQ(emptiedWithServer, 2);
    EXPECT_TRUE(server.isNull());
}

// A linear template that holds the pass inside it until the pass is broken off.
class HeldLinear : public LinearStrokesTemplateData
{
public:
    // Called during a render pass. The gate comes before the base class's work, so the pass is
    // held at a known point inside the template.
    void applyThickness(StrokesRenderContext &context, const QVector<vxGraphics> &strokes) override
    {
        gate->pass(context);
        LinearStrokesTemplateData::applyThickness(context, strokes);
    }
    // Not owned, and null until the test sets it. It has to be set before rendering starts, and
    // the gate must live until the pass has left it.
    Gate *gate = nullptr;
};

TEST_F(MainWindowFixture, DestroyingTheWindowDuringAPassBreaksItOffAndWaits)
{
    start();
    const vxGraphics document = DocumentData::create(QSizeF(60, 40), 150);
    const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
    // Converts page units to pixels by 150 / 72, the same factor that is given to
    // PictData::create() below. A page 170 units wide, for instance, gives 354.17, cut to 354
    // pixels.
    QImage grey(int(page.width() * 150 / 72.0), int(page.height() * 150 / 72.0),
                QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    const vxGraphics model = DocumentData::model(document);
    Gate gate;
    // Kept as a plain pointer only to set the gate; the vxGraphics handle made below is what puts
    // the template into the tree.
    auto *held = new HeldLinear;
    held->gate = &gate;
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setSourcePict(model, PictData::create(grey, 150 / 72.0, 150 / 72.0));
        const vxGraphics mesh = FreeMeshData::create(page);
        mesh.as<GraphicsBaseData>()->appendChild(
            vxGraphics(static_cast<StrokesTemplateData *>(held)));
        model.as<GraphicsBaseData>()->appendChild(mesh);
    }
    canvas()->setDocument(document);
    vProjectHandler *handler = vProjectHandler::instance();
    QPointer<QObject> thread(&handler->renderThread());
    handler->doStartRendering(false);
    // Returns once the pass has entered the gate. Without this wait the window might be destroyed
    // before rendering had begun, and the test would not cover a pass that is under way.
    gate.waitReached();

    QElapsedTimer clock;
    clock.start();
    window.reset();
    // The render thread object must be gone when the destructor returns, which means that the
    // window waited for the pass to end and did not leave the thread behind.
    EXPECT_TRUE(thread.isNull());
    // Only a bound that a thread left waiting would break; under the sanitizers the GL and QML
    // teardown alone takes seconds.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_FALSE(gate.isInside());
}

TEST_F(MainWindowFixture, DestroyingTheWindowStopsTheRenderThreadFirst)
{
    start();
    vProjectHandler *handler = vProjectHandler::instance();
    ASSERT_NE(handler, nullptr);
    // Watches the thread object itself. It is taken while the handler exists, because after the
    // reset there is no handler left to ask.
    QPointer<QObject> thread(&handler->renderThread());
    EXPECT_TRUE(handler->renderThread().isRunning());
    window.reset();
    // The handler's instance goes with the window and reads as null afterwards, so code that runs
    // without a window must not count on it.
    EXPECT_EQ(vProjectHandler::instance(), nullptr);
    EXPECT_TRUE(thread.isNull());
}

TEST_F(MainWindowFixture, DeletingAShownWindowWithoutClosingIt)
{
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The window holds the application's focus, so its hiding moves the focus: Qt's own record
    // of the active window is set, whatever the display's focus is.
    QApplication::setActiveWindow(window.get());
    stack()->setFocus(Qt::OtherFocusReason);
    // A precondition of the test: if the focus were not inside the window, destroying the window
    // would not have to move it and the checks below would prove nothing.
    ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
    window.reset();
    // The spy shows that focusChanged was emitted during the destruction, so whatever listens to
    // it ran while the window was coming down, and the test got past that point.
    EXPECT_FALSE(focusMoves.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(MainWindowFixture, SavingTheWindowStateNamesEveryDock)
{
    // Made before the window, so that messages from the state saved during the first start are
    // recorded too.
    MessageRecord messages;
    start(); // a first start saves the state
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSettings store("tessarin_config", "project_config");
    vEnvironment::saveWindowState(window.get(), store);
    // QMainWindow::saveState() warns with the word objectName when it meets a dock without one. An
    // empty result means that no such warning came from either of the two saves.
    EXPECT_EQ(messages.containing(QStringLiteral("objectName")), QStringList());
    for (QDockWidget *each : window->findChildren<QDockWidget *>())
        EXPECT_FALSE(each->objectName().isEmpty()) << each->windowTitle().toStdString();

    // The tool column comes back along the top, shown with the workspace and hidden with the
    // welcome page, whatever the state saved of it.
    store.sync();
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->dockWidgetArea(toolColumnDock()), Qt::TopDockWidgetArea);
    EXPECT_FALSE(toolColumnDock()->isVisible());
    emit vEnvironment::instance()->showWorkspaceRequest();
    EXPECT_TRUE(toolColumnDock()->isVisible());
    EXPECT_FALSE(toolColumnDock()->isFloating());
}

} // namespace

// -------------------------------------------------------------------------------------------
// The application's look and process defaults

namespace {

// At namespace scope because a Qt message handler is a plain function pointer: it cannot capture
// anything, so it needs a place it can reach by name.
QStringList recordedMessages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    recordedMessages << text;
}

} // namespace

TEST(ApplicationLook, DarkPaletteFusionAndAStyleSheetQtCanParse)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    // The look belongs to the application object that the other tests share. Palette, style sheet
    // and style name are kept here and put back at the end.
    const QPalette previousPalette = application->palette();
    const QString previousSheet = application->styleSheet();
    const QString previousStyle = application->style()->objectName();

    recordedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    applyApplicationLook(*application);
    // Parsing happens when a widget is polished with the sheet.
    QToolTip::showText(QPoint(10, 10), QStringLiteral("tip"));
    QWidget probe;
    QPushButton button(QStringLiteral("b"), &probe);
    button.setEnabled(false);
    // ensurePolished() applies the sheet without showing the widgets, so a rule that Qt cannot
    // parse is reported while the recording handler is installed.
    probe.ensurePolished();
    button.ensurePolished();
    // The earlier handler returns before the expectations are checked, so messages from the rest
    // of the test are not recorded.
    qInstallMessageHandler(previous);
    QToolTip::hideText();

    const QPalette palette = application->palette();
    struct Role
    {
        QPalette::ColorRole role;
        QColor colour;
    };
    const Role roles[] = {
        {QPalette::Window, QColor(67, 70, 80)},
        {QPalette::WindowText, Qt::white},
        {QPalette::Base, QColor(25, 25, 25)},
        {QPalette::AlternateBase, QColor(67, 70, 80)},
        {QPalette::ToolTipBase, Qt::white},
        {QPalette::ToolTipText, Qt::white},
        {QPalette::Text, Qt::white},
        {QPalette::Button, QColor(67, 70, 80)},
        {QPalette::ButtonText, Qt::white},
        {QPalette::BrightText, Qt::red},
        {QPalette::Link, QColor(42, 130, 218)},
        {QPalette::Highlight, QColor(42, 130, 218)},
        {QPalette::HighlightedText, Qt::black},
    };
    // 13 roles in 3 groups make 39 comparisons. The disabled group is held to the same colours as
    // the active one, so a palette that greys out disabled text would fail.
    for (const Role &role : roles) {
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(palette.color(group, role.role), role.colour) << role.role << ' ' << group;
    }
    EXPECT_TRUE(application->styleSheet().startsWith(
        QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da;")));
    for (const QString &message : recordedMessages)
        EXPECT_FALSE(message.contains(QLatin1String("Could not parse"))) << message.toStdString();

    // With a style sheet the application's style is a proxy over the one set.
    application->setStyleSheet(previousSheet);
    // Read after the previous sheet is back, and before the previous style returns in the next
    // line; between those two steps the style set by the application's look can be seen by name.
    EXPECT_EQ(application->style()->objectName(), QStringLiteral("fusion"));
    application->setStyle(previousStyle);
    // The palette comes last, after the style, so that it has the final word whatever the change
    // of style did to the colours.
    application->setPalette(previousPalette);
}

TEST(ApplicationLook, ProcessDefaultsAskForMultisampledOpenGLWithoutAVersion)
{
    const QSurfaceFormat previousFormat = QSurfaceFormat::defaultFormat();
    // A QLocale made without arguments copies the current default, so this holds the old locale
    // even after setProcessDefaults() has replaced it.
    const QLocale previousLocale;
    setProcessDefaults();
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    EXPECT_EQ(format.renderableType(), QSurfaceFormat::OpenGL);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(format.samples(), 7);
    // Compared with a format nobody has touched and not with fixed numbers: the defaults must
    // leave the version as Qt itself sets it.
    EXPECT_EQ(format.version(), QSurfaceFormat().version());
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    // Checks the effect besides the name: a comma groups the thousands and a point marks the
    // decimals, whatever the language of the machine that runs the test.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
    // Both defaults hold for the whole process and would otherwise change the windows and number
    // texts of the tests that run after this one.
    QSurfaceFormat::setDefaultFormat(previousFormat);
    QLocale::setDefault(previousLocale);
}

} // namespace MainWindowGLTestFile
