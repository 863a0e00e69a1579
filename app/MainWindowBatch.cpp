#include "app/BatchDialog.h"
#include "app/MainWindow.h"

void MainWindow::on_actionApply_to_files_triggered()
{
    // The files go only into the folder the user picks in the dialog.
    BatchDialog dialog(canvas, this);
    dialog.exec();
}
