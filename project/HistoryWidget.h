#pragma once

#include <QItemDelegate>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QUndoView;
class QVBoxLayout;
class vGLWidget;

// Draws the history rows: white text up to the current step (the steps in effect and the clean
// state), grey after it, bold for the selected row; no background of its own.
class HistoryWidgetDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit HistoryWidgetDelegate(QUndoView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QUndoView *view;
};

// The "History" dock's content: the canvas's undo stack as a list in which a click undoes or
// redoes up to the clicked step. The list moves the stack by itself (QUndoStack::setIndex, past
// the canvas's undo and redo), so the widget refreshes the canvas 200 ms after the last move;
// the commands hold the document guard on their own. The list is locked while a pass renders,
// and the refresh never waits for a pass that keeps the tree.
class HistoryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryWidget(vGLWidget *canvas);
    ~HistoryWidget() override;

    QUndoView *undoView() const { return view; }

private slots:
    void _index_changed(int);
    void _rendering_begin(QString);
    void _rendering_finished(bool);
    void _application_closed();
    void _update_model();

private:
    QVBoxLayout *form = nullptr;
    // The dock takes the widget from the canvas, so the canvas may go first.
    QPointer<vGLWidget> canvas;
    QUndoView *view = nullptr;
    HistoryWidgetDelegate *delegate = nullptr;
    QTimer refreshTimer;
    // A refresh found the tree kept by a pass and waits for its end.
    bool refreshAfterPass = false;
    // A refresh waits this long for a pass to step out of the tree at a checkpoint.
    static constexpr int BusyTreeWaitMs = 30;
    QList<QMetaObject::Connection> connections;
};
