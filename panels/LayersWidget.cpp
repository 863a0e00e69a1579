/*
 * Stacks a scrollable layers list above a row of buttons and keeps both in step with the canvas
 * selection. The vEnvironment hub drives it: a changed selection scrolls and refreshes the list
 * and then revalidates the buttons, while an executed command just revalidates them. Most button
 * slots hand their work to LayerPanelOps. The mask toggle instead writes the object's data itself
 * under a DocumentGuard hold, then asks the hub for a refresh and a render. The template chooser
 * lives in a popup held by a QPointer, which turns null by itself once the window is deleted.
 */
#include "panels/LayersWidget.h"

#include "canvas/vGLWidget.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "panels/LayerListTree.h"
#include "panels/LayerPanelOps.h"
#include "panels/ListWidget.h"
#include "panels/TemplatesList.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace LayerListTree;

LayersWidget::LayersWidget(vGLWidget *glWidget, QWidget *parent)
    : QWidget(parent), canvas(glWidget)
{
    // The object name is part of the wiring: connectSlotsByName also looks at the widget itself
    // and matches this name to on_LayersWidget_customContextMenuRequested. The policy below makes
    // Qt emit that signal on a right click.
    setObjectName(QStringLiteral("LayersWidget"));
    setContextMenuPolicy(Qt::CustomContextMenu);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget hands the list to the scroll area, which then owns it. The area is not set to
    // resize its widget, so resizeEvent has to keep the list's width in step with the viewport.
    listWidget = new ListWidget(scroll->viewport());
    listWidget->setObjectName(QStringLiteral("list"));
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    // Stores the new button in the member passed by reference. The name must match the middle part
    // of an on_..._clicked slot, or the button stays unconnected. Buttons start disabled and wait
    // for _validate_controls to enable them.
    auto makeButton = [&](QPushButton *&button, const char *name, const QString &text,
                          const QString &tip) {
        button = new QPushButton(text, bar);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setEnabled(false);
        buttons->addWidget(button);
    };
    makeButton(createSection, "createSection", tr("Layer"), tr("New section layer"));
    makeButton(createTemplate, "createTemplate", tr("Template"), tr("New strokes template"));
    makeButton(removeObject, "removeObject", tr("Remove"), tr("Remove the selection"));
    makeButton(sendToBack, "sendToBack", tr("Back"), tr("Send to back"));
    makeButton(oneDown, "oneDown", tr("Down"), tr("Move down"));
    makeButton(oneUp, "oneUp", tr("Up"), tr("Move up"));
    makeButton(sendToFront, "sendToFront", tr("Front"), tr("Send to front"));
    makeButton(transparentMaskButton, "transparentMaskButton", tr("Mask"),
               tr("Transparent mask"));
    transparentMaskButton->setCheckable(true);
    buttons->addStretch(1);
    column->addWidget(bar);

    // Has to follow the creation and naming of the buttons, since it finds the children that exist
    // at this moment by their object names.
    QMetaObject::connectSlotsByName(this);
    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &LayersWidget::_selection_changed);
    // A move or a new template changes what the buttons may do with the same selection.
    connect(vEnvironment::instance(), &vEnvironment::commandExecuted, this,
            &LayersWidget::_validate_controls);
    connect(listWidget, &ListWidget::attachInfoChanged, this, &LayersWidget::attachInfoChanged);
}

LayersWidget::~LayersWidget() = default;

// Returns the panel's own canvas while it lives. The QPointer reads null once that canvas is
// destroyed, and the hub's canvas takes over; callers still check the result for null.
vCanvasLink *LayersWidget::link() const
{
    if (canvas)
        return canvas.data();
    return vEnvironment::instance()->canvasLink();
}

void LayersWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = scroll->viewport()->width();
    // The list never gets narrower than its size hint: a viewport of 180 with a hint of 220 gives
    // a list 220 wide. The horizontal scroll bar is off, so the excess is cut off at the right.
    if (listWidget->width() != width)
        listWidget->resize(qMax(width, listWidget->sizeHint().width()), listWidget->height());
}

void LayersWidget::_selection_changed()
{
    // y counts only when scrollToSelection returns true; otherwise the scroll position stays as it
    // is. The 50s keep a margin of that many pixels around the spot.
    int y = 0;
    if (listWidget->scrollToSelection(&y))
        scroll->ensureVisible(0, y, 50, 50);
    listWidget->_update_list();
    _validate_controls();
}

void LayersWidget::_template_selected(uint tmpl_type)
{
    // The call comes from a signal of the chooser shown in this popup, so the window is hidden now
    // and deleted later, after the signal has returned. Clearing the pointer makes
    // templatesPopup() report none at once.
    if (popup) {
        popup->hide();
        popup->deleteLater();
        popup = nullptr;
    }
    LayerPanelOps::addTemplate(canvas.data(), tmpl_type);
}

// Gathers the children of the canvas's selection group, drops duplicates and lets buttonStates
// decide from that list. Without a canvas the list is simply empty.
void LayersWidget::_validate_controls()
{
    QList<vxGraphics> selected;
    if (vCanvasLink *canvasLink = link()) {
        const vxGraphics group = canvasLink->selectionGroup(false);
        for (int i = 0; i < childObjectCount(group); ++i)
            selected << childObjectAt(group, i);
    }
    selected = LayerPanelOps::distinctObjects(selected);
    // Hidden objects are treated like visible ones here, unlike in the tree form.
    const LayerPanelOps::ButtonStates states = LayerPanelOps::buttonStates(selected, false);
    createSection->setEnabled(states.createSection);
    createTemplate->setEnabled(states.createTemplate);
    removeObject->setEnabled(states.removeObject);
    sendToBack->setEnabled(states.sendToBack);
    oneDown->setEnabled(states.oneDown);
    oneUp->setEnabled(states.oneUp);
    sendToFront->setEnabled(states.sendToFront);

    // Switched off first, so that the early return and the kinds not handled below leave it off.
    // Just a single strokes group or section turns it on again.
    transparentMaskButton->setEnabled(false);
    if (selected.size() != 1)
        return;
    const vxGraphics o = selected.first();
    if (isStrokesGroup(o)) {
        if (const StrokesGroupData *g = StrokesGroupData::fromHandle(o)) {
            transparentMaskButton->setEnabled(true);
            // setChecked does not emit clicked, so showing the stored state here does not run
            // on_transparentMaskButton_clicked and edits nothing.
            transparentMaskButton->setChecked(g->is_transparent);
        }
    } else if (isSection(o)) {
        transparentMaskButton->setEnabled(true);
        transparentMaskButton->setChecked(LrSectionData::isTransparent(o));
    }
}

void LayersWidget::on_createSection_clicked()
{
    LayerPanelOps::requestCreateSection();
}

void LayersWidget::on_createTemplate_clicked()
{
    // A chooser still open is dropped before a new one takes its place in popup.
    if (popup) {
        popup->hide();
        popup->deleteLater();
    }
    TemplatesList *chooser = nullptr;
    QWidget *window = LayerPanelOps::makeChooserPopup(this, &chooser);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &TemplatesList::templateSelected, this, &LayersWidget::_template_selected);
    // Cancelling deletes the window, as closing it does through WA_DeleteOnClose; either way popup
    // becomes null without further code here.
    connect(chooser, &TemplatesList::templatesCanceled, window, &QObject::deleteLater);
    popup = window;
    LayerPanelOps::showChooserPopup(window, createTemplate->mapToGlobal(QPoint(0, 0)),
                                    QSize(300, 300));
}

void LayersWidget::on_removeObject_clicked()
{
    LayerPanelOps::requestRemove();
}

void LayersWidget::on_sendToBack_clicked()
{
    LayerPanelOps::requestMove(canvas.data(), LayerPanelOps::Move::SendToBack,
                               QStringLiteral("Send to back"));
}

void LayersWidget::on_oneDown_clicked()
{
    LayerPanelOps::requestMove(canvas.data(), LayerPanelOps::Move::OneDown,
                               QStringLiteral("Move down"));
}

void LayersWidget::on_oneUp_clicked()
{
    LayerPanelOps::requestMove(canvas.data(), LayerPanelOps::Move::OneUp,
                               QStringLiteral("Move up"));
}

void LayersWidget::on_sendToFront_clicked()
{
    LayerPanelOps::requestMove(canvas.data(), LayerPanelOps::Move::SendToFront,
                               QStringLiteral("Send to front"));
}

void LayersWidget::on_transparentMaskButton_clicked(bool checked)
{
    vCanvasLink *canvasLink = link();
    if (!canvasLink || !canvasLink->hasSingleSelection())
        return;
    const vxGraphics o = canvasLink->firstSelected();
    if (isStrokesGroup(o)) {
        StrokesGroupData *g = StrokesGroupData::fromHandle(o);
        // An unchanged value skips the invalidation. The hold covers the writes and ends with this
        // block, so the hub's signals further down are emitted after it is released.
        if (g && g->is_transparent != checked) {
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            g->is_transparent = checked;
            g->maskDirty = true;
            g->maskOverlayStale = true;
            g->invalidate(Invalidation::ContinuityLevel);
        }
    } else if (isSection(o)) {
        // Flags every strokes group of the section for a full render.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setTransparent(o, checked);
    }
    if (canvas)
        canvas->setModified(true);
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->updateUIRequest();
    emit hub->startRender();
}

void LayersWidget::on_LayersWidget_customContextMenuRequested(QPoint pos)
{
    // The receivers run before the emit returns (the main window's menu runs modally): the
    // event lives until then and no longer.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, mapToGlobal(pos));
    emit vEnvironment::instance()->contextMenuRequested(this, &event);
}
