#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;

// The small translucent frame over the canvas with the button that bookmarks the visible part
// of the page for the preview panel. The canvas makes it when its overlay view option is set.
class WorkspaceControls : public QFrame
{
    Q_OBJECT

public:
    explicit WorkspaceControls(QWidget *canvas);

    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *bookmarkButton = nullptr;

public slots:
    void on_bookmarkButton_clicked();
};
