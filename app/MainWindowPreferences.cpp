#include "app/DlgPreferences.h"
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/PlaceImageDialog.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"
#include "presets/PictureIntake.h"
#include "project/vProjectHandler.h"
#include "qmlbridge/vDataServer.h"

#include <QMenuBar>

void MainWindow::on_actionPreferences_triggered()
{
    DlgPreferences dialog(this);
    QList<QAction *> actions;
    projectHandler->fetchActions(ui->menuBar->actions(), &actions);
    dialog.setActions(actions);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The controls show the stored bounds and colours: rebuilding them for an OK that stored
    // nothing new costs most of the OK and shows the same controls.
    if (dataServer && dialog.settingsChanged())
        dataServer->buildControls();
    emit vEnvironment::instance()->parameterChanged(0);
    canvas->validateObjects();
    emit vEnvironment::instance()->updateWorkspace();
}

void MainWindow::connectImageDrops()
{
    projectHandler->setPlaceImageAsker([](bool replaceEnabled, bool newLayerEnabled) {
        PlaceImageDialog dialog(true, replaceEnabled, newLayerEnabled);
        return dialog.exec() == QDialog::Accepted ? dialog.choice() : 0;
    });
    // The wizard's reader: it takes the resolution the file stores, 72 dpi when none.
    projectHandler->setPictureFileReader(
        [](const QString &path, QImage &image, QString *why) {
            return PictureIntake::readFile(path, image, why);
        });
}
