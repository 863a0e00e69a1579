/*
 * Checks a generated main window form against two tables, one with a row per action and one with a
 * row per menu, and then checks its behaviour at run time. The fixture builds a fresh window for
 * every test, and the tests read the live Qt objects back through it. Small helpers bring the
 * tables' text and the live menus into the same shape, so that plain string and list comparisons
 * are enough. Later tests translate the form, send real key sequences to the shown window and
 * sample pixels of a grab, which need a running QApplication.
 */
#include "app/MainWindowForm.h"
#include "app/WelcomePage.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Strings are UTF-8, since some icon texts hold symbols such as ⌘, and are read with fromUtf8. The
// last column is a list separated by "; ": plain flags like "checkable" are matched as whole
// items, while values stand in quotes after their key, as in: tool tip "Show Stroks".
struct ActionCase
{
    const char *name;
    const char *text;
    // Portable notation, so "Ctrl" and "Meta" are spelled the same on every platform; an empty
    // string means the action has no shortcut.
    const char *shortcut;
    const char *menu;  // title path, "-" for none
    const char *other; // initial state, tool tip and icon text as the form describes them
};

// The form's actions in the order of creation. Vector Mask and Ruler carry the sequences that
// replace the doubled "V" and "Ctrl+7".
const ActionCase actionCases[] = {
    {"actionZoom_In", "Zoom In", "Ctrl++", "View", "-"},
    {"actionZoom_Out", "Zoom Out", "Ctrl+-", "View", "-"},
    {"actionClear", "Clear", "", "-", "-"},
    {"actionZoom_to_Fit", "Zoom To Fit", "Ctrl+3", "View", "-"},
    {"actionShow_Rulers", "Rulers", "Ctrl+Shift+R", "View", "checkable; checked"},
    {"actionSelectorTool", "Selector", "V", "Tools", "checkable; icon text \"Selector (⌘1)\""},
    {"actionRender", "Render", "Ctrl+Return", "Strokes", "-"},
    {"actionOpen", "Open", "Ctrl+O", "File", "-"},
    {"actionAuto", "Auto Render", "Meta+A", "Strokes", "checkable"},
    {"actionPDF", "PDF", "", "-", "-"},
    {"actionPostscript", "Postscript", "", "-", "-"},
    {"actionSVG", "SVG", "", "-", "-"},
    {"actionJPG", "JPG", "Ctrl+E", "-", "-"},
    {"actionPage_setup", "Page setup", "", "-", "-"},
    {"actionCopy", "Copy", "Ctrl+C", "Edit", "-"},
    {"actionPaste", "Paste", "Ctrl+V", "Edit", "-"},
    {"actionDuplicate", "Duplicate To Front", "Ctrl+D", "Edit", "-"},
    {"actionGroup", "Group", "Ctrl+G", "Strokes", "-"},
    {"actionUngroup", "Ungroup", "Ctrl+Shift+G", "Strokes", "-"},
    {"actionTransform", "Transform", "Ctrl+T", "Strokes",
     "checkable; icon text \"Transform (⌘T)\""},
    {"actionCancel", "Cancel", "Esc", "-", "-"},
    {"actionApply", "Apply", "", "-", "-"},
    {"actionSave", "Save", "Ctrl+S", "File", "-"},
    {"actionSave_As", "Save As", "", "File", "-"},
    {"actionImport", "Import", "Ctrl+I", "File", "visible; no icon in menus"},
    {"actionFile", "File ", "", "File / Recent files", "placeholder entry"},
    {"actionNew", "New", "Ctrl+N", "File", "-"},
    {"actionOpen_Gallery", "Open Gallery", "Ctrl+Shift+O", "File", "-"},
    {"actionNew_Gallery", "New Gallery", "Ctrl+Shift+N", "File", "-"},
    {"actionCut", "Cut", "", "Edit", "-"},
    {"actionDelete", "Delete", "Ctrl+Backspace", "Edit", "-"},
    {"actionZoom_to_Selected", "Zoom To Selected", "Ctrl+2", "View", "-"},
    {"actionUndo", "Undo", "Ctrl+Z", "Edit", "-"},
    {"actionRedo", "Redo", "Ctrl+Shift+Z", "Edit", "-"},
    {"actionNew_section", "New Layer", "", "Strokes", "-"},
    {"actionCreate_preset", "Create preset", "Ctrl+Shift+P", "-", "-"},
    {"actionMask_Tool", "Mask Tool", "Ctrl+Shift+M", "-", "-"},
    {"actionNew_strokes", "Add Template", "", "Strokes", "-"},
    {"actionPlace_Image", "Place Image", "", "-", "-"},
    {"actionMask_Painter", "Mask Painter", "W", "Tools",
     "checkable; disabled; icon text \"Mask Painter (⌘4)\""},
    {"actionForm_creator", "Form Creator", "M", "Tools",
     "checkable; disabled; icon text \"Form Creator (⌘6)\""},
    {"actionFrame_Control", "Frame Control", "Ctrl+Shift+T", "Strokes",
     "checkable; icon text \"Frame Control (⇧⌘T)\""},
    {"actionPencil", "Pencil", "B", "Tools", "checkable; disabled; icon text \"Pencil (⌘2)\""},
    {"actionDuplicate_to_Back", "Duplicate To Back", "Ctrl+Shift+D", "Edit", "-"},
    {"actionWizard", "Wizard", "", "-", "enabled; icon \":/soda/resources/soda/wizard.png\""},
    {"actionFilling_mask_tool", "Mask Bucket", "G", "Tools",
     "checkable; disabled; icon text \"Mask Bucket (⌘5)\""},
    {"actionLasso_mask_tool", "Mask Lasso", "L", "Tools",
     "checkable; disabled; icon text \"Mask Lasso (⌘3)\""},
    {"actionExport", "Export", "Ctrl+E", "File", "no icon in menus"},
    {"actionVectorMask", "Vector Mask", "Shift+L", "Tools",
     "checkable; disabled; tool tip \"Ruler\"; icon text \"Ruler (⌘7)\""},
    {"actionAdvanced_controls", "Advanced Controls", "Ctrl+Shift+W", "-", "checkable"},
    {"actionSelect_All", "Select All", "Ctrl+A", "Edit", "-"},
    {"actionShow_bounds", "Show bounds", "", "-",
     "checkable; icon \":/soda/resources/soda/eye_3.png\""},
    {"actionProperties", "Properties", "", "Window", "checkable"},
    {"actionLayers", "Layers", "", "Window", "checkable"},
    {"actionHide_all", "Hide All", "", "-", "checkable"},
    {"actionBounds", "Bounds", "Ctrl+Shift+B", "View", "checkable"},
    {"actionSelection", "Selection", "Ctrl+Shift+S", "View", "checkable"},
    {"actionTop_of_all", "Top of all", "Ctrl+9", "-", "checkable"},
    {"actionStrong", "Strong", "Ctrl+9", "View", "checkable"},
    {"actionMiddle", "Middle", "Ctrl+8", "View", "checkable"},
    {"actionLight", "Light", "Ctrl+7", "View", "checkable"},
    {"actionHistory", "History", "", "Window", "checkable"},
    {"actionTransform_Image", "Transform Image", "Meta+Ctrl+T", "Strokes", "checkable"},
    {"actionBring_to_Front", "Bring To Front", "Ctrl+Shift+]", "Edit / Arrange", "-"},
    {"actionBring_Forward", "Bring Forward", "Ctrl+]", "Edit / Arrange", "-"},
    {"actionSend_to_Back", "Send To Back", "Ctrl+Shift+[", "Edit / Arrange", "-"},
    {"actionSend_Backward", "Send Backward", "Ctrl+[", "Edit / Arrange", "-"},
    {"actionClone_Strokes", "Duplicate Strokes", "Meta+Shift+D", "-", "-"},
    {"actionStrokes", "Strokes", "Ctrl+6", "View", "checkable; tool tip \"Show Stroks\""},
    {"actionSource", "Source", "Ctrl+0", "View", "checkable; tool tip \"Show Source Image\""},
    {"actionCopy_AICB", "Copy AICB", "Ctrl+Shift+C", "Edit", "-"},
    {"actionPaste_in_Front", "Paste In Front", "Ctrl+F", "Edit", "-"},
    {"actionPaste_in_Back", "Paste In Back", "Ctrl+B", "Edit", "-"},
    {"actionForm_Preview", "Form Preview", "Ctrl+Shift+Return", "Strokes",
     "tool tip \"Render Form without Mask\""},
    {"actionShow_Status_Bar", "Status Bar", "", "View", "checkable"},
    {"actionAbout", "About", "", "File", "-"},
    {"actionExpand", "Expand", "", "Mask", "-"},
    {"actionContract", "Contract", "", "Mask", "-"},
    {"actionBorder", "Border", "", "Mask", "-"},
    {"actionInvert", "Invert", "", "Mask", "-"},
    {"actionParameters_Selection", "Parameters Selection", "", "-", "checkable"},
    {"actionPreferences", "Preferences", "", "File", "-"},
    {"actionFusion_Of_Templates", "Fusion Templates", "", "Strokes", "checkable"},
    {"actionSave_Image", "Save Image", "", "File", "-"},
    {"actionLocal", "Local", "", "Mask", "checkable"},
    {"actionPin_To_Form", "Pin To Form", "", "Mask", "checkable"},
    {"actionZoom", "Zoom", "", "-", "-"},
    {"actionZoomToolbar", "Zoom", "", "Window", "checkable"},
    {"actionEdit_Sources", "Edit Sources", "", "-", "-"},
    {"actionContinuity", "Continuity", "", "Edit / Source Image", "-"},
    {"actionDashes", "Dashes", "", "Edit / Source Image", "-"},
    {"actionBasrelief", "Basrelief", "", "Edit / Source Image", "-"},
    {"actionThickness", "Thickness", "", "Edit / Source Image", "-"},
    {"actionAsd", "asd", "", "-", "-"},
    {"actionS", "s", "", "-", "-"},
    {"actionPreview", "Preview", "", "Window", "checkable"},
    {"actionClone_to_Form", "Clone to Form", "", "Edit", "-"},
    {"actionReverse_Curve", "Reverse Curve", "Ctrl+R", "Edit", "-"},
    {"actionEdges", "Edges", "", "-", "checkable"},
    {"actionImage", "Image", "", "View / Background", "-"},
    {"actionSquare", "Square", "", "-", "-"},
    {"actionCircle", "Circle", "", "-", "-"},
    {"actionAdd_Vector_2", "Create Vector", "", "Mask", "-"},
    {"actionGathers", "3D", "", "-", "checkable"},
    {"actionInsert_Bottom", "Insert Above", "", "-", "-"},
    {"actionInsert_Under", "Insert Under", "", "-", "-"},
    {"actionInsert_Left", "Insert Left", "", "-", "-"},
    {"actionInsert_Edge_Right", "Right", "", "Edit / Insert Edge", "-"},
    {"actionInsert_Edge_Left", "Left", "", "Edit / Insert Edge", "-"},
    {"actionInsert_Edge_Above", "Above", "", "Edit / Insert Edge", "-"},
    {"actionInsert_Edge_Under", "Under", "", "Edit / Insert Edge", "-"},
    {"actionTest", "Test", "", "Edit", "hidden"},
    {"actionRuler", "Ruler", "R", "Tools", "checkable"},
    {"actionWrinckles", "Wrinckles", "", "-", "checkable"},
    {"actionTemplate_properties", "Advanced ", "", "Window", "checkable"},
    {"actionConvert_to_Handmade", "Convert to Handmade", "", "Edit", "-"},
    {"actionTransformTopBar", "Transform", "", "Window",
     "checkable; tool tip \"Transform top bar\""},
    {"actionApply_to_files", "Apply To Files", "", "Actions", "-"},
    {"actionIndexed_Color", "Indexed Color", "", "Actions", "-"},
    {"actionClear_All", "Clear All Images", "", "Edit", "-"},
};

// One expected menu. The name finds it in the window, and the parent is the object name of the
// menu or menu bar that owns it, which also gives the nesting that menuPath walks.
struct MenuCase
{
    const char *name;
    const char *title;
    const char *parent;
    // Split at ", " by expectedEntries, so a long list broken over several literals must keep that
    // comma and space at the break; otherwise two entries melt into one name.
    const char *entries;
};

// In the order of the record.
const MenuCase menuCases[] = {
    {"menuFile", "File", "menuBar",
     "`actionNew`, `actionOpen`, `actionSave`, `actionSave_As`, separator, submenu "
     "`menuRecent_files`, separator, `actionImport`, `actionExport`, separator, "
     "`actionNew_Gallery`, "
     "`actionOpen_Gallery`, separator, `actionAbout`, `actionPreferences`, `actionSave_Image`"},
    {"menuRecent_files", "Recent files", "menuFile", "`actionFile`"},
    {"menuEdit", "Edit", "menuBar",
     "`actionUndo`, `actionRedo`, separator, `actionCopy`, `actionCopy_AICB`, `actionCut`, "
     "`actionPaste`, `actionPaste_in_Front`, `actionPaste_in_Back`, `actionDuplicate`, "
     "`actionDuplicate_to_Back`, `actionClone_to_Form`, separator, `actionDelete`, separator, "
     "`actionSelect_All`, separator, submenu `menuEdges`, separator, submenu `menuArrange`, "
     "separator, submenu `menuSource_Image`, `actionClear_All`, separator, `actionReverse_Curve`, "
     "`actionTest`, `actionConvert_to_Handmade`"},
    {"menuArrange", "Arrange", "menuEdit",
     "`actionBring_to_Front`, `actionBring_Forward`, separator, `actionSend_to_Back`, "
     "`actionSend_Backward`"},
    {"menuSource_Image", "Source Image", "menuEdit",
     "`actionContinuity`, `actionThickness`, `actionDashes`, `actionBasrelief`"},
    {"menuEdges", "Insert Edge", "menuEdit",
     "`actionInsert_Edge_Right`, `actionInsert_Edge_Left`, `actionInsert_Edge_Above`, "
     "`actionInsert_Edge_Under`"},
    {"menuTools", "Tools", "menuBar",
     "`actionSelectorTool`, `actionPencil`, `actionLasso_mask_tool`, `actionVectorMask`, "
     "`actionMask_Painter`, `actionFilling_mask_tool`, `actionForm_creator`, `actionRuler`"},
    {"menuView", "View", "menuBar",
     "`actionZoom_In`, `actionZoom_Out`, `actionZoom_to_Fit`, `actionZoom_to_Selected`, separator, "
     "`actionShow_Rulers`, `actionShow_Status_Bar`, separator, `actionBounds`, `actionSelection`, "
     "separator, submenu `menuBackground`, separator, `actionSource`, `actionStrokes`, "
     "`actionStrong`, `actionMiddle`, `actionLight`"},
    {"menuBackground", "Background", "menuView", "`actionImage`"},
    {"menuWindow", "Window", "menuBar",
     "`actionProperties`, `actionLayers`, `actionHistory`, `actionPreview`, "
     "`actionTemplate_properties`, separator, `actionZoomToolbar`, `actionTransformTopBar`"},
    {"menuStrokes", "Strokes", "menuBar",
     "`actionRender`, `actionForm_Preview`, `actionAuto`, separator, `actionGroup`, "
     "`actionUngroup`, separator, `actionTransform`, `actionFrame_Control`, "
     "`actionTransform_Image`, separator, `actionNew_section`, `actionNew_strokes`, separator, "
     "`actionFusion_Of_Templates`"},
    {"menuMask_2", "Mask", "menuBar",
     "`actionLocal`, `actionPin_To_Form`, separator, `actionBorder`, `actionExpand`, "
     "`actionContract`, `actionInvert`, separator, `actionAdd_Vector_2`"},
    {"menuForms", "Forms", "menuBar", "no entries"},
    {"menuBatch", "Actions", "menuBar", "`actionApply_to_files`, `actionIndexed_Color`"},
};

// The entries as the table writes them: object names, "separator", "submenu name".
QStringList expectedEntries(const char *text)
{
    // Turns "`actionNew`, separator, submenu `menuArrange`" into the list actionNew, -,
    // menuArrange, the same form that actualEntries gives for a live menu.
    QStringList out;
    // Without this case the split would return a single entry called "no entries", and a menu that
    // is rightly empty would fail.
    if (QLatin1String(text) == QLatin1String("no entries"))
        return out;
    // The entry is taken by value because the loop strips the backticks and the submenu prefix
    // from it.
    for (QString entry : QString::fromUtf8(text).split(QStringLiteral(", "))) {
        entry.remove(QLatin1Char('`'));
        entry.remove(QStringLiteral("submenu "));
        out << (entry == QLatin1String("separator") ? QStringLiteral("-") : entry);
    }
    return out;
}

// Counterpart of expectedEntries: reads a live menu in display order, writing "-" for separators
// and object names for the rest. Keep the two notations in step when one changes.
QStringList actualEntries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        // A submenu shows up in its parent as the action that opens it, so the name is read from
        // the attached menu and not from that action.
        if (action->isSeparator())
            out << QStringLiteral("-");
        else if (action->menu())
            out << action->menu()->objectName();
        else
            out << action->objectName();
    }
    return out;
}

// The quoted value after a key such as `tool tip` in the state column; null when absent.
QString quoted(const QString &other, const QString &key)
{
    // The quote must follow the key after a single space, which keeps "icon" apart from "icon
    // text": for icon text "Pencil (⌘2)" the key "icon" finds nothing, while the key "icon text"
    // yields Pencil (⌘2). "no icon in menus" has no quote and does not match either.
    const QRegularExpression pattern(QRegularExpression::escape(key) +
                                     QStringLiteral(" \"([^\"]*)\""));
    const QRegularExpressionMatch match = pattern.match(other);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Builds the menu column of the action table from the live objects. For actionBring_Forward it
// starts at the Arrange menu, climbs to Edit, stops at the menu bar and returns "Edit / Arrange".
// An action that sits in no menu gives "-".
QString menuPath(const QAction *action)
{
    // An action may also be attached to widgets that are not menus; those are passed over. The
    // first menu found decides the result, so an action placed in two menus is reported under one
    // of them.
    for (QWidget *widget : action->associatedWidgets()) {
        const QMenu *menu = qobject_cast<QMenu *>(widget);
        if (!menu)
            continue;
        QStringList titles;
        // The climb relies on a submenu having its parent menu as parent widget. It ends at the
        // first ancestor that is not a QMenu, and also at a null parent, because qobject_cast of
        // null is null.
        for (const QWidget *w = menu; qobject_cast<const QMenu *>(w); w = w->parentWidget())
            titles.prepend(static_cast<const QMenu *>(w)->title());
        return titles.join(QStringLiteral(" / "));
    }
    return QStringLiteral("-");
}

// googletest constructs a new fixture object per test, so actions enabled or texts translated in
// one test do not reach the next one.
struct FormFixture : ::testing::Test
{
    void SetUp() override
    {
        // The window has to exist before setupUi, which fills it and sets the pointers in the
        // form.
        window = std::make_unique<QMainWindow>();
        form.setupUi(window.get());
    }

    // Looks among the window's direct children, which leaves out actions owned by menus or other
    // nested widgets. Gives null when no such action exists, so callers that dereference the
    // result must check it first.
    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }

    // Owns the window and with it the child objects. The form's pointers into that tree are valid
    // no longer than this window lives.
    std::unique_ptr<QMainWindow> window;
    Ui::MainWindow form;
};

TEST_F(FormFixture, EveryActionMatchesItsRow)
{
    // Compares the complete list of names first. Children are listed in the order they were added
    // to the window, so a missing, additional or moved action fails here; a new action needs its
    // row at the matching position in actionCases.
    QStringList names;
    for (const QAction *a : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        names << a->objectName();
    QStringList expectedNames;
    for (const ActionCase &c : actionCases)
        expectedNames << QLatin1String(c.name);
    EXPECT_EQ(names, expectedNames);

    // Checks the rows one by one. The trace adds the action's name to a failure, as the
    // expectations below look alike for all rows.
    for (const ActionCase &c : actionCases) {
        SCOPED_TRACE(c.name);
        const QAction *a = action(c.name);
        // Ends the whole test on a missing action, since the lines below dereference the pointer.
        // The name list above has by then already reported what differs.
        ASSERT_NE(a, nullptr);
        const QString other = QString::fromUtf8(c.other);
        // Whole items are compared, so "checked" is found in "checkable; checked" but not in
        // "checkable" alone.
        const QStringList flags = other.split(QStringLiteral("; "));
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
        // PortableText matches the table's notation; the native format would print other symbols
        // on macOS.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText),
                  QString::fromUtf8(c.shortcut));
        EXPECT_EQ(menuPath(a), QString::fromUtf8(c.menu));
        EXPECT_EQ(a->isCheckable(), flags.contains(QStringLiteral("checkable")));
        EXPECT_EQ(a->isChecked(), flags.contains(QStringLiteral("checked")));
        // Qt reports a hidden action as disabled.
        EXPECT_EQ(a->isEnabled(), !flags.contains(QStringLiteral("disabled")) &&
                                      !flags.contains(QStringLiteral("hidden")));
        EXPECT_EQ(a->isVisible(), !flags.contains(QStringLiteral("hidden")));
        // Searched as a substring of the full column and not as a flag. Without the phrase the
        // action must show its icon in menus, even if it has none.
        EXPECT_EQ(a->isIconVisibleInMenu(), !other.contains(QStringLiteral("no icon in menus")));

        const QString icon = quoted(other, QStringLiteral("icon"));
        // Works both ways: a row without a quoted icon requires a null icon, and a row with one
        // requires an icon that is set.
        EXPECT_EQ(a->icon().isNull(), icon.isEmpty());
        if (!icon.isEmpty()) {
            // The picture is drawn into the resources: the icon must find it.
            EXPECT_FALSE(a->icon().availableSizes().isEmpty());
            EXPECT_FALSE(QImage(icon).isNull());
        }
        const QString tip = quoted(other, QStringLiteral("tool tip"));
        // With no tool tip of its own, an action derives one from its text, and Qt strips
        // surrounding blanks on the way. Hence the trim: "Advanced " as text goes with "Advanced"
        // as tool tip. The icon text below follows the same rule.
        EXPECT_EQ(a->toolTip(), tip.isEmpty() ? a->text().trimmed() : tip);
        const QString iconText = quoted(other, QStringLiteral("icon text"));
        EXPECT_EQ(a->iconText(), iconText.isEmpty() ? a->text().trimmed() : iconText);
    }
}

// Compares title, parent and entries of the menus with menuCases, then the total number of menus
// and the order on the bar.
TEST_F(FormFixture, MenusHoldTheirEntriesInOrder)
{
    for (const MenuCase &c : menuCases) {
        SCOPED_TRACE(c.name);
        // Searches the whole tree, unlike the lookup of actions, because submenus are children of
        // other menus and not of the window.
        const QMenu *menu = window->findChild<QMenu *>(QLatin1String(c.name));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QLatin1String(c.title));
        ASSERT_NE(menu->parent(), nullptr);
        EXPECT_EQ(menu->parent()->objectName(), QLatin1String(c.parent));
        EXPECT_EQ(actualEntries(menu), expectedEntries(c.entries));
    }
    // Catches a menu that the window has but the table lacks, which the loop over the table cannot
    // notice. The cast keeps the comparison between signed numbers.
    EXPECT_EQ(window->findChildren<QMenu *>().size(), int(std::size(menuCases)));

    // The bar's order is checked on its own because the table follows another one: there Window
    // comes before Strokes, on the bar it is last.
    QStringList bar;
    for (const QAction *a : form.menuBar->actions())
        bar << a->text();
    EXPECT_EQ(bar.join(QStringLiteral(", ")),
              QStringLiteral("File, Edit, Tools, View, Strokes, Mask, Forms, Actions, Window"));
    // Empty, and still on the bar.
    EXPECT_TRUE(form.menuForms->actions().isEmpty());
    EXPECT_TRUE(form.menuForms->menuAction()->isVisible());
}

TEST_F(FormFixture, WindowStartsOnTheWelcomePage)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    // The window has not been shown in this test, so this is the size the form sets, untouched by
    // a window manager or screen.
    EXPECT_EQ(window->size(), QSize(1500, 1200));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellarin"));
    // QMainWindow animates docks by default, so false proves that the form switched it off.
    EXPECT_FALSE(window->isAnimated());
    EXPECT_EQ(window->centralWidget(), form.centralWidget);
    // QMainWindow creates an empty menu bar or status bar on request if it has none. Comparing
    // with the form's pointers proves that the form's own bars were installed, where a check for
    // non-null would pass in any case.
    EXPECT_EQ(window->menuBar(), form.menuBar);
    EXPECT_EQ(window->statusBar(), form.statusBar);
    EXPECT_EQ(form.stackedWidget->count(), 1);
    EXPECT_EQ(form.stackedWidget->currentIndex(), 0);
    EXPECT_EQ(form.stackedWidget->widget(0), form.welcomePage);
    EXPECT_EQ(form.welcomePage->parentWidget(), form.stackedWidget);
    // The page keeps the name its own form gives it.
    EXPECT_EQ(form.welcomePage->objectName(), QStringLiteral("WelcomePage"));
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("WelcomePage")), form.welcomePage);
    EXPECT_TRUE(form.statusBar->styleSheet().contains(QStringLiteral("background: #434650")));
    // Pointers of the record are the window's objects by name.
    EXPECT_EQ(form.actionOpen, action("actionOpen"));
    EXPECT_EQ(form.actionClear_All, action("actionClear_All"));
}

// Marks every text of one translation context.
class MarkingTranslator : public QTranslator
{
public:
    // Keeps the pointer without copying the text, so the context string must outlive the
    // translator; a literal does.
    explicit MarkingTranslator(const char *context) : context(context) {}
    QString translate(const char *c, const char *source, const char *, int) const override
    {
        // Contexts are compared by content, not by address. A null QString tells Qt that there is
        // no translation here, so texts of other contexts fall back to their source. Empty sources
        // are left alone too, or an empty text would turn into a bare "T:".
        return qstrcmp(c, context) == 0 && *source
                   ? QStringLiteral("T:") + QString::fromUtf8(source)
                   : QString();
    }
    // The base class counts as empty while no translation file is loaded. This one makes its texts
    // up in translate, so it has to say that it has some.
    bool isEmpty() const override { return false; }

private:
    const char *context;
};

// A marked text proves that the form asks for it in the context "MainWindow"; with a different
// context it would come back without the "T:".
TEST_F(FormFixture, TextsAreTranslatedInTheWindowsContext)
{
    MarkingTranslator translator("MainWindow");
    QCoreApplication::installTranslator(&translator);
    // Must run while the translator is installed. The strings are stored in the widgets at this
    // point, so the marks are still there after the translator is removed, until the next
    // retranslateUi.
    form.retranslateUi(window.get());
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("T:Pellarin"));
    EXPECT_EQ(form.actionOpen->text(), QStringLiteral("T:Open"));
    EXPECT_EQ(form.actionVectorMask->toolTip(), QStringLiteral("T:Ruler"));
    EXPECT_EQ(form.menuBatch->title(), QStringLiteral("T:Actions"));
    // With the translator gone, a second pass has to bring the source texts back, and the shortcut
    // must be the same after both passes.
    form.retranslateUi(window.get());
    EXPECT_EQ(form.actionOpen->text(), QStringLiteral("Open"));
    EXPECT_EQ(form.actionOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

// Two actions with one sequence make it ambiguous, and Qt then triggers neither. The map remembers
// which action took a sequence first, so a clash is reported with both names.
TEST_F(FormFixture, NoTwoActionsOfTheMenusShareASequence)
{
    QHash<QString, QString> owners;
    for (const QAction *a :
         window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Actions attached to no widget do not react to keys and may repeat a sequence: actionJPG
        // has Ctrl+E like actionExport, and actionTop_of_all has Ctrl+9 like actionStrong.
        if (a->shortcut().isEmpty() || a->associatedWidgets().isEmpty())
            continue;
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(owners.contains(key))
            << key.toStdString() << " on " << owners.value(key).toStdString() << " and "
            << a->objectName().toStdString();
        owners.insert(key, a->objectName());
    }
    // The number of table rows with both a shortcut and a menu. It shows that the filter above did
    // not skip too much; a clash would also lower it, since the second insert replaces the first.
    // Change it together with the table and with the same count in the key test below.
    EXPECT_EQ(owners.size(), 51);
}

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry a
// captured list. The test clears it before installing the handler.
QStringList messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages << message;
}

// Sends the real key sequences through Qt's shortcut handling, which also shows clashes that a
// comparison of the stored sequences would not.
TEST_F(FormFixture, EveryShortcutOfTheMenusFiresItsActionAlone)
{
    QStringList fired;
    const QList<QAction *> actions =
        window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction *a : actions) {
        // Six of the tools start disabled, and a disabled action ignores its shortcut.
        a->setEnabled(true);
        // Captures the list by reference and the action by value, as the loop variable changes.
        // The list is local to the test while the window lives until teardown, so nothing may
        // trigger an action after the test body ends.
        QObject::connect(a, &QAction::triggered, [&fired, a] { fired << a->objectName(); });
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Xvfb has no window manager to activate the window.
    QApplication::setActiveWindow(window.get());
    // Window shortcuts work in the active window. If activation failed, every sequence below would
    // fail for that one reason, so the test stops here.
    ASSERT_EQ(QApplication::activeWindow(), window.get());

    messages.clear();
    // Installed after the last ASSERT and restored after the loop. An ASSERT added in between
    // would return early and leave the recording handler in place for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    int tried = 0;
    for (QAction *a : actions) {
        if (a->shortcut().isEmpty() || !a->isVisible() || a->associatedWidgets().isEmpty())
            continue;
        // Emptied before each sequence, so the list holds what this one sequence triggered.
        fired.clear();
        QTest::keySequence(window.get(), a->shortcut());
        // Comparing with a list of one name fails if nothing fires, if the action fires twice or
        // if another one fires as well. Checkable actions change state here, which does not
        // matter, as triggered is emitted in both directions.
        EXPECT_EQ(fired, QStringList{a->objectName()}) << a->shortcut().toString().toStdString();
        ++tried;
    }
    qInstallMessageHandler(previous);
    // The same 51 actions as in the test before; without this count, a filter that skipped
    // everything would pass.
    EXPECT_EQ(tried, 51);
    // Qt prints this warning when an action receives an ambiguous shortcut. The check runs after
    // the earlier handler is back, so output from here on is no longer recorded.
    for (const QString &message : messages)
        EXPECT_FALSE(message.contains(QStringLiteral("Ambiguous shortcut overload")))
            << message.toStdString();
}

// Paints the window and checks what the user sees: the label's text, its picture and the
// background colour.
TEST_F(FormFixture, GrabShowsTheWelcomeArea)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage grab = window->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    // Written before the colour checks, so the picture is at hand when one of them fails.
    EXPECT_TRUE(grab.save(testArtifactPath("main-window-form", "main-window.png")));

    EXPECT_EQ(form.welcomePage->label->text(),
              QStringLiteral("Drop image or click to \n start wizard"));
    // ReturnByValue selects the overload that returns a QPixmap instead of a pointer to one.
    EXPECT_FALSE(form.welcomePage->label_2->pixmap(Qt::ReturnByValue).isNull());
    // Away from the picture and the text, inside the stack.
    const double ratio = grab.devicePixelRatio();
    // Points are chosen in the stack's coordinates and mapped to the window's, because the grab
    // covers the whole window with its bars.
    const QPoint corner = form.stackedWidget->mapTo(window.get(), QPoint(30, 30));
    const QPoint middleLeft =
        form.stackedWidget->mapTo(window.get(), QPoint(30, form.stackedWidget->height() / 2));
    // Widget coordinates are logical, while the image counts device pixels, hence the factor: at a
    // ratio of 2 the point (30, 100) is read at (60, 200). The failure message prints the logical
    // point.
    for (const QPoint &p : {corner, middleLeft})
        EXPECT_EQ(grab.pixelColor(p * ratio), QColor(0x44, 0x47, 0x51)) << p.x() << "," << p.y();
}

} // namespace
