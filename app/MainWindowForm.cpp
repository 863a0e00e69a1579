/*
 * Builds the main window's actions, menus, central stack and status bar from constant tables.
 * setupUi makes the objects and collects actions and menus in a hash by object name, then fills
 * the menus by looking up the names listed in each menu row. It ends by having retranslateUi set
 * the texts from the same tables and by connecting slots by name. Pointers to members tie a row to
 * the field of the form that receives its object, so a new entry needs both a declared field and a
 * row.
 */
#include "app/MainWindowForm.h"

#include "app/FormResources.h"
#include "app/WelcomePage.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>

#include <iterator>

namespace {

using Form = Ui::MainWindow;

// Bits that a row joins with |, so a new flag must take the next free power of two, 32. Checkable
// | Disabled is 1 | 4 = 5, and setupUi tests each bit separately.
enum ActionFlag : unsigned {
    Checkable = 1,
    // Shows only together with Checkable. The Rulers row is the one that uses it, with 1 | 2 = 3,
    // so the rulers start switched on.
    Checked = 2,
    // The action starts greyed out, and neither setupUi nor retranslateUi enables it again;
    // whoever makes the tool usable has to do that.
    Disabled = 4,
    // A hidden action may still be named in a menu, as actionTest is in Edit: it takes its place
    // in the order but shows no line until it is made visible.
    Hidden = 8,
    // Affects menus alone; a tool button for the same action would still show an icon.
    NoIconInMenu = 16,
};

// One action of the window. The member and the name of a row must mean the same action: the member
// decides which field is filled, the name is what menu rows and slot names refer to. A mix-up
// between two rows compiles and then puts the wrong action behind a field.
struct ActionRow
{
    // Pointer to a field of the form, not to an action: it is constant and becomes an action only
    // when applied to a form with ->*.
    QAction *Form::*member;
    // Becomes the object name. It must differ from all other action and menu names, because the
    // hash in setupUi keeps one object per name.
    const char *name;
    // Source text. QT_TRANSLATE_NOOP leaves the literal as it is and marks it for Qt's translation
    // tools; the lookup itself happens in retranslateUi.
    const char *text;
    // Null leaves the action without a shortcut. In portable text "Ctrl" stands for the Command
    // key on macOS and "Meta" for the Control key, so "Meta+A" is Control+A there.
    const char *shortcut; // portable text of QKeySequence
    const char *toolTip;  // null: Qt's default, the text
    const char *iconText; // null: Qt's default, the text
    // Path in the Qt resources, or null for an action without a picture.
    const char *icon;
    // ActionFlag bits; 0 gives a plain action that is enabled and visible.
    unsigned flags;
};

// In the order of creation. "V" and "Ctrl+7" would each stand on two actions of the menus, which
// Qt treats as ambiguous and then fires neither: Selector keeps "V" and Light keeps "Ctrl+7"
// (beside Strong and Middle), Vector Mask takes "Shift+L" and Ruler "R". "Ctrl+9" and "Ctrl+E" also
// stand twice, but Top of all and JPG are in no menu, where a shortcut stays inactive.
const ActionRow actionRows[] = {
    {&Form::actionZoom_In, "actionZoom_In", QT_TRANSLATE_NOOP("MainWindow", "Zoom In"), "Ctrl++",
     nullptr, nullptr, nullptr, 0},
    {&Form::actionZoom_Out, "actionZoom_Out", QT_TRANSLATE_NOOP("MainWindow", "Zoom Out"), "Ctrl+-",
     nullptr, nullptr, nullptr, 0},
    {&Form::actionClear, "actionClear", QT_TRANSLATE_NOOP("MainWindow", "Clear"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionZoom_to_Fit, "actionZoom_to_Fit", QT_TRANSLATE_NOOP("MainWindow", "Zoom To Fit"),
     "Ctrl+3", nullptr, nullptr, nullptr, 0},
    {&Form::actionShow_Rulers, "actionShow_Rulers", QT_TRANSLATE_NOOP("MainWindow", "Rulers"),
     "Ctrl+Shift+R", nullptr, nullptr, nullptr, Checkable | Checked},
    {&Form::actionSelectorTool, "actionSelectorTool", QT_TRANSLATE_NOOP("MainWindow", "Selector"),
     "V", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Selector (⌘1)"), nullptr, Checkable},
    {&Form::actionRender, "actionRender", QT_TRANSLATE_NOOP("MainWindow", "Render"), "Ctrl+Return",
     nullptr, nullptr, nullptr, 0},
    {&Form::actionOpen, "actionOpen", QT_TRANSLATE_NOOP("MainWindow", "Open"), "Ctrl+O", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionAuto, "actionAuto", QT_TRANSLATE_NOOP("MainWindow", "Auto Render"), "Meta+A",
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionPDF, "actionPDF", QT_TRANSLATE_NOOP("MainWindow", "PDF"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionPostscript, "actionPostscript", QT_TRANSLATE_NOOP("MainWindow", "Postscript"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionSVG, "actionSVG", QT_TRANSLATE_NOOP("MainWindow", "SVG"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionJPG, "actionJPG", QT_TRANSLATE_NOOP("MainWindow", "JPG"), "Ctrl+E", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionPage_setup, "actionPage_setup", QT_TRANSLATE_NOOP("MainWindow", "Page setup"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionCopy, "actionCopy", QT_TRANSLATE_NOOP("MainWindow", "Copy"), "Ctrl+C", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionPaste, "actionPaste", QT_TRANSLATE_NOOP("MainWindow", "Paste"), "Ctrl+V", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionDuplicate, "actionDuplicate",
     QT_TRANSLATE_NOOP("MainWindow", "Duplicate To Front"), "Ctrl+D", nullptr, nullptr, nullptr, 0},
    {&Form::actionGroup, "actionGroup", QT_TRANSLATE_NOOP("MainWindow", "Group"), "Ctrl+G", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionUngroup, "actionUngroup", QT_TRANSLATE_NOOP("MainWindow", "Ungroup"),
     "Ctrl+Shift+G", nullptr, nullptr, nullptr, 0},
    {&Form::actionTransform, "actionTransform", QT_TRANSLATE_NOOP("MainWindow", "Transform"),
     "Ctrl+T", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Transform (⌘T)"), nullptr, Checkable},
    {&Form::actionCancel, "actionCancel", QT_TRANSLATE_NOOP("MainWindow", "Cancel"), "Esc", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionApply, "actionApply", QT_TRANSLATE_NOOP("MainWindow", "Apply"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionSave, "actionSave", QT_TRANSLATE_NOOP("MainWindow", "Save"), "Ctrl+S", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionSave_As, "actionSave_As", QT_TRANSLATE_NOOP("MainWindow", "Save As"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionImport, "actionImport", QT_TRANSLATE_NOOP("MainWindow", "Import"), "Ctrl+I",
     nullptr, nullptr, nullptr, NoIconInMenu},
    {&Form::actionFile, "actionFile", QT_TRANSLATE_NOOP("MainWindow", "File "), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionNew, "actionNew", QT_TRANSLATE_NOOP("MainWindow", "New"), "Ctrl+N", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionOpen_Gallery, "actionOpen_Gallery",
     QT_TRANSLATE_NOOP("MainWindow", "Open Gallery"), "Ctrl+Shift+O", nullptr, nullptr, nullptr, 0},
    {&Form::actionNew_Gallery, "actionNew_Gallery", QT_TRANSLATE_NOOP("MainWindow", "New Gallery"),
     "Ctrl+Shift+N", nullptr, nullptr, nullptr, 0},
    {&Form::actionCut, "actionCut", QT_TRANSLATE_NOOP("MainWindow", "Cut"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionDelete, "actionDelete", QT_TRANSLATE_NOOP("MainWindow", "Delete"),
     "Ctrl+Backspace", nullptr, nullptr, nullptr, 0},
    {&Form::actionZoom_to_Selected, "actionZoom_to_Selected",
     QT_TRANSLATE_NOOP("MainWindow", "Zoom To Selected"), "Ctrl+2", nullptr, nullptr, nullptr, 0},
    {&Form::actionUndo, "actionUndo", QT_TRANSLATE_NOOP("MainWindow", "Undo"), "Ctrl+Z", nullptr,
     nullptr, nullptr, 0},
    {&Form::actionRedo, "actionRedo", QT_TRANSLATE_NOOP("MainWindow", "Redo"), "Ctrl+Shift+Z",
     nullptr, nullptr, nullptr, 0},
    {&Form::actionNew_section, "actionNew_section", QT_TRANSLATE_NOOP("MainWindow", "New Layer"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionCreate_preset, "actionCreate_preset",
     QT_TRANSLATE_NOOP("MainWindow", "Create preset"), "Ctrl+Shift+P", nullptr, nullptr, nullptr,
     0},
    {&Form::actionMask_Tool, "actionMask_Tool", QT_TRANSLATE_NOOP("MainWindow", "Mask Tool"),
     "Ctrl+Shift+M", nullptr, nullptr, nullptr, 0},
    {&Form::actionNew_strokes, "actionNew_strokes", QT_TRANSLATE_NOOP("MainWindow", "Add Template"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionPlace_Image, "actionPlace_Image", QT_TRANSLATE_NOOP("MainWindow", "Place Image"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionMask_Painter, "actionMask_Painter",
     QT_TRANSLATE_NOOP("MainWindow", "Mask Painter"), "W", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Mask Painter (⌘4)"), nullptr, Checkable | Disabled},
    {&Form::actionForm_creator, "actionForm_creator",
     QT_TRANSLATE_NOOP("MainWindow", "Form Creator"), "M", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Form Creator (⌘6)"), nullptr, Checkable | Disabled},
    {&Form::actionFrame_Control, "actionFrame_Control",
     QT_TRANSLATE_NOOP("MainWindow", "Frame Control"), "Ctrl+Shift+T", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Frame Control (⇧⌘T)"), nullptr, Checkable},
    {&Form::actionPencil, "actionPencil", QT_TRANSLATE_NOOP("MainWindow", "Pencil"), "B", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Pencil (⌘2)"), nullptr, Checkable | Disabled},
    {&Form::actionDuplicate_to_Back, "actionDuplicate_to_Back",
     QT_TRANSLATE_NOOP("MainWindow", "Duplicate To Back"), "Ctrl+Shift+D", nullptr, nullptr,
     nullptr, 0},
    {&Form::actionWizard, "actionWizard", QT_TRANSLATE_NOOP("MainWindow", "Wizard"), nullptr,
     nullptr, nullptr, ":/soda/resources/soda/wizard.png", 0},
    {&Form::actionFilling_mask_tool, "actionFilling_mask_tool",
     QT_TRANSLATE_NOOP("MainWindow", "Mask Bucket"), "G", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Mask Bucket (⌘5)"), nullptr, Checkable | Disabled},
    {&Form::actionLasso_mask_tool, "actionLasso_mask_tool",
     QT_TRANSLATE_NOOP("MainWindow", "Mask Lasso"), "L", nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Mask Lasso (⌘3)"), nullptr, Checkable | Disabled},
    {&Form::actionExport, "actionExport", QT_TRANSLATE_NOOP("MainWindow", "Export"), "Ctrl+E",
     nullptr, nullptr, nullptr, NoIconInMenu},
    {&Form::actionVectorMask, "actionVectorMask", QT_TRANSLATE_NOOP("MainWindow", "Vector Mask"),
     "Shift+L", QT_TRANSLATE_NOOP("MainWindow", "Ruler"),
     QT_TRANSLATE_NOOP("MainWindow", "Ruler (⌘7)"), nullptr, Checkable | Disabled},
    {&Form::actionAdvanced_controls, "actionAdvanced_controls",
     QT_TRANSLATE_NOOP("MainWindow", "Advanced Controls"), "Ctrl+Shift+W", nullptr, nullptr,
     nullptr, Checkable},
    {&Form::actionSelect_All, "actionSelect_All", QT_TRANSLATE_NOOP("MainWindow", "Select All"),
     "Ctrl+A", nullptr, nullptr, nullptr, 0},
    {&Form::actionShow_bounds, "actionShow_bounds", QT_TRANSLATE_NOOP("MainWindow", "Show bounds"),
     nullptr, nullptr, nullptr, ":/soda/resources/soda/eye_3.png", Checkable},
    {&Form::actionProperties, "actionProperties", QT_TRANSLATE_NOOP("MainWindow", "Properties"),
     nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionLayers, "actionLayers", QT_TRANSLATE_NOOP("MainWindow", "Layers"), nullptr,
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionHide_all, "actionHide_all", QT_TRANSLATE_NOOP("MainWindow", "Hide All"), nullptr,
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionBounds, "actionBounds", QT_TRANSLATE_NOOP("MainWindow", "Bounds"), "Ctrl+Shift+B",
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionSelection, "actionSelection", QT_TRANSLATE_NOOP("MainWindow", "Selection"),
     "Ctrl+Shift+S", nullptr, nullptr, nullptr, Checkable},
    {&Form::actionTop_of_all, "actionTop_of_all", QT_TRANSLATE_NOOP("MainWindow", "Top of all"),
     "Ctrl+9", nullptr, nullptr, nullptr, Checkable},
    {&Form::actionStrong, "actionStrong", QT_TRANSLATE_NOOP("MainWindow", "Strong"), "Ctrl+9",
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionMiddle, "actionMiddle", QT_TRANSLATE_NOOP("MainWindow", "Middle"), "Ctrl+8",
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionLight, "actionLight", QT_TRANSLATE_NOOP("MainWindow", "Light"), "Ctrl+7", nullptr,
     nullptr, nullptr, Checkable},
    {&Form::actionHistory, "actionHistory", QT_TRANSLATE_NOOP("MainWindow", "History"), nullptr,
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionTransform_Image, "actionTransform_Image",
     QT_TRANSLATE_NOOP("MainWindow", "Transform Image"), "Meta+Ctrl+T", nullptr, nullptr, nullptr,
     Checkable},
    {&Form::actionBring_to_Front, "actionBring_to_Front",
     QT_TRANSLATE_NOOP("MainWindow", "Bring To Front"), "Ctrl+Shift+]", nullptr, nullptr, nullptr,
     0},
    {&Form::actionBring_Forward, "actionBring_Forward",
     QT_TRANSLATE_NOOP("MainWindow", "Bring Forward"), "Ctrl+]", nullptr, nullptr, nullptr, 0},
    {&Form::actionSend_to_Back, "actionSend_to_Back",
     QT_TRANSLATE_NOOP("MainWindow", "Send To Back"), "Ctrl+Shift+[", nullptr, nullptr, nullptr, 0},
    {&Form::actionSend_Backward, "actionSend_Backward",
     QT_TRANSLATE_NOOP("MainWindow", "Send Backward"), "Ctrl+[", nullptr, nullptr, nullptr, 0},
    {&Form::actionClone_Strokes, "actionClone_Strokes",
     QT_TRANSLATE_NOOP("MainWindow", "Duplicate Strokes"), "Meta+Shift+D", nullptr, nullptr,
     nullptr, 0},
    {&Form::actionStrokes, "actionStrokes", QT_TRANSLATE_NOOP("MainWindow", "Strokes"), "Ctrl+6",
     QT_TRANSLATE_NOOP("MainWindow", "Show Stroks"), nullptr, nullptr, Checkable},
    {&Form::actionSource, "actionSource", QT_TRANSLATE_NOOP("MainWindow", "Source"), "Ctrl+0",
     QT_TRANSLATE_NOOP("MainWindow", "Show Source Image"), nullptr, nullptr, Checkable},
    {&Form::actionCopy_AICB, "actionCopy_AICB", QT_TRANSLATE_NOOP("MainWindow", "Copy AICB"),
     "Ctrl+Shift+C", nullptr, nullptr, nullptr, 0},
    {&Form::actionPaste_in_Front, "actionPaste_in_Front",
     QT_TRANSLATE_NOOP("MainWindow", "Paste In Front"), "Ctrl+F", nullptr, nullptr, nullptr, 0},
    {&Form::actionPaste_in_Back, "actionPaste_in_Back",
     QT_TRANSLATE_NOOP("MainWindow", "Paste In Back"), "Ctrl+B", nullptr, nullptr, nullptr, 0},
    {&Form::actionForm_Preview, "actionForm_Preview",
     QT_TRANSLATE_NOOP("MainWindow", "Form Preview"), "Ctrl+Shift+Return",
     QT_TRANSLATE_NOOP("MainWindow", "Render Form without Mask"), nullptr, nullptr, 0},
    {&Form::actionShow_Status_Bar, "actionShow_Status_Bar",
     QT_TRANSLATE_NOOP("MainWindow", "Status Bar"), nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionAbout, "actionAbout", QT_TRANSLATE_NOOP("MainWindow", "About"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionExpand, "actionExpand", QT_TRANSLATE_NOOP("MainWindow", "Expand"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionContract, "actionContract", QT_TRANSLATE_NOOP("MainWindow", "Contract"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionBorder, "actionBorder", QT_TRANSLATE_NOOP("MainWindow", "Border"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionInvert, "actionInvert", QT_TRANSLATE_NOOP("MainWindow", "Invert"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionParameters_Selection, "actionParameters_Selection",
     QT_TRANSLATE_NOOP("MainWindow", "Parameters Selection"), nullptr, nullptr, nullptr, nullptr,
     Checkable},
    {&Form::actionPreferences, "actionPreferences", QT_TRANSLATE_NOOP("MainWindow", "Preferences"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionFusion_Of_Templates, "actionFusion_Of_Templates",
     QT_TRANSLATE_NOOP("MainWindow", "Fusion Templates"), nullptr, nullptr, nullptr, nullptr,
     Checkable},
    {&Form::actionSave_Image, "actionSave_Image", QT_TRANSLATE_NOOP("MainWindow", "Save Image"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionLocal, "actionLocal", QT_TRANSLATE_NOOP("MainWindow", "Local"), nullptr, nullptr,
     nullptr, nullptr, Checkable},
    {&Form::actionPin_To_Form, "actionPin_To_Form", QT_TRANSLATE_NOOP("MainWindow", "Pin To Form"),
     nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionZoom, "actionZoom", QT_TRANSLATE_NOOP("MainWindow", "Zoom"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionZoomToolbar, "actionZoomToolbar", QT_TRANSLATE_NOOP("MainWindow", "Zoom"),
     nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionEdit_Sources, "actionEdit_Sources",
     QT_TRANSLATE_NOOP("MainWindow", "Edit Sources"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionContinuity, "actionContinuity", QT_TRANSLATE_NOOP("MainWindow", "Continuity"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionDashes, "actionDashes", QT_TRANSLATE_NOOP("MainWindow", "Dashes"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionBasrelief, "actionBasrelief", QT_TRANSLATE_NOOP("MainWindow", "Basrelief"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionThickness, "actionThickness", QT_TRANSLATE_NOOP("MainWindow", "Thickness"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionAsd, "actionAsd", QT_TRANSLATE_NOOP("MainWindow", "asd"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionS, "actionS", QT_TRANSLATE_NOOP("MainWindow", "s"), nullptr, nullptr, nullptr,
     nullptr, 0},
    {&Form::actionPreview, "actionPreview", QT_TRANSLATE_NOOP("MainWindow", "Preview"), nullptr,
     nullptr, nullptr, nullptr, Checkable},
    {&Form::actionClone_to_Form, "actionClone_to_Form",
     QT_TRANSLATE_NOOP("MainWindow", "Clone to Form"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionReverse_Curve, "actionReverse_Curve",
     QT_TRANSLATE_NOOP("MainWindow", "Reverse Curve"), "Ctrl+R", nullptr, nullptr, nullptr, 0},
    {&Form::actionEdges, "actionEdges", QT_TRANSLATE_NOOP("MainWindow", "Edges"), nullptr, nullptr,
     nullptr, nullptr, Checkable},
    {&Form::actionImage, "actionImage", QT_TRANSLATE_NOOP("MainWindow", "Image"), nullptr, nullptr,
     nullptr, nullptr, 0},
    {&Form::actionSquare, "actionSquare", QT_TRANSLATE_NOOP("MainWindow", "Square"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionCircle, "actionCircle", QT_TRANSLATE_NOOP("MainWindow", "Circle"), nullptr,
     nullptr, nullptr, nullptr, 0},
    {&Form::actionAdd_Vector_2, "actionAdd_Vector_2",
     QT_TRANSLATE_NOOP("MainWindow", "Create Vector"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionGathers, "actionGathers", QT_TRANSLATE_NOOP("MainWindow", "3D"), nullptr, nullptr,
     nullptr, nullptr, Checkable},
    {&Form::actionInsert_Bottom, "actionInsert_Bottom",
     QT_TRANSLATE_NOOP("MainWindow", "Insert Above"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Under, "actionInsert_Under",
     QT_TRANSLATE_NOOP("MainWindow", "Insert Under"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Left, "actionInsert_Left", QT_TRANSLATE_NOOP("MainWindow", "Insert Left"),
     nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Edge_Right, "actionInsert_Edge_Right",
     QT_TRANSLATE_NOOP("MainWindow", "Right"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Edge_Left, "actionInsert_Edge_Left",
     QT_TRANSLATE_NOOP("MainWindow", "Left"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Edge_Above, "actionInsert_Edge_Above",
     QT_TRANSLATE_NOOP("MainWindow", "Above"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionInsert_Edge_Under, "actionInsert_Edge_Under",
     QT_TRANSLATE_NOOP("MainWindow", "Under"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionTest, "actionTest", QT_TRANSLATE_NOOP("MainWindow", "Test"), nullptr, nullptr,
     nullptr, nullptr, Hidden},
    {&Form::actionRuler, "actionRuler", QT_TRANSLATE_NOOP("MainWindow", "Ruler"), "R", nullptr,
     nullptr, nullptr, Checkable},
    {&Form::actionWrinckles, "actionWrinckles", QT_TRANSLATE_NOOP("MainWindow", "Wrinckles"),
     nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionTemplate_properties, "actionTemplate_properties",
     QT_TRANSLATE_NOOP("MainWindow", "Advanced "), nullptr, nullptr, nullptr, nullptr, Checkable},
    {&Form::actionConvert_to_Handmade, "actionConvert_to_Handmade",
     QT_TRANSLATE_NOOP("MainWindow", "Convert to Handmade"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionTransformTopBar, "actionTransformTopBar",
     QT_TRANSLATE_NOOP("MainWindow", "Transform"), nullptr,
     QT_TRANSLATE_NOOP("MainWindow", "Transform top bar"), nullptr, nullptr, Checkable},
    {&Form::actionApply_to_files, "actionApply_to_files",
     QT_TRANSLATE_NOOP("MainWindow", "Apply To Files"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionIndexed_Color, "actionIndexed_Color",
     QT_TRANSLATE_NOOP("MainWindow", "Indexed Color"), nullptr, nullptr, nullptr, nullptr, 0},
    {&Form::actionClear_All, "actionClear_All", QT_TRANSLATE_NOOP("MainWindow", "Clear All Images"),
     nullptr, nullptr, nullptr, nullptr, 0},
};

// One menu. A parent must stand in an earlier row than its children, because setupUi reads the
// parent's field while it makes the child: Edit comes before Arrange. The entries are free of that
// order, since they are resolved after all menus exist; Edit names menuEdges, which is made three
// rows later.
struct MenuRow
{
    QMenu *Form::*member;
    // Object name and also the word by which another row's entries place this menu as a submenu.
    const char *name;
    // Settles ownership, not position. A submenu appears where its parent's entries name it, and a
    // menu of the bar appears only if menuBarOrder lists it too.
    QMenu *Form::*parent; // null: the menu bar
    // Source text in the "MainWindow" context, translated each time retranslateUi runs.
    const char *title;
    // Object names of the entries in order, separated by blanks; "|" stands for a separator and
    // a menu's name for its submenu.
    const char *entries;
};

// In the order of creation and of the record.
const MenuRow menuRows[] = {
    {&Form::menuFile, "menuFile", nullptr, QT_TRANSLATE_NOOP("MainWindow", "File"),
     "actionNew actionOpen actionSave actionSave_As | menuRecent_files | actionImport actionExport "
     "| actionNew_Gallery actionOpen_Gallery | actionAbout actionPreferences actionSave_Image"},
    {&Form::menuRecent_files, "menuRecent_files", &Form::menuFile,
     QT_TRANSLATE_NOOP("MainWindow", "Recent files"), "actionFile"},
    {&Form::menuEdit, "menuEdit", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Edit"),
     "actionUndo actionRedo | actionCopy actionCopy_AICB actionCut actionPaste "
     "actionPaste_in_Front actionPaste_in_Back actionDuplicate actionDuplicate_to_Back "
     "actionClone_to_Form | actionDelete | actionSelect_All | menuEdges | menuArrange | "
     "menuSource_Image actionClear_All | actionReverse_Curve actionTest actionConvert_to_Handmade"},
    {&Form::menuArrange, "menuArrange", &Form::menuEdit, QT_TRANSLATE_NOOP("MainWindow", "Arrange"),
     "actionBring_to_Front actionBring_Forward | actionSend_to_Back actionSend_Backward"},
    {&Form::menuSource_Image, "menuSource_Image", &Form::menuEdit,
     QT_TRANSLATE_NOOP("MainWindow", "Source Image"),
     "actionContinuity actionThickness actionDashes actionBasrelief"},
    {&Form::menuEdges, "menuEdges", &Form::menuEdit, QT_TRANSLATE_NOOP("MainWindow", "Insert Edge"),
     "actionInsert_Edge_Right actionInsert_Edge_Left actionInsert_Edge_Above "
     "actionInsert_Edge_Under"},
    {&Form::menuTools, "menuTools", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Tools"),
     "actionSelectorTool actionPencil actionLasso_mask_tool actionVectorMask actionMask_Painter "
     "actionFilling_mask_tool actionForm_creator actionRuler"},
    {&Form::menuView, "menuView", nullptr, QT_TRANSLATE_NOOP("MainWindow", "View"),
     "actionZoom_In actionZoom_Out actionZoom_to_Fit actionZoom_to_Selected | actionShow_Rulers "
     "actionShow_Status_Bar | actionBounds actionSelection | menuBackground | actionSource "
     "actionStrokes actionStrong actionMiddle actionLight"},
    {&Form::menuBackground, "menuBackground", &Form::menuView,
     QT_TRANSLATE_NOOP("MainWindow", "Background"), "actionImage"},
    {&Form::menuWindow, "menuWindow", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Window"),
     "actionProperties actionLayers actionHistory actionPreview actionTemplate_properties | "
     "actionZoomToolbar actionTransformTopBar"},
    {&Form::menuStrokes, "menuStrokes", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Strokes"),
     "actionRender actionForm_Preview actionAuto | actionGroup actionUngroup | actionTransform "
     "actionFrame_Control actionTransform_Image | actionNew_section actionNew_strokes | "
     "actionFusion_Of_Templates"},
    {&Form::menuMask_2, "menuMask_2", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Mask"),
     "actionLocal actionPin_To_Form | actionBorder actionExpand actionContract actionInvert | "
     "actionAdd_Vector_2"},
    {&Form::menuForms, "menuForms", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Forms"), ""},
    {&Form::menuBatch, "menuBatch", nullptr, QT_TRANSLATE_NOOP("MainWindow", "Actions"),
     "actionApply_to_files actionIndexed_Color"},
};

// Left to right.
QMenu *Form::*const menuBarOrder[] = {
    &Form::menuFile,   &Form::menuEdit,  &Form::menuTools, &Form::menuView,   &Form::menuStrokes,
    &Form::menuMask_2, &Form::menuForms, &Form::menuBatch, &Form::menuWindow,
};

// Set on the status bar, the rules also reach labels and progress bars placed inside it. Qt reads
// eight digits as alpha, red, green, blue, so #ffdcdfe9 is the opaque colour #dcdfe9. The zero
// border on ::item removes the frame that a style may draw around each widget of the bar.
const char statusBarStyle[] =
    "QLabel{\n\tcolor: #ffdcdfe9;\n}\n"
    "QStatusBar{\n\tbackground: #434650;\n}\n"
    "QStatusBar::item {\n\tborder: 0px;\n}\n"
    "QProgressBar{\n\tborder: 0px;\n\ttext-align: center;\n"
    "\tbackground-color: #c4c6d2;\n}\n"
    "QProgressBar::chunk{\n\tbackground-color: #a8abb4;\n\twidth: 2px;\n}";

// Looks a table text up in the context under which QT_TRANSLATE_NOOP marked it. The two context
// names must stay equal, or the translation is not found and the source text comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

// Call it once for a window, before anything uses the form's fields. The objects end up owned by
// the window or by one of its children, so Qt deletes them with the window and the form's pointers
// must not be used after that. A second call would make a second set of actions and leave the
// first one attached to the window.
void Ui::MainWindow::setupUi(QMainWindow *window)
{
    // Stands ahead of the icons: a path that begins with ":/" finds nothing until the resource
    // data behind it is registered.
    initFormResources();
    // A name the caller has already given is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // Only a start size; the layouts follow whatever size the window gets later.
    window->resize(1500, 1200);
    // With this policy Qt delivers a right click to the widget's contextMenuEvent() handler.
    window->setContextMenuPolicy(Qt::DefaultContextMenu);
    window->setStyleSheet(QString());
    // Docks and tool bars jump to their new place instead of sliding there.
    window->setAnimated(false);

    // Entries of the menus by object name, filled as the objects are made.
    QHash<QString, QAction *> entries;
    // Room for all actions and menus at once, so the hash need not grow while it is filled.
    // std::size gives an unsigned type, hence the cast.
    entries.reserve(int(std::size(actionRows) + std::size(menuRows)));
    // Actions come before the menus because the menu entries refer to them. Their texts and
    // shortcuts are still missing after this loop and are set by retranslateUi.
    for (const ActionRow &row : actionRows) {
        // The window owns the action, so one that stands in no menu, such as actionClear, is
        // deleted with the window as well.
        QAction *action = new QAction(window);
        action->setObjectName(QLatin1String(row.name));
        // Must precede the Checked test, since a check mark counts only on a checkable action. For
        // Rulers the flags are 3: 3 & 1 and 3 & 2 are set, 3 & 4 is not, so it ends up checkable,
        // checked and enabled.
        if (row.flags & Checkable)
            action->setCheckable(true);
        // No slot is connected by name yet, so the toggled signal sent here starts nothing in the
        // window.
        if (row.flags & Checked)
            action->setChecked(true);
        // The Pencil row has flags 5, and 5 & 4 = 4, so it starts disabled.
        if (row.flags & Disabled)
            action->setEnabled(false);
        if (row.flags & Hidden)
            action->setVisible(false);
        if (row.flags & NoIconInMenu)
            action->setIconVisibleInMenu(false);
        // Skipped for a null path, which leaves the action with no icon at all.
        if (row.icon) {
            QIcon icon;
            // The empty QSize gives no size hint. A single picture is enough: Qt falls back on it
            // for the other modes and for the checked state, which matters for the checkable
            // actionShow_bounds.
            icon.addFile(QString::fromUtf8(row.icon), QSize(), QIcon::Normal, QIcon::Off);
            action->setIcon(icon);
        }
        // The dot binds tighter than ->*, so this reads row.member first and then fills that field
        // of this form.
        this->*row.member = action;
        // Inserting a name a second time would replace the earlier action, and menus would then
        // show the later one.
        entries.insert(action->objectName(), action);
    }

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    horizontalLayout = new QHBoxLayout(centralWidget);
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Without margins the pages reach the edges of the central area. The spacing of 6 has no
    // effect as long as the stack is the only item in the layout.
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(centralWidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setLineWidth(0);
    // The leading :: picks the class at global scope, whatever the Ui namespace holds under that
    // name. It is made without a parent because addWidget takes it over.
    welcomePage = new ::WelcomePage();
    // Has to be the first page added: togglePanels and focusNextPrevChild take index 0 to mean the
    // welcome page.
    stackedWidget->addWidget(welcomePage);
    horizontalLayout->addWidget(stackedWidget);
    // From here on the window owns the central widget and sizes it.
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // A start value with the width given to resize above; the window's layout places the bar once
    // it is set.
    menuBar->setGeometry(QRect(0, 0, 1500, 22));
    // First pass over the menus: make them all and register them, but leave them empty, so that
    // the second pass can resolve a name from any row.
    for (const MenuRow &row : menuRows) {
        // The cast is needed because QMenu and QMenuBar pointers have no common type for the
        // conditional. For Recent files this gives menuFile, filled one row earlier; for File
        // itself it gives the menu bar.
        QWidget *parent = row.parent ? static_cast<QWidget *>(this->*row.parent) : menuBar;
        QMenu *menu = new QMenu(parent);
        menu->setObjectName(QLatin1String(row.name));
        this->*row.member = menu;
        // menuAction() is the action that opens the menu. Storing it under the menu's name lets
        // the entries treat a submenu just like a command.
        entries.insert(menu->objectName(), menu->menuAction());
    }
    window->setMenuBar(menuBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    // A default font has no property set by hand, so the bar keeps following the application's
    // font.
    statusBar->setFont(QFont());
    statusBar->setStyleSheet(QLatin1String(statusBarStyle));
    window->setStatusBar(statusBar);

    // The order on the bar differs from the order of creation: Window is made before Strokes but
    // stands last here. Submenus are not in this list, as their parents' entries place them.
    for (QMenu *Form::*menu : menuBarOrder)
        menuBar->addAction((this->*menu)->menuAction());
    // Second pass: every name can now be found, whichever row made its object.
    for (const MenuRow &row : menuRows) {
        QMenu *menu = this->*row.member;
        // Arrange gives five parts: two commands, "|" and two more commands. Forms has an empty
        // string and yields no parts, so it stays an empty menu; without SkipEmptyParts it would
        // yield one empty name. Entries that run over several literals need a blank at each break,
        // or two names would join into one.
        const QStringList names =
            QString::fromLatin1(row.entries).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : names) {
            // Other words must match an object name exactly, including upper and lower case:
            // value() returns a null pointer for an unknown key, and the entry would then be
            // missing from the menu.
            if (name == QLatin1String("|"))
                menu->addSeparator();
            else
                menu->addAction(entries.value(name));
        }
    }

    // Possible only now, because it goes through the field of each action and menu row.
    retranslateUi(window);
    // The window opens on the welcome page.
    stackedWidget->setCurrentIndex(0);
    // Must come after the object names are set, since Qt matches slots of the form on_<object
    // name>_<signal> against them: on_actionOpen_triggered goes to actionOpen. Renaming an action
    // or its slot alone breaks the link without a compile error. actionCopy is connected by hand
    // in connectClipboardActions, and a slot named on_actionCopy_triggered would run in addition
    // to that.
    QMetaObject::connectSlotsByName(window);
}

// Sets the texts and shortcuts in the current language. It may be called again after a change of
// translator, since it overwrites texts and leaves check marks, enabled states and menu entries
// alone. setupUi must have run first, because the fields are used without a test for null.
void Ui::MainWindow::retranslateUi(QMainWindow *window)
{
    window->setWindowTitle(tr("Pellarin"));
    for (const ActionRow &row : actionRows) {
        QAction *action = this->*row.member;
        action->setText(tr(row.text));
        // This is the text a tool button shows. For actions without one Qt derives it from the
        // text just set, so it changes with the language by itself.
        if (row.iconText)
            action->setIconText(tr(row.iconText));
        // Vector Mask, for example, shows "Ruler" here, while a null leaves the tip to follow the
        // action's text.
        if (row.toolTip)
            action->setToolTip(tr(row.toolTip));
        // The shortcut passes through the translation as well, so a translated one must again be
        // portable text, such as "Ctrl+Shift+R". Without a translation the table's own text is
        // parsed.
        if (row.shortcut)
            action->setShortcut(
                QKeySequence::fromString(tr(row.shortcut), QKeySequence::PortableText));
    }
    // Setting a title also updates the menu's action, so the new text appears on the bar and in
    // the parent menu without touching either.
    for (const MenuRow &row : menuRows)
        (this->*row.member)->setTitle(tr(row.title));
}
