/*
 * Connects the copy, paste, duplicate and import actions to the project handler and gives it the
 * question to ask when Illustrator artwork is pasted. The handler is also the context object of
 * the connections, so Qt drops them when it is destroyed. The form's actions must exist before
 * this runs, and a second run would make each command act twice.
 */
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/PasteAICBDialog.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"

#include <QAction>

void MainWindow::connectClipboardActions()
{
    // How Illustrator artwork is pasted: the dialog, made anew for each paste.
    projectHandler->setPasteAICBAsker([](QWidget *parent) {
        PasteAICBDialog dialog(parent);
        // The handler gets 0 when the user cancels, 1 for a template and 2 for the other accepted
        // choice.
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        return dialog.asTemplate() ? 1 : 2;
    });
    vProjectHandler *handler = projectHandler;
    connect(ui->actionCopy, &QAction::triggered, handler, [handler] { handler->clipboardCopy(); });
    // Positions: append, before the selected object (0) or after it (1).
    const QList<QPair<QAction *, int>> pastes = {{ui->actionPaste, vProjectHandler::PasteAppend},
                                                 {ui->actionPaste_in_Front, 1},
                                                 {ui->actionPaste_in_Back, 0}};
    for (const auto &paste : pastes) {
        // Copied by value, because the lambda runs long after the loop has ended.
        const int position = paste.second;
        connect(paste.first, &QAction::triggered, handler,
                [handler, position] { handler->clipboardPaste(position); });
    }
    connect(ui->actionDuplicate, &QAction::triggered, handler,
            [handler] { handler->clipboardDuplicate(1); });
    connect(ui->actionDuplicate_to_Back, &QAction::triggered, handler,
            [handler] { handler->clipboardDuplicate(0); });
    connect(ui->actionImport, &QAction::triggered, handler, [handler] { handler->importSVG(); });
    connect(vEnvironment::instance(), &vEnvironment::addHalftoneItemToRequest, handler,
            &vProjectHandler::addHalftoneItemTo);
}
