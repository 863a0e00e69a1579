/*
 * Shows the undo stack as a painted list and brings the canvas up to date after the stack moves.
 * An index change announces the model change at once and restarts a single-shot timer, whose
 * timeout validates the canvas's objects and then asks the hub to update the workspace. When the
 * tree is busy, a flag leaves the refresh to the end of the announced pass, or the timer polls
 * again. The hub's closing signal ends all of this.
 */
#include "project/HistoryWidget.h"

#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"

#include <QPainter>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

HistoryWidgetDelegate::HistoryWidgetDelegate(QUndoView *view) : QItemDelegate(view), view(view) {}

void HistoryWidgetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The view paints its rows with one painter, so the font and pen set here must not carry over
    // to the next row.
    painter->save();
    QFont font = option.font;
    font.setWeight((option.state & QStyle::State_Selected) ? 75 : 50);
    painter->setFont(font);
    // Row 0 is the clean state; row n the state after the n-th step.
    const int current = view->stack() ? view->stack()->index() : view->currentIndex().row();
    // With the stack at index 2, rows 0 to 2 are white and row 3 onwards is grey.
    painter->setPen(index.row() <= current ? QColor(Qt::white) : QColor(Qt::gray));
    const QRect rect = option.rect.adjusted(6, 0, -6, 0);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    painter->restore();
}

QSize HistoryWidgetDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    return QItemDelegate::sizeHint(option, index) + QSize(0, 4);
}

HistoryWidget::HistoryWidget(vGLWidget *canvas) : QWidget(canvas), canvas(canvas)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HistoryWidget"));
    resize(200, 285);
    setStyleSheet(QStringLiteral("QListView{\n\tfont-size: 11pt;\n\tselection-background-color: "
                                 "#9fb1cb;\n\talternate-background-color: rgb(245, 245, "
                                 "245);\n\tselection-color: black;\n\tborder: "
                                 "0px;\n\tbackground-color: #434650;\n}"));
    form = new QVBoxLayout(this);
    form->setObjectName(QStringLiteral("verticalLayout_2"));
    form->setSpacing(0);
    form->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(QCoreApplication::translate("HistoryWidget", "Form"));
    QMetaObject::connectSlotsByName(this);

    // Without a canvas the view gets no stack, and the delegate falls back to the view's current
    // row.
    view = new QUndoView(canvas ? canvas->undoStack() : nullptr, this);
    view->setFocusPolicy(Qt::NoFocus);
    delegate = new HistoryWidgetDelegate(view);
    view->setItemDelegate(delegate);
    form->addWidget(view);

    refreshTimer.setInterval(200);
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &HistoryWidget::_update_model);

    vEnvironment *hub = vEnvironment::instance();
    if (canvas) {
        connections << connect(canvas->undoStack(), &QUndoStack::indexChanged, this,
                               &HistoryWidget::_index_changed);
    }
    connections << connect(hub, &vEnvironment::renderingBegin, this,
                           &HistoryWidget::_rendering_begin);
    connections << connect(hub, &vEnvironment::renderingFinished, this,
                           &HistoryWidget::_rendering_finished);
    connections << connect(hub, &vEnvironment::applicationClosed, this,
                           &HistoryWidget::_application_closed);
}

HistoryWidget::~HistoryWidget() = default;

void HistoryWidget::_index_changed(int)
{
    // Restarting merges a burst of moves: steps at 0, 100 and 150 ms give one refresh, at about
    // 350 ms.
    refreshTimer.stop();
    refreshTimer.start();
    emit vEnvironment::instance()->modelChanged();
}

void HistoryWidget::_update_model()
{
    vEnvironment *hub = vEnvironment::instance();
    if (canvas) {
        // The step just undone or redone starts a pass at once, and one template keeps the tree
        // for seconds with no checkpoint: waiting for it here held the window, the canvas's
        // progress bar and all, until the template ended. The refresh comes again when the
        // pass is over, or soon when the tree's keeper did not announce itself.
        if (!canvas->validateObjectsIfFree(BusyTreeWaitMs)) {
            // Whichever retry succeeds first clears the flag, so a timer retry that gets through
            // spares the refresh at the pass's end.
            refreshAfterPass = true;
            if (!hub->renderingAnnounced())
                refreshTimer.start();
            return;
        }
        canvas->update();
    }
    refreshAfterPass = false;
    emit hub->updateWorkspace();
}

void HistoryWidget::_rendering_begin(QString)
{
    view->setEnabled(false);
}

void HistoryWidget::_rendering_finished(bool)
{
    view->setEnabled(true);
    // This runs without the timer's delay; if the tree is busy again, the flag is simply set anew.
    if (refreshAfterPass)
        _update_model();
}

void HistoryWidget::_application_closed()
{
    for (const QMetaObject::Connection &c : qAsConst(connections))
        disconnect(c);
    connections.clear();
    // The timer's own connection is not in the list, so stopping it is what cancels a pending
    // refresh; with the signals cut, no index change can start it again.
    refreshTimer.stop();
}
