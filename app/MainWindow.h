#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QTimer>

#include <functional>

class AAdvancedPropertiesForm;
class CnetralGlWidget;
class HistoryWidget;
class QDockWidget;
class QLabel;
class QMenu;
class QSettings;
class QtQuick2ApplicationViewer;
class SolvenarOvershadowForm;
class ToolbarForm;
class vDataServer;
class vGLWidget;
class vProjectHandler;

namespace Ui {
class MainWindow;
}

// The program's single top-level window. The constructor builds the form and runs init(), which
// assembles the canvas page beside the welcome page, the project handler, the tool column, the
// QML panels and the docks, connects the hub to the window's slots, reads the view options, opens
// the file named on the command line, loads the presets package and restores the saved geometry.
//
// GUI thread only. Signals of the render thread and the project readers reach the slots queued.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Sizes the status-bar widgets for the busy case (progress strip shown) or the idle one.
    void layoutStatusBar(bool busy);
    // Whether exactly one object is selected and it has a parent; the object and its parent are
    // kept for the Arrange commands.
    bool captureReorderTarget();
    // The presets package the preset commands edit.
    const vxGraphics &presets() const { return presetsPackage; }

    // The start-up file: the first argument after the program name, whatever it is.
    static QString startupFileArgument(const QStringList &arguments);
    // Whether the arguments ask for the organisation-wide settings to be cleared.
    static bool resetSettingsRequested(const QStringList &arguments);
    // An on/off setting written as "1"/"0" or true/false; absent or unreadable: the fallback.
    static bool storedSwitch(QSettings &store, const QString &key, bool fallback);

    // Shows the warning box of a failed start-up step; tests replace it.
    static std::function<void(QWidget *parent, const QString &title, const QString &text)>
        showWarning;

private:
    void init();
    void buildDocks();
    QDockWidget *makePanelDock(const QString &title, const QString &objectName, QWidget *widget,
                               Qt::DockWidgetAreas allowed, Qt::DockWidgetArea area);
    void connectHub();
    void buildStatusBar();
    void readViewOptions(QSettings &store);
    void loadPresetsPackage(QSettings &store);
    void showWelcomeWithoutDocument();
    // Empties both QML panels and stops the render thread before the window's children go.
    void releaseForShutDown();

    Ui::MainWindow *ui = nullptr;
    vGLWidget *canvas = nullptr;
    QWidget *progressStrip = nullptr;
    QLabel *fillerLabel = nullptr;
    QLabel *pathLabel = nullptr;
    QLabel *spacerLabel = nullptr;
    QLabel *resolutionLabel = nullptr;
    ToolbarForm *toolColumn = nullptr;
    QWidget *propertiesContainer = nullptr;
    QWidget *layersContainer = nullptr;
    HistoryWidget *historyView = nullptr;
    SolvenarOvershadowForm *overlay = nullptr;
    QWidget *previewForm = nullptr;
    AAdvancedPropertiesForm *advancedForm = nullptr;
    QDockWidget *propertiesDock = nullptr;
    QDockWidget *layersDock = nullptr;
    QDockWidget *historyDock = nullptr;
    QDockWidget *toolColumnDock = nullptr;
    QDockWidget *previewDock = nullptr;
    QDockWidget *advancedDock = nullptr;
    QMenu *contextMenu = nullptr;
    vxGraphics reorderObject;
    vxGraphics reorderParent;
    vxGraphics presetsPackage;
    int toolToRestore = -1;
    bool readingProject = false;
    vDataServer *dataServer = nullptr;
    vProjectHandler *projectHandler = nullptr;
    QTimer overlayGeometryTimer;
    vxGraphics transformedPicture;
    QtQuick2ApplicationViewer *propertiesView = nullptr;
    QtQuick2ApplicationViewer *layersView = nullptr;
    QMap<QWidget *, QDockWidget *> appendedDocks;
    CnetralGlWidget *centralGlHolder = nullptr;
    QList<vxGraphics> sourcePictures;

private slots:
    // Start-up and the page switch.
    void _show_welcome();
    void _show_workspace();
    void _update_menu(bool visible);
    void _update_status_bar();
    void _validate_actions();
    void _disable_actions();
    void _controls_builded(bool) {}
    void on_actionShow_Rulers_triggered(bool checked);
    void on_actionShow_Status_Bar_triggered(bool checked);

    // ---- Command, reading, menu and event handlers (kept in their own source files) ----
    // Appended below this line; the block above stays as it is.
};
