#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

// A title bar for a dock that hosts a properties page: it closes the dock, floats and docks it,
// and its float button shows whether the dock floats. Made for hosts that want it; the main
// window's docks keep Qt's own title bar.
//
// THREAD-SAFETY: GUI thread.
class PropertiesDockTitleBar : public QWidget
{
    Q_OBJECT

public:
    // Installs itself as the dock's title bar; a null dock gives a bar whose slots do nothing.
    explicit PropertiesDockTitleBar(QDockWidget *dock, const QString &title = QString());

    // Shared by every title bar: shown while the dock floats, and while it is docked.
    static QIcon &floatingIcon();
    static QIcon &dockedIcon();

    QDockWidget *dock() const { return served; }

signals:
    void closeDock();
    void flatDock();
    void refreshProperties();

private slots:
    void _close_dock();
    void _flat_dock();
    void _refresh_properties() {}
    void _top_level_changed(bool);

private:
    // The dock may go first: a host that deletes it leaves the bar's slots harmless.
    QPointer<QDockWidget> served;
    QLabel *titleLabel = nullptr;
    QToolButton *floatButton = nullptr;
    QToolButton *closeButton = nullptr;
};
