#include "app/MainWindow.h"

#include "app/CnetralGlWidget.h"
#include "app/MainWindowForm.h"
#include "app/QmlPanelHost.h"
#include "app/ScreenFit.h"
#include "app/ToolbarForm.h"
#include "app/WelcomePage.h"
#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "model/BackgroundData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LogCategories.h"
#include "model/vEnvironment.h"
#include "model/vPluginsManager.h"
#include "panels/AAdvancedPropertiesForm.h"
#include "panels/CanvasToolServices.h"
#include "panels/PreviewForm.h"
#include "presets/PresetKinds.h"
#include "presets/PresetsPackageData.h"
#include "presets/ProjectWizard.h"
#include "presets/vGalleriesManager.h"
#include "project/DocumentKinds.h"
#include "project/FormCreatorHandler.h"
#include "project/HistoryWidget.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"
#include "qmlbridge/QtQuick2ApplicationViewer.h"
#include "qmlbridge/vDataServer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

const char *const ResetSettingsSwitch = "--reset_settings";

// The dock title bars show a dark band with the title centred and the close and float buttons
// at the left, drawn from our own pictures.
const char *const WindowStyleSheet =
    "QMainWindow { \tbackground-color: #434650;}\n"
    "QMainWindow::separator { \tbackground: #434650; \twidth: 1px; \theight: 1px;}\n"
    "QWidget {background-color: #434650;    color: #eef1f8;   font-size:11px;}\n"
    "QWidget:disabled {color: #8e9198;}\n"
    "QScrollBar {border: 1px; background: #44474e;}\n"
    "QScrollBar::disabled {background-color: transparent;}\n"
    "QScrollBar::handle {background: #30333a; border-radius: 4px;}\n"
    "QScrollBar::handle:disabled {background: none;}\n"
    "QScrollBar::add-line:horizontal {background: none; subcontrol-origin: margin;}\n"
    "QScrollBar::sub-line {background: none; subcontrol-origin: margin;}\n"
    "QScrollBar::add-page, QScrollBar::sub-page {background: none;}\n"
    "QScrollBar:vertical {width: 12px; padding-top: 2px; padding-bottom: 2px;}\n"
    "QScrollBar::handle:vertical {min-height: 20px; margin-left: 2px; margin-right: 2px;}\n"
    "QScrollBar::add-line:vertical {height: 0px; subcontrol-position: bottom;}\n"
    "QScrollBar::sub-line:vertical {height: 0px; subcontrol-position: top;}\n"
    "QToolButton {background-color: #30333a; border: 1px solid  #30333a; border-radius: 3px;}\n"
    "QToolButton:hover {border: 1px solid gray;}\n"
    "QToolButton:pressed, QToolButton:checked {background-color: lightgray;}\n"
    "QTreeWidget {background-color: #30333a; border:1px solid #30333a; color: white;}\n"
    "QMenu::item:selected {background: rgba(100, 100, 100, 150);}\n"
    "QDockWidget {background-color: #434650; titlebar-close-icon: "
    "url(:/images/resources/empty-14.png); titlebar-normal-icon: "
    "url(:/images/resources/empty-14.png);}\n"
    "QDockWidget::title {background: #30333a; text-align: center; padding-left: 40px; "
    "padding-right: 40px;}\n"
    "QDockWidget::close-button {subcontrol-position: left; position: absolute; left: 6px;  "
    "border: 1px solid transparent; background: transparent; image: "
    "url(:/images/resources/title_close.png); width: 12; height: 12;}\n"
    "QDockWidget::float-button {subcontrol-position: left; position: absolute; left: 22px;  "
    "border: 1px solid transparent; background: transparent; image: "
    "url(:/images/resources/title_float.png); width: 12; height: 12;}\n"
    "QDockWidget::close-button:hover {image: url(:/images/resources/title_close_hover.png);}\n"
    "QDockWidget::float-button:hover {image: url(:/images/resources/title_float_hover.png);}\n";

// Panels keep this width until the workspace is first shown, so that a restored dock state
// cannot squeeze them before their content exists.
constexpr int PanelDockWidth = 220;
constexpr int ToolColumnHeight = 92;

QLabel *makeStatusLabel(const QString &colour)
{
    auto *label = new QLabel();
    label->setContentsMargins(0, 1, 0, 0);
    label->setFont(QFont(QStringLiteral("Proxima Nova"), 12));
    label->setStyleSheet(QStringLiteral("QFrame {background-color: '%1'}").arg(colour));
    return label;
}

} // namespace

std::function<void(QWidget *, const QString &, const QString &)> MainWindow::showWarning =
    [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox::warning(parent, title, text, QMessageBox::Close, QMessageBox::NoButton);
    };

bool MainWindow::storedSwitch(QSettings &store, const QString &key, bool fallback)
{
    // Only a missing key takes the default. A stored text is read as the settings reader reads
    // every number, so that what the program writes back matches what it showed: Qt's own bool
    // texts, else a number, and 0 for text that is none (a hand-edited "abc").
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString().trimmed();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return text.toInt() != 0;
}

QString MainWindow::startupFileArgument(const QStringList &arguments)
{
    // The switch is no file: a file given after it is still the file to open.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String(ResetSettingsSwitch))
            return arguments.at(i);
    }
    return QString();
}

bool MainWindow::resetSettingsRequested(const QStringList &arguments)
{
    return arguments.size() > 1 && arguments.mid(1).contains(QLatin1String(ResetSettingsSwitch));
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    reorderParent = GraphicsGroupData::create();
    presetsPackage = GraphicsGroupData::create();
    ui->setupUi(this);
    setStyleSheet(QLatin1String(WindowStyleSheet));
    init();
}

MainWindow::~MainWindow()
{
    releaseForShutDown();
    // A window deleted while shown is hidden by the base class destructor, after the form is
    // gone: the focus change and the hub's signals that the hiding and the children's teardown
    // raise must reach no slot of this window, which would read the form.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(vEnvironment::instance(), nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    delete ui;
    ui = nullptr;
    reorderObject = vxGraphics();
    reorderParent = vxGraphics();
    // The window's package is its own, and one read from a file is held by its presets' parent
    // links: let go of, it would outlive the window.
    if (presetsPackage)
        presetsPackage->dispose();
    presetsPackage = vxGraphics();
    transformedPicture = vxGraphics();
    pictureTransformSection = vxGraphics();
    lockedForPictureTransform.clear();
    appendedDocks.clear();
    sourcePictures.clear();
}

void MainWindow::releaseForShutDown()
{
    // QML bindings read the document through the data server: they go first, while both exist.
    const QUrl empty(QStringLiteral("qrc:/qml/resources/qml/Empty.qml"));
    for (QtQuick2ApplicationViewer *view : {propertiesView, layersView}) {
        if (view && view->source() != empty)
            view->setSource(empty);
    }
    // The render thread walks the canvas's document; it must have ended before the canvas, a
    // child of this window, is destroyed. Its stop breaks a running pass at its next check.
    if (projectHandler) {
        projectHandler->breakRender();
        projectHandler->renderThread().stop();
        // The handler waits for its readers when it goes; they report to this window.
        delete projectHandler;
        projectHandler = nullptr;
    }
}

void MainWindow::init()
{
    registerDocumentKinds();
    registerPresetKinds();
    registerProjectWizard();
    installCanvasServices();

    vEnvironment::createAtStart();
    vEnvironment *hub = vEnvironment::instance();
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));

    const QStringList arguments = QCoreApplication::arguments();
    if (resetSettingsRequested(arguments)) {
        QSettings organisation(QStringLiteral("tessarin_config"), QString());
        organisation.clear();
        organisation.sync();
        // The user-interface store falls back to the organisation-wide one: reread it.
        store.sync();
    }

    centralGlHolder = new CnetralGlWidget(this);
    canvas = centralGlHolder->canvas();
    ui->stackedWidget->insertWidget(1, centralGlHolder);

    canvas->setBackground(BackgroundData::create(QRectF(-100000, -100000, 200000, 200000),
                                                 QColor::fromRgba(0xff747784)));

    projectHandler = vProjectHandler::createInstance(canvas);
    projectHandler->initActions(ui->menuBar->actions());
    connectClipboardActions();
    connectImageDrops();

    // Plug-ins: registered from the installation's own folder before any project is read; the
    // Forms menu gets one dock switch per plug-in and each form generator its handler.
    vPluginsManager::instance()->loadPlugins(vPluginsManager::installedPluginsPath());
    vPluginsManager::instance()->fillMenu(ui->menuForms);
    FormCreatorHandler::createForRegisteredGenerators(canvas, this);

    toolColumn = new ToolbarForm(this);
    toolColumnDock = new QDockWidget(this, Qt::FramelessWindowHint);
    // Named so that the saved dock state can hold it (Qt warns about a nameless dock on every
    // save); what the state restores of it is overridden by the page shown, which shows or hides
    // it, and it can only lie along the top.
    toolColumnDock->setObjectName(QStringLiteral("toolColumn"));
    toolColumnDock->setTitleBarWidget(new QWidget(toolColumnDock));
    toolColumnDock->setAllowedAreas(Qt::TopDockWidgetArea);
    toolColumnDock->setWidget(toolColumn);
    toolColumnDock->setMinimumHeight(ToolColumnHeight);
    toolColumnDock->setMaximumHeight(ToolColumnHeight);
    addDockWidget(Qt::TopDockWidgetArea, toolColumnDock);

    const QList<QPair<int, QAction *>> toolButtons = {
        {0, ui->actionSelectorTool}, {1, ui->actionPencil},        {2, ui->actionLasso_mask_tool},
        {18, ui->actionVectorMask},  {3, ui->actionMask_Painter},  {4, ui->actionFilling_mask_tool},
        {5, ui->actionRuler},        {6, ui->actionWizard},        {7, ui->actionForm_creator},
        {8, ui->actionTransform},    {9, ui->actionFrame_Control}, {10, ui->actionTransform_Image},
        {11, ui->actionZoom_In},     {12, ui->actionZoom_Out},     {13, ui->actionZoom_to_Selected},
        {14, ui->actionZoom_to_Fit}, {16, ui->actionRender},       {17, ui->actionAuto},
        {15, ui->actionShow_bounds},
    };
    for (const auto &button : toolButtons)
        toolColumn->setAction(button.first, button.second);

    toolColumn->setZoomButtonsVisible(ToolbarForm::storedZoomButtonsVisible());
    ui->actionZoomToolbar->setChecked(ToolbarForm::storedZoomButtonsVisible());

    auto *transformGroup = new QActionGroup(this);
    for (QAction *action :
         {ui->actionTransform, ui->actionFrame_Control, ui->actionTransform_Image})
        transformGroup->addAction(action);

    dataServer = new vDataServer(canvas);
    connect(dataServer, SIGNAL(controlsBuilded(bool)), this, SLOT(_controls_builded(bool)));

    buildDocks();

    overlayGeometryTimer.setInterval(100);
    overlayGeometryTimer.setSingleShot(false);

    canvas->rulers().setColours(
        QBrush(QColor::fromRgba(0xff3a3d48)), QBrush(QColor::fromRgba(0xff3a3d48)),
        QPen(QBrush(QColor::fromRgba(0xff8d9199)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
        QPen(QColor::fromRgba(0xff8d9199)), QPen(QColor::fromRgba(0xffb5b9c2)));

    connectHub();
    connectCommandSlots();

    auto *toolGroup = new QActionGroup(this);
    for (QAction *action : {ui->actionSelectorTool, ui->actionMask_Painter, ui->actionVectorMask,
                            ui->actionForm_creator, ui->actionPencil, ui->actionLasso_mask_tool,
                            ui->actionFilling_mask_tool, ui->actionRuler})
        toolGroup->addAction(action);
    auto *overlayGroup = new QActionGroup(this);
    for (QAction *action :
         {ui->actionTop_of_all, ui->actionStrong, ui->actionMiddle, ui->actionLight})
        overlayGroup->addAction(action);

    buildStatusBar();

    toolToRestore = -1;
    readingProject = false;

    canvas->setActiveTool(SelectionToolData::create(canvas));

    readViewOptions(store);

    // Only a regular file is handed on: the reader thread would block on a FIFO until someone
    // writes to it, and the shut-down waits for the reader.
    const QString startupFile = startupFileArgument(arguments);
    QString startupProblem;
    bool opened = false;
    if (!startupFile.isEmpty()) {
        startupProblem = startupFileProblem(startupFile);
        opened = startupProblem.isEmpty() && projectHandler->openProject(startupFile);
        // Named at once as the reading window: the window shows before the reader's start
        // reaches it, and one still titled as the welcome page cannot be found by the
        // program's name while the project opens.
        if (opened) {
            readingProject = true;
            _update_status_bar();
        }
        // A picture starts a project from it, as File > Open does; the wizard waits for the
        // window it stands over.
        if (!opened && startupProblem.isEmpty() && openKindOf(startupFile) == OpenPicture) {
            QTimer::singleShot(0, this, [this, startupFile] {
                QSettings pictures("tessarin_config", "project_config");
                openFile(startupFile, pictures);
            });
        } else if (!opened && startupProblem.isEmpty()) {
            startupProblem = tr("It is not a project file (.kvrx, .tzpx, .kvr or .tzp).");
        }
        // A dash naming no file is an option of whoever started the program (Qt takes its own
        // out before), not a file the user asked for.
        if (startupFile.startsWith(QLatin1Char('-')) && !QFileInfo::exists(startupFile))
            startupProblem.clear();
    }

    projectHandler->buildRecentFilesMenu(ui->menuRecent_files);
    ui->menuWindow->addMenu(vGalleriesManager::instance()->galleriesMenu(this));
    _validate_actions();
    ui->stackedWidget->setFocus(Qt::OtherFocusReason);
    overlay = nullptr;

    if (!store.contains(QStringLiteral("__geo_data"))) {
        vEnvironment::saveWindowState(this, store);
        store.setValue(QStringLiteral("show_preview"), previewDock->isVisible());
        store.setValue(QStringLiteral("show_history"), historyDock->isVisible());
        store.setValue(QStringLiteral("show_advanced"), advancedDock->isVisible());
    }
    vEnvironment::restoreWindowState(this, store);
    ScreenFit::keepOnScreen(this);

    if (!opened) {
        showWelcomeWithoutDocument();
        if (!startupProblem.isEmpty())
            tellStartupFileProblem(startupFile, startupProblem);
    } else {
        // A start-up file that turns out unreadable leaves the empty document behind: the
        // window then starts as it does without a file.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(projectHandler, &vProjectHandler::readingError, this, [this, once] {
            disconnect(*once);
            if (ui->stackedWidget->currentIndex() == 0)
                showWelcomeWithoutDocument();
        });
    }
    Q_UNUSED(hub);
}

QString MainWindow::startupFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return tr("It is a link that leads to no file.");
    if (!info.exists())
        return tr("There is no such file.");
    if (info.isDir())
        return tr("It is a folder, not a file.");
    if (!info.isFile())
        return tr("It is not a regular file.");
    return QString();
}

void MainWindow::tellStartupFileProblem(const QString &path, const QString &reason)
{
    const QString text =
        tr("%1 could not be opened.\n%2").arg(QDir::toNativeSeparators(path), reason);
    qWarning().noquote() << text;
    // Once the window is up: a box shown while it is built would stand alone on the screen.
    QTimer::singleShot(0, this, [this, text] { showWarning(this, tr("Open"), text); });
}

void MainWindow::showWelcomeWithoutDocument()
{
    if (const vxGraphics document = canvas->document()) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        document->visible = false;
        document->markChanged();
    }
    _show_welcome();
}

QDockWidget *MainWindow::makePanelDock(const QString &title, const QString &objectName,
                                       QWidget *widget, Qt::DockWidgetAreas allowed,
                                       Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setAllowedAreas(allowed);
    if (widget)
        dock->setWidget(widget);
    addDockWidget(area, dock);
    connect(dock, SIGNAL(visibilityChanged(bool)), this, SLOT(_update_menu(bool)));
    return dock;
}

void MainWindow::buildDocks()
{
    const Qt::DockWidgetAreas sides = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    const auto fixWidth = [](QDockWidget *dock) {
        dock->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        dock->setMinimumWidth(PanelDockWidth);
        dock->setMaximumWidth(PanelDockWidth);
    };

    propertiesDock = makePanelDock(tr("Properties"), QStringLiteral("properties"), nullptr, sides,
                                   Qt::LeftDockWidgetArea);
    fixWidth(propertiesDock);
    dataServer->setPanelDock(vDataServer::PropertiesPanel, propertiesDock);

    layersDock = makePanelDock(tr("Layers"), QStringLiteral("layers"), nullptr, sides,
                               Qt::RightDockWidgetArea);
    fixWidth(layersDock);
    dataServer->setPanelDock(vDataServer::LayersPanel, layersDock);

    historyView = new HistoryWidget(canvas);
    historyDock = makePanelDock(tr("History"), QStringLiteral("history"), nullptr, sides,
                                Qt::RightDockWidgetArea);
    fixWidth(historyDock);
    historyDock->hide();

    const Qt::DockWidgetAreas sidesAndBottom = sides | Qt::BottomDockWidgetArea;
    previewForm = new PreviewForm(canvas, canvas);
    previewDock = makePanelDock(tr("Preview"), QStringLiteral("preview"), previewForm,
                                sidesAndBottom, Qt::RightDockWidgetArea);
    previewDock->hide();

    advancedForm = new AAdvancedPropertiesForm(canvas);
    advancedDock = makePanelDock(tr("Advanced"), QStringLiteral("AdvancedProperties"), advancedForm,
                                 sidesAndBottom, Qt::RightDockWidgetArea);
}

void MainWindow::buildQmlPanels()
{
    if (propertiesContainer)
        return;
    // The containers wait hidden until the workspace puts them into their docks; shown before,
    // they would lie over the menu bar while a start-up project is read.
    propertiesContainer = createQmlPanel(this, dataServer, propertiesPanelSource(), propertiesView);
    propertiesContainer->hide();
    layersContainer = createQmlPanel(this, dataServer, layersPanelSource(), layersView);
    layersContainer->hide();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The panels are built once the window's first frame has reached the screen: the expose
    // that paints it is watched, and the build is queued behind its painting.
    if ((!propertiesContainer || !presetsRead) && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &MainWindow::buildQmlPanels);
        // A presets file of many presets, each with its picture, is read after the first frame
        // too: nothing on the welcome page shows them.
        QTimer::singleShot(0, this, &MainWindow::readPresetsIfDue);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::connectHub()
{
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, SIGNAL(controlsChanged()), this, SLOT(_validate_actions()));
    // The canvas cannot reach the undo commands: the edit is recorded here on its behalf.
    vGLWidget *target = canvas;
    connect(hub, &vEnvironment::storeUndoData, canvas,
            [target](const QString &text, int code, const QList<TGraphicsBase> &objects) {
                storeUndoData(target, text, code, objects);
            });
    connect(hub, SIGNAL(updateStatusBarRequest()), this, SLOT(_update_status_bar()));
    connect(hub, SIGNAL(showWorkspaceRequest()), this, SLOT(_show_workspace()));
    connect(hub, SIGNAL(showWelcomeRequest()), this, SLOT(_show_welcome()));
    connect(hub, SIGNAL(validateActions()), this, SLOT(_validate_actions()));
    // What another program copies decides whether Paste can be chosen.
    if (QClipboard *clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &MainWindow::_validate_actions);
}

void MainWindow::buildStatusBar()
{
    const QString colour = QStringLiteral("#434650");
    spacerLabel = makeStatusLabel(colour);
    pathLabel = makeStatusLabel(colour);
    fillerLabel = makeStatusLabel(colour);
    resolutionLabel = makeStatusLabel(colour);
    progressStrip = new QWidget(this);
    progressStrip->setMaximumHeight(10);
    progressStrip->setFont(QFont(QStringLiteral("Proxima Nova"), 12));
    progressStrip->setStyleSheet(QStringLiteral("QFrame {background-color: '%1'}").arg(colour));

    spacerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spacerLabel->setText(tr("    "));
    spacerLabel->setToolTip(QString());
    fillerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resolutionLabel->setAlignment(Qt::AlignCenter);
    resolutionLabel->setText(QString());
    resolutionLabel->setToolTip(tr("Project resolution"));
    pathLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pathLabel->setText(QString());
    pathLabel->setToolTip(tr("Path to project"));

    spacerLabel->setMinimumWidth(20);
    pathLabel->setMinimumWidth(300);
    resolutionLabel->setMinimumWidth(100);

    ui->statusBar->addWidget(spacerLabel, 0);
    ui->statusBar->addWidget(pathLabel, 1);
    ui->statusBar->addWidget(resolutionLabel, 2);
    ui->statusBar->addWidget(fillerLabel, 3);
    ui->statusBar->addWidget(progressStrip, 4);
    progressStrip->hide();
    layoutStatusBar(false);
}

void MainWindow::layoutStatusBar(bool busy)
{
    const int third = width() / 3;
    spacerLabel->setMaximumWidth(20);
    spacerLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    pathLabel->setMinimumWidth(third - 20);
    pathLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    resolutionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (busy) {
        fillerLabel->setMinimumWidth(150);
        fillerLabel->setMaximumWidth(150);
        fillerLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        progressStrip->setMaximumWidth(third - 150);
        progressStrip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    } else {
        fillerLabel->setMinimumWidth(third);
        fillerLabel->setMaximumWidth(third);
        fillerLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    }
}

void MainWindow::readViewOptions(QSettings &store)
{
    const bool autoRender = storedSwitch(store, QStringLiteral("001"), true);
    ui->actionAuto->setChecked(autoRender);
    projectHandler->setAutoRender(autoRender);
    const bool bounds = storedSwitch(store, QStringLiteral("002"), true);
    ui->actionBounds->setChecked(bounds);
    canvas->setShowBounds(bounds);
    const bool selection = storedSwitch(store, QStringLiteral("003"), true);
    ui->actionSelection->setChecked(selection);
    canvas->setShowSelection(selection);

    canvas->setParametersSelection(false);
    vEnvironment::storeInt(18, storedSwitch(store, QStringLiteral("P_HOLE_MASK"), false) ? 1 : 0);

    const bool rulers = storedSwitch(store, QStringLiteral("rulers_visible"), true);
    ui->actionShow_Rulers->setChecked(rulers);
    on_actionShow_Rulers_triggered(rulers);
    const bool statusBar = storedSwitch(store, QStringLiteral("statusbar_visible"), false);
    ui->actionShow_Status_Bar->setChecked(statusBar);
    on_actionShow_Status_Bar_triggered(statusBar);
}

const vxGraphics &MainWindow::presets()
{
    readPresetsIfDue();
    return presetsPackage;
}

void MainWindow::readPresetsIfDue()
{
    if (presetsRead)
        return;
    presetsRead = true;
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    loadPresetsPackage(store);
}

void MainWindow::loadPresetsPackage(QSettings &store)
{
    const QString name = store.value(QStringLiteral("presets_file"), QString()).toString();
    const QFileInfo info(name);
    if (name.isEmpty() || !info.exists()) {
        qCDebug(lcPresets).noquote()
            << (name.isEmpty() ? QStringLiteral("No presets file is set.")
                               : QStringLiteral("The presets file %1 is gone.")
                                     .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        return;
    }
    // A folder or a FIFO of that name is a file that cannot be read; opening a FIFO would block
    // the start until someone writes to it.
    vxGraphics package;
    if (info.isFile() && PresetsPackageData::load(name, package)) {
        presetsPackage = package;
        qCDebug(lcPresets).noquote()
            << "Read presets from:" << QDir::toNativeSeparators(info.absoluteFilePath());
        return;
    }
    showWarning(this, tr("Presets file"), tr("Error when reading..."));
    PresetsPackageData::create(presetsPackage);
}
