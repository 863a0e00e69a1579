// The pop-up menus the canvas asks for: the object menu and the rulers' unit menu.

#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "app/PresetsFileChooser.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace {

// Notes that the menu it watches is being closed with Escape.
class EscapeWatcher : public QObject
{
public:
    EscapeWatcher(QObject *parent, bool &closedByEscape) : QObject(parent), flag(closedByEscape) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            flag = true;
        return false;
    }

private:
    bool &flag;
};

// The press of Escape closes the menu; its release then reaches whatever has the focus, which
// would take it for a second Escape and clear the selection. This takes that one release.
class EscapeReleaseSwallower : public QObject
{
public:
    explicit EscapeReleaseSwallower(QObject *parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyRelease && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool escapeRelease =
            event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Escape;
        if (escapeRelease || event->type() == QEvent::KeyPress) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return escapeRelease;
    }
};

} // namespace

void MainWindow::_context_menu_requested(QWidget *, QContextMenuEvent *event)
{
    auto *hub = vEnvironment::instance();
    contextMenu = new QMenu(this);
    bool closedByEscape = false;
    auto *watcher = new EscapeWatcher(contextMenu, closedByEscape);
    contextMenu->installEventFilter(watcher);
    connect(contextMenu, &QMenu::aboutToHide, hub, &vEnvironment::onContextHide);
    fillCanvasContextMenu(contextMenu);
    hub->setProperty("__context_shown", true);
    QPointer<QMenu> shown(contextMenu);
    shown->exec(event ? event->globalPos() : QCursor::pos());
    // Each request makes its own menu: once closed it goes, rather than piling up as children of
    // the window.
    if (shown) {
        shown->removeEventFilter(watcher);
        shown->deleteLater();
    }
    if (contextMenu == shown)
        contextMenu = nullptr;
    if (closedByEscape)
        new EscapeReleaseSwallower(this);
}

void MainWindow::fillCanvasContextMenu(QMenu *menu)
{
    menu->clear();
    menu->addAction(ui->actionCopy);
    menu->addAction(ui->actionCut);
    menu->addAction(ui->actionPaste);
    menu->addAction(ui->actionPaste_in_Front);
    menu->addAction(ui->actionPaste_in_Back);
    menu->addAction(ui->actionDuplicate);
    menu->addAction(ui->actionDuplicate_to_Back);
    menu->addAction(ui->actionCopy_AICB);
    menu->addSeparator();
    menu->addAction(ui->actionDelete);
    if (canvas->hasSingleSelection()) {
        menu->addSeparator();
        fillOrderMenu(menu->addMenu(tr("Order")));
    }
    fillAddToGalleryMenu(menu);
}

void MainWindow::fillOrderMenu(QMenu *menu)
{
    menu->addAction(ui->actionBring_to_Front);
    menu->addAction(ui->actionBring_Forward);
    menu->addSeparator();
    menu->addAction(ui->actionSend_to_Back);
    menu->addAction(ui->actionSend_Backward);
}

void MainWindow::_context_measurements_menu_requested(QWidget *source, QContextMenuEvent *event)
{
    QMenu menu(source);
    menu.addAction(QStringLiteral("Millimeters"), this, &MainWindow::_set_mm);
    menu.addAction(QStringLiteral("Inches"), this, &MainWindow::_set_inch);
    menu.addAction(QStringLiteral("Pixels"), this, &MainWindow::_set_px);
    menu.exec(event ? event->globalPos() : QCursor::pos());
}

QString MainWindow::choosePresetsFile()
{
    readPresetsIfDue();
    return ::choosePresetsFile(presetsPackage);
}
