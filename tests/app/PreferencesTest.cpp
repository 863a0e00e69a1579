// The Preferences dialog and its Project and Editor pages, driven as a user does, their stores
// read back by Python's configparser, and File > Preferences of the real window.

#include "app/DlgPreferences.h"
#include "app/MainWindow.h"
#include "app/PrefEditor.h"
#include "app/PrefProject.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/vEnvironment.h"
#include "panels/ColorPicker.h"
#include "panels/PluginsWidget.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"
#include "tests/app/ConfigParser.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/TreeDisposer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace PreferencesTestFile {

namespace {

// Names the environment variable through which the window test hands its config directory to a
// second process. The child test at the end of the file skips itself when the variable is empty,
// so an ordinary run of the suite passes over it.
const char *const ChildVariable = "TESSARIN_PREFERENCES_CHILD_CONFIG";

// Opens the organisation-wide store, which holds the Editor page's values. QSettings also consults
// it as a fallback for the "project_config" and "actions" stores of the same organisation, so a
// test that lists or probes keys there has to switch fallbacks off first.
QSettings editorStore()
{
    // QSettings can be neither copied nor moved, so the object has to be built in the return
    // expression itself; returning a named local would not compile.
    return QSettings(QStringLiteral("tessarin_config"), QString());
}

// Removes the keys from the four stores these tests share. Each temporary QSettings hands its
// pending removals on when it is destroyed at the end of its statement.
void clearStores()
{
    for (const char *application : {"", "project_config", "actions"})
        QSettings("tessarin_config", QLatin1String(application)).clear();
    // The built-in shortcuts live under another organisation name, so the loop above cannot reach
    // them.
    QSettings("actions", "default_actions").clear();
}

// Keeps a grab for a person to look at and answers it.
QImage saveGrab(const QImage &grab, const char *area, const char *name)
{
    // The picture is returned unchanged, which lets a caller store it and sample its pixels in one
    // expression.
    grab.save(testArtifactPath(QLatin1String(area), QLatin1String(name) + QStringLiteral(".png")));
    return grab;
}

// What the table's editor hands the cell when the user types text into it and presses Return:
// the new text, which the table announces as a changed item.
void typeIntoCell(QTableWidget *table, int row, const QString &text)
{
    // Column 1 holds the shortcut and column 0 the action's name. The assertion below leaves this
    // helper alone: a missing cell is recorded as a failure, and the calling test goes on.
    QTableWidgetItem *item = table->item(row, 1);
    ASSERT_NE(item, nullptr);
    table->setCurrentItem(item);
    // The changed-item signal is emitted inside this call, so by the time it returns the page has
    // applied, normalised or refused the text. That is why callers can check the action and the
    // cell on the next line.
    item->setText(text);
}

// Gives a test empty stores before and after it runs, so the defaults are what a dialog shows
// until the test writes something. A derived fixture that overrides these methods has to call them
// itself.
struct Preferences : ::testing::Test
{
    void SetUp() override
    {
        // Makes Qt use its own widgets for standard dialogs such as the file and colour dialogs,
        // instead of the platform's.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        clearStores();
    }
    void TearDown() override { clearStores(); }
};

// Checks the pages against empty stores, then presses OK and compares the files with the same
// defaults. The last part reads the files with Python, so the format is judged by a parser other
// than the one that wrote it.
TEST_F(Preferences, EmptyStoresShowTheDefaultsAndOkWritesExactlyThem)
{
    DlgPreferences dialog;
    QStringList listed;
    for (int i = 0; i < dialog.pageList()->topLevelItemCount(); ++i)
        listed << dialog.pageList()->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, QStringList({"Project", "Editor", "Plugins"}));
    dialog.show();
    // Visibility checks and the grab below depend on a shown window: isVisible() is false for a
    // child as long as its top-level window is hidden.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.projectPage()->isVisible());
    EXPECT_FALSE(dialog.editorPage()->isVisible());

    // These numbers are the fallbacks the Editor page uses for missing keys. They appear again, as
    // text, in the comparison of tessarin_config.conf further down, so a changed default has to be
    // changed in both places.
    PrefEditor *editor = dialog.editorPage();
    EXPECT_DOUBLE_EQ(editor->thicknessMin->value(), 0.0);
    EXPECT_DOUBLE_EQ(editor->thicknessMax->value(), 2.0);
    EXPECT_DOUBLE_EQ(editor->intervalMin->value(), 0.1);
    EXPECT_DOUBLE_EQ(editor->intervalMax->value(), 2.0);
    EXPECT_DOUBLE_EQ(editor->maxTerminalEdit->value(), 10.0);
    EXPECT_FALSE(editor->saveBackup->isChecked());
    EXPECT_EQ(editor->saveBackup->text(), QStringLiteral("Save backup (*.~kvrx)"));
    EXPECT_EQ(editor->selectedColor->currentColor(), QColor("#a4cdfd"));
    EXPECT_EQ(editor->frameColor->currentColor(), QColor("#a4cdfd"));
    EXPECT_FALSE(editor->comboBox->isEnabled());
    PrefProject *project = dialog.projectPage();
    EXPECT_EQ(project->backgroundColor->currentColor(), QColor(Qt::white));
    EXPECT_EQ(project->exportStrokesMode->currentText(), QStringLiteral("Filled shapes"));
    // The page itself is visible at this point, so a false here means that the count field is
    // hidden on its own account: filled shapes have no count per millimetre.
    EXPECT_FALSE(project->expParam->isVisible());
    EXPECT_FALSE(project->expLabel->isVisible());

    // The page list's frame in its own colour: the style sheet reached the dialog.
    const QImage grab = saveGrab(dialog.grab().toImage(), "preferences", "defaults");
    QWidget *frame = dialog.findChild<QWidget *>(QStringLiteral("frameQuery"));
    ASSERT_NE(frame, nullptr);
    // mapTo() answers in logical coordinates while the grabbed image is in device pixels, hence
    // the factor. With a ratio of 2, a frame at (10, 20) gives the point (14, 24), which is pixel
    // (28, 48) of the image.
    const QPoint corner = frame->mapTo(&dialog, QPoint(4, 4)) * grab.devicePixelRatio();
    EXPECT_EQ(QColor(grab.pixel(corner)), QColor("#434650"));

    // The spy has to exist before the click, since it counts just what is emitted after its
    // construction. One OK must give one announcement, however many pages are saved.
    QSignalSpy announced(vEnvironment::instance(), &vEnvironment::preferencesChanged);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(announced.count(), 1);

    // Skipping ends the test here and leaves the result of the checks above in force; without
    // Python just the comparison of the files is lost.
    if (!configParserAvailable())
        GTEST_SKIP() << "python3 is not installed";
    // readIni answers with the values in the order of the keys asked for, separated by spaces, so
    // the expected text has to follow the same order.
    EXPECT_EQ(readIni("tessarin_config.conf",
                      {"thicknessMin", "thicknessMax", "intervalMin", "intervalMax",
                       "termNodesMax", "saveBackup", "painting_quality", "selected_color",
                       "frame_color"}),
              QStringLiteral("0 2 0.1 2 10 false 0 #a4cdfd #a4cdfd"));
    // A dash stands for a key that is not in the file. In filled mode, index 0, neither the lines
    // count nor the zigzag count is written, which is why the last two are dashes.
    EXPECT_EQ(readIni("tessarin_config/project_config.conf",
                      {"project_back_color", "export_strokes_mode", "export_reduce_details",
                       "export_reduce_error", "optimization_on", "lines_on_mm", "zigzag_on_mm"}),
              QStringLiteral("#ffffff 0 1 0.001 false - -"));
}

// Each store with a pending change is written anew (a new inode) and synced when it closes: an OK
// that changes nothing must leave the three files alone, and a change must still reach its file.
TEST_F(Preferences, AnUnchangedOkLeavesTheStoresAlone)
{
    // Gives the inode of a store's file, or 0 when stat() fails, for instance because the file
    // does not exist yet. The name goes through encodeName() because stat() takes the path in the
    // file system's encoding.
    const auto inodeOf = [](const QSettings &store) {
        struct stat info = {};
        return ::stat(QFile::encodeName(store.fileName()).constData(), &info) == 0 ? info.st_ino
                                                                                  : ino_t(0);
    };
    // The order matters: 0 is the editor store, 1 the project store and 2 the shortcut store, and
    // the store numbers in the table of edits below index into this vector.
    const auto inodes = [&] {
        return std::vector<ino_t>{inodeOf(editorStore()),
                                  inodeOf(QSettings("tessarin_config", "project_config")),
                                  inodeOf(QSettings("tessarin_config", "actions"))};
    };
    QAction open("Open", nullptr);
    open.setShortcut(QKeySequence("Ctrl+Shift+F7")); // not the built-in: kept in the user's store
    // Runs one complete dialog: open, edit, OK, destroy. Stores that sync on destruction have done
    // so when this returns, so inodes are to be read after the call and not inside the edit.
    // Export mode 1 is chosen in each run because the lines count is shown and stored in that
    // mode; choosing it again later changes nothing.
    const auto accept = [&](const std::function<void(DlgPreferences &)> &edit) {
        DlgPreferences dialog;
        dialog.setActions({&open});
        dialog.projectPage()->exportStrokesMode->setCurrentIndex(1);
        edit(dialog);
        dialog.accept();
    };
    // The first OK writes the defaults and so creates the files that the later runs are compared
    // with.
    accept([](DlgPreferences &) {});
    const std::vector<ino_t> first = inodes();
    // Without this check, three missing files would compare as 0 equal to 0 below and the test
    // would pass without having proved anything.
    for (ino_t inode : first)
        ASSERT_NE(inode, ino_t(0));

    accept([](DlgPreferences &) {});
    EXPECT_EQ(inodes(), first);

    // One change and the store it belongs to. The loop expects that store's inode to change and
    // the other two to stay.
    struct Edit
    {
        const char *what;
        int store;
        std::function<void(DlgPreferences &)> edit;
    };
    // The shortcut edit changes the action directly instead of going through the table. It runs
    // after setActions() has recorded the old shortcut, so OK has a difference to store.
    const Edit edits[] = {
        {"thickness", 0, [](DlgPreferences &d) { d.editorPage()->thicknessMax->setValue(3.5); }},
        {"lines per mm", 1, [](DlgPreferences &d) { d.projectPage()->expParam->setValue(9); }},
        {"shortcut", 2, [&open](DlgPreferences &) { open.setShortcut(QKeySequence("F9")); }},
    };
    for (const Edit &edit : edits) {
        // Read anew for each edit, because the edit before it has already replaced one of the
        // files.
        const std::vector<ino_t> before = inodes();
        accept(edit.edit);
        const std::vector<ino_t> after = inodes();
        for (int i = 0; i < 3; ++i) {
            if (i == edit.store)
                EXPECT_NE(after[i], before[i]) << edit.what;
            else
                EXPECT_EQ(after[i], before[i]) << edit.what;
        }
    }
    EXPECT_DOUBLE_EQ(editorStore().value("thicknessMax").toDouble(), 3.5);
    EXPECT_EQ(QSettings("tessarin_config", "project_config").value("lines_on_mm").toInt(), 9);
    EXPECT_EQ(QSettings("tessarin_config", "actions").value("Open").toString(), "F9");
}

// Covers three kinds of bad input: numbers that are not finite, numbers out of range, and a
// largest value below the smallest. It then saves the page and checks what the repaired values
// look like in the store.
TEST_F(Preferences, DamagedEditorValuesTakeTheDefaultsOrClamp)
{
    QSettings store = editorStore();
    store.setValue("thicknessMin", "1.5");
    // Below the stored smallest thickness of 1.5, so the page is expected to lift it and show 1.5
    // for both ends.
    store.setValue("thicknessMax", 1);
    store.setValue("intervalMin", "nan");
    // A finite number, however large, is clamped, here to the field's upper end of 10. The "nan"
    // above has no place in a range and gives way to the default 0.1.
    store.setValue("intervalMax", "1e300");
    store.setValue("termNodesMax", "inf");
    store.setValue("saveBackup", true);
    store.setValue("selected_color", "no colour");
    // Stored as a QColor variant and not as text; the page must read this form as well as
    // "#rrggbb".
    store.setValue("frame_color", QColor(16, 32, 48));
    store.sync();

    PrefEditor editor;
    EXPECT_DOUBLE_EQ(editor.thicknessMin->value(), 1.5);
    EXPECT_DOUBLE_EQ(editor.thicknessMax->value(), 1.5);
    EXPECT_DOUBLE_EQ(editor.intervalMin->value(), 0.1);
    EXPECT_DOUBLE_EQ(editor.intervalMax->value(), 10.0);
    EXPECT_DOUBLE_EQ(editor.maxTerminalEdit->value(), 10.0);
    EXPECT_TRUE(editor.saveBackup->isChecked());
    EXPECT_EQ(editor.selectedColor->currentColor(), QColor("#a4cdfd"));
    EXPECT_EQ(editor.frameColor->currentColor(), QColor(16, 32, 48));

    // Raising the smallest thickness raises the largest with it.
    editor.thicknessMin->setValue(3.0);
    EXPECT_GE(editor.thicknessMax->value(), 3.0);

    // Both kinds of reader take what is written.
    editor.frameColor->setCurrentColor(QColor(1, 2, 3));
    // Saves the page without a dialog around it. The colours go out as "#rrggbb" text, which
    // QVariant turns back into a QColor, so a reader asking for a string and one asking for a
    // colour both succeed.
    editor.saveSettings();
    QSettings reread = editorStore();
    EXPECT_EQ(reread.value("frame_color").toString(), QStringLiteral("#010203"));
    EXPECT_EQ(reread.value("frame_color").value<QColor>(), QColor(1, 2, 3));
    // The unreadable text has been replaced in the store by the default that the page showed in
    // its place.
    EXPECT_EQ(reread.value("selected_color").value<QColor>(), QColor("#a4cdfd"));
}

// Fractions are cut and not rounded, so 7.5 shows 7 and 12.9 shows 12. Then the limits apply: 0
// and -3 become 1, and 250 becomes 100. Text that gives no finite number shows 5, as does a
// missing key.
TEST_F(Preferences, ProjectPageReadsLinesAndZigzagsAsWholeNumbersWithinOneToAHundred)
{
    struct Case
    {
        int mode;
        // An invalid QVariant means that the key is left out of the store altogether.
        QVariant stored;
        double shown;
    };
    const Case cases[] = {
        {1, QVariant(), 5},   {1, "7.5", 7},  {1, "0", 1},   {1, "-3", 1},  {1, "250", 100},
        {1, "nan", 5},        {1, "inf", 5},  {1, "junk", 5}, {2, "12.9", 12}, {2, QVariant(), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("mode %1, stored %2").arg(c.mode).arg(c.stored.toString()).toStdString());
        QSettings store("tessarin_config", "project_config");
        // Drops the keys of the row before. Without it the last row, which stores no count, would
        // find the 12.9 of the row above it and show 12 instead of 5.
        store.clear();
        store.setValue("export_strokes_mode", c.mode);
        if (c.stored.isValid())
            store.setValue(c.mode == 1 ? "lines_on_mm" : "zigzag_on_mm", c.stored);
        store.sync();
        // The page reads the store while it is being constructed, so it has to be created after
        // the row's values are in place.
        PrefProject page;
        EXPECT_EQ(page.exportStrokesMode->currentIndex(), c.mode);
        EXPECT_EQ(page.expLabel->text(), c.mode == 1 ? "Lines on 1 mm:" : "Zigzag on 1 mm:");
        EXPECT_DOUBLE_EQ(page.expParam->value(), c.shown);
    }
}

// Follows one project store through three dialogs: a cancelled one, one accepted with stroked
// shapes, and one accepted after a detour through zigzag. The source choice belongs to the
// document and not to the store, so it follows other rules than the rest of the page.
TEST_F(Preferences, ProjectPageModesColourAndTheSourceSwitch)
{
    QSettings store("tessarin_config", "project_config");
    // No such mode exists, as the page offers indexes 0 to 2; it is expected to fall back to 0.
    store.setValue("export_strokes_mode", 7);
    store.setValue("zigzag_on_mm", 9.0);
    store.setValue("project_back_color", "#00ff00");
    store.sync();

    vGLWidget canvas;
    // The environment is a single shared object while the canvas is a local of this test, so the
    // pointer has to be taken back before the test ends.
    vEnvironment::instance()->setGLWidget(&canvas, &canvas);
    const vxGraphics document = DocumentData::create(QSizeF(50, 40), 72);
    canvas.setDocument(document);
    // Unlike the stored values, this is a setting of the open document. False corresponds to index
    // 1 of the source box and true to index 0.
    DocumentData::setSingleWorkspace(document, false);
    {
        DlgPreferences dialog;
        PrefProject *page = dialog.projectPage();
        EXPECT_EQ(page->exportStrokesMode->currentIndex(), 0);
        EXPECT_EQ(page->backgroundColor->currentColor(), QColor(0, 255, 0));
        EXPECT_EQ(page->sourceBox->currentIndex(), 1);

        // Stroked shapes, 8 lines: OK writes the count as a number and the mode.
        page->exportStrokesMode->setCurrentIndex(1);
        // The store holds a zigzag count but no lines count, so switching to mode 1 shows the
        // default 5 and not the stored 9.
        EXPECT_DOUBLE_EQ(page->expParam->value(), 5.0);
        page->expParam->setValue(8);
        // The source choice acts at once; Cancel does not take it back.
        page->sourceBox->setCurrentIndex(0);
        EXPECT_TRUE(DocumentData::singleWorkspace(document));
        // Discards the mode and the 8 lines, which is why the next dialog has to enter them again.
        dialog.reject();
        EXPECT_TRUE(DocumentData::singleWorkspace(document));
    }
    {
        // A new dialog reads the document again and finds the source choice that outlived the
        // cancelled one.
        DlgPreferences dialog;
        PrefProject *page = dialog.projectPage();
        EXPECT_EQ(page->sourceBox->currentIndex(), 0);
        page->exportStrokesMode->setCurrentIndex(1);
        page->expParam->setValue(8);
        dialog.accept();
    }
    QSettings reread("tessarin_config", "project_config");
    EXPECT_EQ(reread.value("export_strokes_mode").toInt(), 1);
    EXPECT_EQ(reread.value("lines_on_mm").toDouble(), 8.0);
    // OK in stroked mode writes the lines count and leaves the count of the other mode as it was.
    EXPECT_EQ(reread.value("zigzag_on_mm").toDouble(), 9.0);
    {
        // Zigzag, then back to filled shapes: the stored zigzag count stays.
        DlgPreferences dialog;
        PrefProject *page = dialog.projectPage();
        page->exportStrokesMode->setCurrentIndex(2);
        EXPECT_DOUBLE_EQ(page->expParam->value(), 9.0);
        // This 30 must not be stored: OK keeps the count of the mode that is chosen at that
        // moment, and the next line goes back to filled shapes, which has none. The 9 therefore
        // survives.
        page->expParam->setValue(30);
        page->exportStrokesMode->setCurrentIndex(0);
        dialog.accept();
    }
    // Brings the object created before the third dialog up to date with the file.
    reread.sync();
    EXPECT_EQ(reread.value("export_strokes_mode").toInt(), 0);
    EXPECT_EQ(reread.value("zigzag_on_mm").toDouble(), 9.0);
    // A condition instead of a skip, because the clean-up below has to run whether or not Python
    // is there.
    if (configParserAvailable()) {
        EXPECT_EQ(readIni("tessarin_config/project_config.conf",
                          {"project_back_color", "lines_on_mm", "zigzag_on_mm"}),
                  QStringLiteral("#00ff00 8 9"));
    }
    // The document is detached first and the canvas second, while the canvas still exists;
    // afterwards the environment refers to neither.
    canvas.setDocument(vxGraphics());
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
}

TEST_F(Preferences, SelectingPluginsShowsThePluginsPage)
{
    DlgPreferences dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidgetItem *plugins = dialog.pageList()->topLevelItem(2);
    const QRect place = dialog.pageList()->visualItemRect(plugins);
    // visualItemRect() answers in the coordinates of the viewport, so the click goes to the
    // viewport and not to the tree widget around it.
    QTest::mouseClick(dialog.pageList()->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_TRUE(dialog.pluginsPage()->isVisible());
    EXPECT_FALSE(dialog.projectPage()->isVisible());
    EXPECT_EQ(dialog.currentPageWidget(), dialog.pluginsPage());
    saveGrab(dialog.grab().toImage(), "preferences", "plugins");
}

// Actions as the menus hold them: a menu with two commands and a third outside it.
struct ShortcutActions
{
    // Sets the shortcuts first, then records them as built-in, then applies that record. The
    // records must be taken while the actions still carry their original shortcuts, since Reset
    // goes back to them.
    ShortcutActions()
    {
        menu.setTitle("File");
        open = menu.addAction("Open");
        open->setShortcut(QKeySequence("Ctrl+O"));
        save = menu.addAction("Save");
        save->setShortcut(QKeySequence("Ctrl+S"));
        // A child of the menu but not one of its entries: the menu deletes it, yet it has to be
        // listed by hand to reach the table.
        quit = new QAction("Quit", &menu);
        quit->setShortcut(QKeySequence("Ctrl+Q"));
        // What start-up records as the built-in shortcuts and applies, with their tool tips.
        QSettings builtIn("actions", "default_actions");
        vEnvironment::writeDefaultActionShortcuts(list(), builtIn);
        builtIn.sync();
        vEnvironment::applyActionShortcuts(list(), builtIn);
    }
    // The order fixes the table rows the tests type into: 0 is the menu's own action, 1 Open, 2
    // Save and 3 Quit.
    QList<QAction *> list() const { return {menu.menuAction(), open, save, quit}; }

    QMenu menu;
    QAction *open;
    QAction *save;
    QAction *quit;
};

// An accepted edit reaches the action at once, before OK; OK then decides what is stored. The
// second dialog checks the way back, from stored shortcuts to an empty store.
TEST_F(Preferences, ShortcutEditsAreNormalisedRefusedOnConflictAndKeptByOk)
{
    ShortcutActions actions;
    DlgPreferences dialog;
    dialog.setActions(actions.list());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    PrefEditor *editor = dialog.editorPage();
    dialog.showPage(editor);
    editor->editorPrefs->setCurrentIndex(1);
    QTableWidget *table = editor->tableWidget;
    ASSERT_EQ(table->rowCount(), 4);

    // The menu row can be neither selected nor edited.
    const Qt::ItemFlags editing = Qt::ItemIsEditable | Qt::ItemIsSelectable;
    // The mask keeps two flags, and zero means that neither is set. Both columns are checked,
    // since each cell carries its own flags.
    EXPECT_EQ(int(table->item(0, 0)->flags() & editing), 0);
    EXPECT_EQ(int(table->item(0, 1)->flags() & editing), 0);
    EXPECT_NE(int(table->item(1, 1)->flags() & Qt::ItemIsEditable), 0);
    // Commands are indented by three spaces under their menu; code that looks for a row by its
    // text has to include them.
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("   Open"));

    // Lower-case input is accepted, and the cell is rewritten in Qt's own spelling, as the check
    // of the cell's text below shows.
    typeIntoCell(table, 1, "ctrl+k");
    EXPECT_EQ(actions.open->shortcut(), QKeySequence("Ctrl+K"));
    EXPECT_EQ(actions.open->toolTip(), QStringLiteral("Open (Ctrl+K)"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Ctrl+K"));

    // Another action's shortcut: refused, the cell goes back, a note names the holder.
    typeIntoCell(table, 1, "Ctrl+S");
    EXPECT_EQ(actions.open->shortcut(), QKeySequence("Ctrl+K"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Ctrl+K"));
    EXPECT_TRUE(editor->shortcutNote->text().contains("Save")) << editor->shortcutNote->text().toStdString();

    // Text Qt cannot read is no shortcut; more than four chords are cut to four.
    typeIntoCell(table, 3, "Ctrl+Blah");
    EXPECT_TRUE(actions.quit->shortcut().isEmpty());
    // The shortcut is gone, yet the tool tip still shows Ctrl+Q.
    EXPECT_EQ(actions.quit->toolTip(), QStringLiteral("Quit (Ctrl+Q)"));
    typeIntoCell(table, 2, "Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4, Ctrl+5");
    // A QKeySequence holds at most four chords, so the fifth is dropped and the first four are
    // kept as typed.
    EXPECT_EQ(actions.save->shortcut(), QKeySequence("Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4"));
    saveGrab(dialog.grab().toImage(), "preferences", "shortcuts");

    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QSettings user("tessarin_config", "actions");
    // Only this store's keys, not those of the organisation-wide one behind it.
    user.setFallbacksEnabled(false);
    EXPECT_EQ(user.value("Open").toString(), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(user.value("Save").toString(), QStringLiteral("Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4"));
    // The key has to be present with an empty value. That is how a shortcut the user removed
    // differs from one never touched, and reading the value alone could not tell them apart, as a
    // missing key reads as empty too.
    EXPECT_TRUE(user.contains("Quit"));
    EXPECT_EQ(user.value("Quit").toString(), QString());
    if (configParserAvailable()) {
        // The two spaces are intended: Quit's value between them is empty. The dash shows that the
        // menu "File" gets no key.
        EXPECT_EQ(readIni("tessarin_config/actions.conf", {"Open", "Quit", "File"}),
                  QStringLiteral("Ctrl+K  -"));
    }

    // Reset, then OK: every key equal to the built-in store goes.
    DlgPreferences again;
    again.setActions(actions.list());
    // The reset button acts on the actions at once, like typing does; the stored keys go when OK
    // is pressed.
    QTest::mouseClick(again.editorPage()->pushButton, Qt::LeftButton);
    EXPECT_EQ(actions.open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(actions.quit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(again.editorPage()->tableWidget->rowCount(), 4);
    again.accept();
    // This object was opened before the second dialog, so it is synced to see the removals.
    user.sync();
    EXPECT_TRUE(user.allKeys().isEmpty()) << user.allKeys().join(' ').toStdString();
}

// Makes three changes in a row: a typed shortcut, a reset and a cleared one. Cancel must return to
// the state at setActions() and not just undo the last step, and must leave the user's store
// empty.
TEST_F(Preferences, CancelGivesTheShortcutsAndToolTipsBack)
{
    ShortcutActions actions;
    actions.open->setToolTip("Open (Ctrl+O)");
    DlgPreferences dialog;
    dialog.setActions(actions.list());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.showPage(dialog.editorPage());
    dialog.editorPage()->editorPrefs->setCurrentIndex(1);
    typeIntoCell(dialog.editorPage()->tableWidget, 1, "Ctrl+J");
    EXPECT_EQ(actions.open->shortcut(), QKeySequence("Ctrl+J"));
    QTest::mouseClick(dialog.editorPage()->pushButton, Qt::LeftButton);
    // Clears Save after the reset, so that Cancel has a difference to undo that the reset itself
    // did not already repair.
    typeIntoCell(dialog.editorPage()->tableWidget, 2, "");
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(actions.open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(actions.open->toolTip(), QStringLiteral("Open (Ctrl+O)"));
    EXPECT_EQ(actions.save->shortcut(), QKeySequence("Ctrl+S"));
    QSettings user("tessarin_config", "actions");
    user.setFallbacksEnabled(false);
    EXPECT_TRUE(user.allKeys().isEmpty());
}

// Two commands called "Transform" (the command and the Window menu's bar switch) and a menu
// called "Strokes" beside the command "Strokes": each keeps its own shortcut in every store.
TEST_F(Preferences, ActionsSharingATextKeepTheirOwnShortcuts)
{
    QMenu menu;
    // The object names are what tells these actions apart, since their texts coincide; the stores
    // are keyed by them.
    menu.setObjectName("menuStrokes");
    menu.setTitle("Strokes");
    QAction *transform = menu.addAction("Transform");
    transform->setObjectName("actionTransform");
    transform->setShortcut(QKeySequence("Ctrl+T"));
    QAction *topBar = menu.addAction("Transform");
    topBar->setObjectName("actionTransformTopBar");
    QAction *strokes = menu.addAction("Strokes");
    strokes->setObjectName("actionStrokes");
    strokes->setShortcut(QKeySequence("Ctrl+6"));
    const QList<QAction *> list{menu.menuAction(), transform, topBar, strokes};
    // Plays a program start on actions that live through the whole test. The shortcuts are first
    // put back to the built-in ones; otherwise a shortcut from the previous round would be
    // recorded as built-in. The user's store is applied last, on top of them.
    const auto start = [&] {
        transform->setShortcut(QKeySequence("Ctrl+T"));
        topBar->setShortcut(QKeySequence());
        strokes->setShortcut(QKeySequence("Ctrl+6"));
        QSettings builtIn("actions", "default_actions");
        vEnvironment::writeDefaultActionShortcuts(list, builtIn);
        builtIn.sync();
        QSettings user("tessarin_config", "actions");
        vEnvironment::applyActionShortcuts(list, user);
    };
    // A built-in store written under texts by an earlier version.
    QSettings("actions", "default_actions").setValue("Transform", "");
    start();
    {
        QSettings builtIn("actions", "default_actions");
        builtIn.setFallbacksEnabled(false);
        EXPECT_EQ(builtIn.value("actionTransform").toString(), QStringLiteral("Ctrl+T"));
        EXPECT_EQ(builtIn.value("actionStrokes").toString(), QStringLiteral("Ctrl+6"));
        // The entry keyed by text was removed when the built-in store was written, and not merely
        // joined by the new ones.
        EXPECT_FALSE(builtIn.contains("Transform"));
    }

    QSettings user("tessarin_config", "actions");
    user.setFallbacksEnabled(false);
    {
        DlgPreferences dialog;
        dialog.setActions(list);
        // Row 1 is the first Transform, as row 0 is the menu. The second Transform, in row 2, must
        // not follow it.
        typeIntoCell(dialog.editorPage()->tableWidget, 1, "Ctrl+Shift+T");
        EXPECT_EQ(transform->shortcut(), QKeySequence("Ctrl+Shift+T"));
        dialog.accept();
    }
    user.sync();
    // One key and no more: an action whose shortcut equals its built-in one is not stored.
    EXPECT_EQ(user.allKeys(), QStringList{"actionTransform"});
    EXPECT_EQ(user.value("actionTransform").toString(), QStringLiteral("Ctrl+Shift+T"));

    // The next start gives it back, and only to that command.
    start();
    EXPECT_EQ(transform->shortcut(), QKeySequence("Ctrl+Shift+T"));
    EXPECT_TRUE(topBar->shortcut().isEmpty());
    EXPECT_EQ(strokes->shortcut(), QKeySequence("Ctrl+6"));

    // Reset Shortcuts gives the command its built-in one; OK then keeps nothing of the user's.
    {
        DlgPreferences dialog;
        dialog.setActions(list);
        QTest::mouseClick(dialog.editorPage()->pushButton, Qt::LeftButton);
        EXPECT_EQ(transform->shortcut(), QKeySequence("Ctrl+T"));
        EXPECT_EQ(strokes->shortcut(), QKeySequence("Ctrl+6"));
        dialog.accept();
    }
    user.sync();
    EXPECT_TRUE(user.allKeys().isEmpty()) << user.allKeys().join(' ').toStdString();

    // A user's store written under texts: a text that names one command still reaches it; a
    // shared one is left, since it cannot tell which command it was meant for. The next OK keeps
    // the shortcut under the command's name.
    user.setValue("Strokes", "Ctrl+7");
    user.setValue("Transform", "Ctrl+Y");
    user.sync();
    // "Strokes" is the text of a menu and a command, but a menu takes no shortcut, so the command
    // gets Ctrl+7. "Transform" fits two commands, so its Ctrl+Y goes to neither.
    start();
    EXPECT_EQ(strokes->shortcut(), QKeySequence("Ctrl+7"));
    EXPECT_EQ(transform->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_TRUE(topBar->shortcut().isEmpty());
    {
        DlgPreferences dialog;
        dialog.setActions(list);
        // OK without any edit is enough to move the shortcut: the key becomes "actionStrokes" and
        // the one under the text disappears.
        dialog.accept();
    }
    user.sync();
    EXPECT_EQ(user.value("actionStrokes").toString(), QStringLiteral("Ctrl+7"));
    EXPECT_FALSE(user.contains("Strokes"));
}

// File > Preferences in the real window. OK rebuilds the panels' controls, announces a parameter
// change and repaints; a shortcut set there is what the next start of the program gives.
struct PreferencesWindow : Preferences
{
    void SetUp() override
    {
        Preferences::SetUp();
        window = std::make_unique<MainWindow>();
        vProjectAskers askers;
        // Answers the question about unsaved changes without a dialog; a real one would block the
        // test when the window closes.
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        askers.warn = [](const QString &) {};
        vProjectHandler::instance()->setAskers(askers);
        setNewProjectWizardMaker(nullptr);
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // This also runs when set-up stopped early, hence the checks. The window is closed and
        // destroyed before the stores are cleared, so that values it may write on its way out are
        // removed too.
        if (window && window->isVisible())
            window->close();
        window.reset();
        Preferences::TearDown();
    }
    // Looks an action up by object name, not by its text, and gives null if there is none.
    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }
    std::unique_ptr<MainWindow> window;
};

// Drives the dialog through the menu action, then starts a second process to prove that the
// shortcut comes back from the file and not from memory.
TEST_F(PreferencesWindow, OkRebuildsControlsAnnouncesAndRepaintsAndTheShortcutStays)
{
    vEnvironment *env = vEnvironment::instance();
    auto *server = window->findChild<vDataServer *>();
    ASSERT_NE(server, nullptr);
    QSignalSpy rebuilt(server, &vDataServer::updateUIRequest);
    QSignalSpy changed(env, &vEnvironment::parameterChanged);
    QSignalSpy repainted(env, &vEnvironment::updateWorkspace);

    bool shownPages = false;
    // Has to be set up before the action is triggered: the dialog runs its own event loop, and
    // this function is called from within it. The locals it refers to stay valid because the test
    // waits in trigger() meanwhile.
    auto watch = answerModal<DlgPreferences>([&](DlgPreferences *dialog) {
        QStringList listed;
        for (int i = 0; i < dialog->pageList()->topLevelItemCount(); ++i)
            listed << dialog->pageList()->topLevelItem(i)->text(0);
        // Noted here and checked after the dialog has closed.
        shownPages = listed == QStringList({"Project", "Editor", "Plugins"}) &&
                     dialog->projectPage()->isVisible();
        saveGrab(dialog->grab().toImage(), "preferences", "window");
        PrefEditor *editor = dialog->editorPage();
        dialog->showPage(editor);
        editor->editorPrefs->setCurrentIndex(1);
        QTableWidget *table = editor->tableWidget;
        for (int row = 0; row < table->rowCount(); ++row) {
            // The real window's table has many possible rows, so the command is found by its
            // indented text and not by a fixed number.
            if (table->item(row, 0)->text() == QStringLiteral("   Open")) {
                typeIntoCell(table, row, "Ctrl+Shift+F7");
                break;
            }
        }
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    // Returns after the dialog has been closed by the click on OK.
    action("actionPreferences")->trigger();
    ASSERT_TRUE(watch->answered);
    EXPECT_TRUE(shownPages);
    EXPECT_EQ(action("actionOpen")->shortcut(), QKeySequence("Ctrl+Shift+F7"));
    EXPECT_GE(rebuilt.count(), 1);
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);
    EXPECT_GE(repainted.count(), 1);

    // A second process of the program, on the same stores.
    QSettings("tessarin_config", "actions").sync();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child is told the directory explicitly. The system environment is copied first because
    // setProcessEnvironment() replaces the whole environment rather than adding to it.
    environment.insert(ChildVariable, qEnvironmentVariable("XDG_CONFIG_HOME"));
    child.setProcessEnvironment(environment);
    // Starts this same test program with a filter for one test. The filter repeats the name of the
    // child test at the end of the file, so the two have to be renamed together.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PreferencesChild.PrintsTheShortcutsOfAStartedWindow"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // An exit code of 0 is not proof enough, since a skipped test or a filter that matches nothing
    // can end that way as well; the printed lines below show that the window was really started.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Open=Ctrl+Shift+F7;")) << output.toStdString();
    EXPECT_TRUE(output.contains("Save=Ctrl+S;")) << output.toStdString();
}

// The controls are rebuilt for an OK that stored something new: the defaults on the first OK,
// a changed bound later, but not an OK that leaves every value as it was.
TEST_F(PreferencesWindow, OkRebuildsTheControlsOnlyWhenAStoredValueChanged)
{
    auto *server = window->findChild<vDataServer *>();
    ASSERT_NE(server, nullptr);
    // The rows build on each other, as they share one window and one set of stores. The third
    // stores 7, and just because of that the fourth, with the same 7, has nothing new to store.
    const struct
    {
        const char *what;
        double thicknessMax; // 0: untouched
        bool rebuilt;
    } cases[] = {{"first OK writes the defaults", 0.0, true},
                 {"untouched OK", 0.0, false},
                 {"a changed bound", 7.0, true},
                 {"the same bound again", 7.0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // New spies for each row, so the counts begin at zero.
        QSignalSpy rebuilt(server, &vDataServer::updateUIRequest);
        QSignalSpy changed(vEnvironment::instance(), &vEnvironment::parameterChanged);
        const double wanted = c.thicknessMax;
        auto watch = answerModal<DlgPreferences>([wanted](DlgPreferences *dialog) {
            if (wanted > 0.0)
                dialog->editorPage()->thicknessMax->setValue(wanted);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        action("actionPreferences")->trigger();
        ASSERT_TRUE(watch->answered);
        EXPECT_EQ(rebuilt.count() > 0, c.rebuilt);
        // The parameter change is announced after an OK that stored nothing new as well; it is the
        // rebuilding of the controls that depends on a difference.
        EXPECT_GE(changed.count(), 1);
    }
    EXPECT_DOUBLE_EQ(editorStore().value("thicknessMax").toDouble(), 7.0);
}

// The value is changed on the page before Cancel, so the missing key shows that the page keeps it
// to itself until OK.
TEST_F(PreferencesWindow, CancelChangesNothing)
{
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::parameterChanged);
    auto watch = answerModal<DlgPreferences>([&](DlgPreferences *dialog) {
        dialog->editorPage()->thicknessMax->setValue(7.0);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    action("actionPreferences")->trigger();
    ASSERT_TRUE(watch->answered);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(editorStore().contains("thicknessMax"));
}

// Every finished edit updates the status bar; the recent-files list in the project store is
// brought up to date only when the project's path changed, so an edit rewrites no settings file.
TEST_F(PreferencesWindow, EditsLeaveTheRecentFilesAloneUntilTheProjectPathChanges)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath("first.kvr");
    const QString second = folder.filePath("second.kvr");
    // Creates both files, empty, so that the paths refer to something that exists.
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const vxGraphics document = DocumentData::create(QSizeF(100, 100), 72);
    // Disposes of the document when the test ends, also when an assertion leaves it early.
    const TreeDisposer disposer{{document}};
    const vxGraphics model = DocumentData::model(document);
    vEnvironment *hub = vEnvironment::instance();
    hub->setModel(model);
    // Opens the store anew at each call and reads the paths in their stored order. A missing array
    // has size 0 and gives an empty list.
    const auto recent = [] {
        QSettings store("tessarin_config", "project_config");
        QStringList paths;
        const int size = store.beginReadArray("recent_files");
        for (int i = 0; i < size; ++i) {
            store.setArrayIndex(i);
            paths << store.value("project_name").toString();
        }
        store.endArray();
        return paths;
    };
    // A rewritten store gets a new inode, so an equal number before and after means that no write
    // took place. 0 means that there is no file.
    const auto inode = [] {
        struct stat info = {};
        const QString name = QSettings("tessarin_config", "project_config").fileName();
        return ::stat(QFile::encodeName(name).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    QMenu *menu = window->findChild<QMenu *>("menuRecent_files");
    ASSERT_NE(menu, nullptr);

    model->setDynamicProperty("project_file_name", first);
    // Emitted by hand to stand for a finished edit; the window reacts to the signal and looks at
    // the project's path.
    emit hub->transactionFinished();
    EXPECT_EQ(recent(), QStringList({first}));
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));
    for (int i = 0; i < 3; ++i)
        emit hub->transactionFinished();
    EXPECT_EQ(inode(), written) << "edits rewrote the project store";

    model->setDynamicProperty("project_file_name", second);
    emit hub->transactionFinished();
    // The newest path comes first, and the earlier one is kept behind it.
    EXPECT_EQ(recent(), QStringList({second, first}));
    EXPECT_EQ(menu->actions().size(), 2);
    // Lets go of the model while the document is still alive; the disposer runs later, when the
    // test's locals are destroyed.
    hub->setModel(vxGraphics());
}

// Run only as the child of the test above: a window started on the stores the parent wrote.
TEST(PreferencesChild, PrintsTheShortcutsOfAStartedWindow)
{
    const QString config = qEnvironmentVariable(ChildVariable);
    if (config.isEmpty())
        GTEST_SKIP() << "started by PreferencesWindow only";
    // Has to come before the window is built, because setPath() has no effect on QSettings objects
    // that exist already.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    MainWindow window;
    setNewProjectWizardMaker(nullptr);
    for (const char *name : {"actionOpen", "actionSave"}) {
        const QAction *entry = window.findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(entry, nullptr);
        // The parent searches for "Open=Ctrl+Shift+F7;", so the format is an agreement between the
        // two tests. The semicolon marks the end of the shortcut, so a longer one cannot match,
        // and the portable form does not depend on the language.
        printf("%s=%s;\n", qPrintable(entry->text()),
               qPrintable(entry->shortcut().toString(QKeySequence::PortableText)));
    }
    // Pushes the buffered lines into the pipe the parent reads, before the window is destroyed.
    fflush(stdout);
}

} // namespace

} // namespace PreferencesTestFile
