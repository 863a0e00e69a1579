/*
 * Gathers in one plain record the pointers through which the main window reaches its actions,
 * menus and widgets. They all start as null, so control has to run from construction through
 * setupUi before a member is dereferenced, and retranslateUi can only label objects that exist by
 * then. The work behind a command sits in slots of the window class, such as the gallery and
 * preset slots in app/MainWindowGalleries.cpp. A slot meets its action through matching names at
 * run time, not through a call that the compiler checks.
 */
#pragma once

// Forward declarations are enough because the record holds only pointers and takes the window by
// pointer. A source file that calls into one of these objects has to include the matching Qt
// header itself.
class QAction;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QStatusBar;
class QWidget;
// Declared outside namespace Ui so that the member below can name the global class with a leading
// ::, even if Ui gains a class of the same name.
class WelcomePage;

namespace Ui {

// The main window's form: its commands as actions, the menu bar, the central stack with the
// welcome page as page 0, and the status bar. The actions carry no behaviour; setupUi ends by
// connecting the window's slots by name (on_actionOpen_triggered for actionOpen). Every pointer
// is non-owning: the actions belong to the window, the widgets to their Qt parents.
class MainWindow
{
public:
    // Qt matches a slot such as on_actionZoom_In_triggered against the action's object name.
    // Renaming an action therefore means changing its object name and its slot together; a
    // mismatch still compiles and leaves the command without its connection.
    QAction *actionZoom_In = nullptr;
    QAction *actionZoom_Out = nullptr;
    QAction *actionClear = nullptr;
    QAction *actionZoom_to_Fit = nullptr;
    QAction *actionShow_Rulers = nullptr;
    QAction *actionSelectorTool = nullptr;
    QAction *actionRender = nullptr;
    QAction *actionOpen = nullptr;
    QAction *actionAuto = nullptr;
    QAction *actionPDF = nullptr;
    QAction *actionPostscript = nullptr;
    QAction *actionSVG = nullptr;
    QAction *actionJPG = nullptr;
    QAction *actionPage_setup = nullptr;
    QAction *actionCopy = nullptr;
    QAction *actionPaste = nullptr;
    QAction *actionDuplicate = nullptr;
    QAction *actionGroup = nullptr;
    QAction *actionUngroup = nullptr;
    QAction *actionTransform = nullptr;
    QAction *actionCancel = nullptr;
    QAction *actionApply = nullptr;
    QAction *actionSave = nullptr;
    QAction *actionSave_As = nullptr;
    QAction *actionImport = nullptr;
    QAction *actionFile = nullptr;
    QAction *actionNew = nullptr;
    // Triggers MainWindow::on_actionOpen_Gallery_triggered, which is separate from the slot name
    // that actionOpen would match.
    QAction *actionOpen_Gallery = nullptr;
    QAction *actionNew_Gallery = nullptr;
    QAction *actionCut = nullptr;
    QAction *actionDelete = nullptr;
    QAction *actionZoom_to_Selected = nullptr;
    QAction *actionUndo = nullptr;
    QAction *actionRedo = nullptr;
    QAction *actionNew_section = nullptr;
    // Triggers MainWindow::on_actionCreate_preset_triggered, which may append a preset before its
    // editor opens and take it out again on rejection.
    QAction *actionCreate_preset = nullptr;
    QAction *actionMask_Tool = nullptr;
    QAction *actionNew_strokes = nullptr;
    QAction *actionPlace_Image = nullptr;
    QAction *actionMask_Painter = nullptr;
    QAction *actionForm_creator = nullptr;
    QAction *actionFrame_Control = nullptr;
    QAction *actionPencil = nullptr;
    QAction *actionDuplicate_to_Back = nullptr;
    QAction *actionWizard = nullptr;
    QAction *actionFilling_mask_tool = nullptr;
    QAction *actionLasso_mask_tool = nullptr;
    QAction *actionExport = nullptr;
    QAction *actionVectorMask = nullptr;
    QAction *actionAdvanced_controls = nullptr;
    QAction *actionSelect_All = nullptr;
    QAction *actionShow_bounds = nullptr;
    QAction *actionProperties = nullptr;
    QAction *actionLayers = nullptr;
    QAction *actionHide_all = nullptr;
    QAction *actionBounds = nullptr;
    QAction *actionSelection = nullptr;
    QAction *actionTop_of_all = nullptr;
    QAction *actionStrong = nullptr;
    QAction *actionMiddle = nullptr;
    QAction *actionLight = nullptr;
    QAction *actionHistory = nullptr;
    // A different object from actionTransform and actionTransformTopBar; the name match uses the
    // whole name, so a slot for one does not serve the others.
    QAction *actionTransform_Image = nullptr;
    QAction *actionBring_to_Front = nullptr;
    QAction *actionBring_Forward = nullptr;
    QAction *actionSend_to_Back = nullptr;
    QAction *actionSend_Backward = nullptr;
    QAction *actionClone_Strokes = nullptr;
    QAction *actionStrokes = nullptr;
    QAction *actionSource = nullptr;
    QAction *actionCopy_AICB = nullptr;
    QAction *actionPaste_in_Front = nullptr;
    QAction *actionPaste_in_Back = nullptr;
    QAction *actionForm_Preview = nullptr;
    QAction *actionShow_Status_Bar = nullptr;
    QAction *actionAbout = nullptr;
    QAction *actionExpand = nullptr;
    QAction *actionContract = nullptr;
    QAction *actionBorder = nullptr;
    QAction *actionInvert = nullptr;
    QAction *actionParameters_Selection = nullptr;
    QAction *actionPreferences = nullptr;
    QAction *actionFusion_Of_Templates = nullptr;
    QAction *actionSave_Image = nullptr;
    QAction *actionLocal = nullptr;
    QAction *actionPin_To_Form = nullptr;
    QAction *actionZoom = nullptr;
    QAction *actionZoomToolbar = nullptr;
    QAction *actionEdit_Sources = nullptr;
    QAction *actionContinuity = nullptr;
    QAction *actionDashes = nullptr;
    QAction *actionBasrelief = nullptr;
    QAction *actionThickness = nullptr;
    QAction *actionAsd = nullptr;
    QAction *actionS = nullptr;
    QAction *actionPreview = nullptr;
    QAction *actionClone_to_Form = nullptr;
    QAction *actionReverse_Curve = nullptr;
    QAction *actionEdges = nullptr;
    QAction *actionImage = nullptr;
    QAction *actionSquare = nullptr;
    QAction *actionCircle = nullptr;
    QAction *actionAdd_Vector_2 = nullptr;
    QAction *actionGathers = nullptr;
    QAction *actionInsert_Bottom = nullptr;
    QAction *actionInsert_Under = nullptr;
    QAction *actionInsert_Left = nullptr;
    // The four Insert_Edge actions are distinct from the Insert actions above, and
    // actionInsert_Edge_Under and actionInsert_Under differ by one word only.
    QAction *actionInsert_Edge_Right = nullptr;
    QAction *actionInsert_Edge_Left = nullptr;
    QAction *actionInsert_Edge_Above = nullptr;
    QAction *actionInsert_Edge_Under = nullptr;
    QAction *actionTest = nullptr;
    QAction *actionRuler = nullptr;
    QAction *actionWrinckles = nullptr;
    QAction *actionTemplate_properties = nullptr;
    QAction *actionConvert_to_Handmade = nullptr;
    QAction *actionTransformTopBar = nullptr;
    QAction *actionApply_to_files = nullptr;
    QAction *actionIndexed_Color = nullptr;
    QAction *actionClear_All = nullptr;
    // These are raw pointers, not QPointer: if a widget is deleted while the window lives on, its
    // member keeps the old address and does not turn null.
    QWidget *centralWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    // Page indexes count from 0 and the welcome page holds index 0, so inserting a page before it
    // would shift every index that other code relies on.
    QStackedWidget *stackedWidget = nullptr;
    ::WelcomePage *welcomePage = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuRecent_files = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuArrange = nullptr;
    QMenu *menuSource_Image = nullptr;
    // The menu and actionEdges are separate objects, as are menuStrokes and actionStrokes; the
    // prefix tells them apart.
    QMenu *menuEdges = nullptr;
    QMenu *menuTools = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuBackground = nullptr;
    QMenu *menuWindow = nullptr;
    QMenu *menuStrokes = nullptr;
    QMenu *menuMask_2 = nullptr;
    QMenu *menuForms = nullptr;
    QMenu *menuBatch = nullptr;
    QStatusBar *statusBar = nullptr;

    // Builds everything on the window; called once, before any other use of the record.
    void setupUi(QMainWindow *window);
    // Window title, action texts, icon texts, tool tips, shortcuts and menu titles, in the
    // translation context "MainWindow".
    void retranslateUi(QMainWindow *window);
};

} // namespace Ui
