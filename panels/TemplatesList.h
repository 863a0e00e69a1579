#pragma once

#include <QFrame>

class QLabel;
class QListWidget;
class QModelIndex;
class QToolButton;

// The icon grid from which the kind of a strokes template is picked: the nine built-in kinds, then
// one row per template plug-in. A click on a row closes the frame and reports the kind's type
// code; the close button or Escape close it and report a cancellation. GUI thread only.
class TemplatesList : public QFrame
{
    Q_OBJECT

public:
    // The item data role under which each row keeps its type code.
    static constexpr int TypeRole = 1000;

    explicit TemplatesList(QWidget *parent = nullptr);

    void clearSelection();

    QToolButton *toolButton = nullptr;
    QLabel *label = nullptr;
    QListWidget *listWidget = nullptr;

signals:
    void templateSelected(uint type);
    void templatesCanceled();

protected:
    // Escape is taken at its press, so that a popup holding the frame does not close on the
    // press without a word; the release closes the frame and reports the cancellation.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private slots:
    void on_listWidget_clicked(const QModelIndex &index);
    void on_toolButton_clicked();
};
