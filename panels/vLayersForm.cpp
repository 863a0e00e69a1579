/*
 * Keeps a tree view and the canvas selection in step, in both directions. Tree changes go through
 * applyTreeSelection, which marks the objects on the canvas, and setCanvasSelection, which
 * announces them through the hub; canvas changes come back through _update_selection. Two flags,
 * applying and announcing, stop one direction from setting off the other. Structural changes reset
 * the model, after which the remembered rows are expanded again by object id. The buttons hand
 * their work to LayerPanelOps and are enabled from the tree's selection.
 */
#include "panels/vLayersForm.h"

#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "panels/LayerPanelOps.h"
#include "panels/TemplatesList.h"
#include "panels/vProjectTreeModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Buttons start disabled; validateControls enables those that fit the selection. The object name
// is what connectSlotsByName later matches against the on_..._clicked slots.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &text,
                        const QString &tip)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setEnabled(false);
    return button;
}

} // namespace

vLayersForm::vLayersForm(vGLWidget *canvas, QWidget *parent)
    : QWidget(parent), canvas(canvas), model(new vProjectTreeModel(this))
{
    setObjectName(QStringLiteral("vLayersForm"));
    treeView = new QTreeView(this);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setModel(model);
    treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView->setHeaderHidden(true);
    // fitColumns sets the column widths itself; a stretching last section would override the width
    // of the lock column.
    treeView->header()->setStretchLastSection(false);
    // Lets the view measure one row and use its height for the rest, which holds here because the
    // rows show icons of one size and single-line text.
    treeView->setUniformRowHeights(true);
    treeView->setIconSize(QSize(16, 16));

    iconSize = new QSpinBox(this);
    iconSize->setObjectName(QStringLiteral("iconSize"));
    iconSize->setRange(16, 128);
    iconSize->setValue(16);
    iconSize->setToolTip(tr("Icon size"));

    createSection = makeButton(this, "createSection", tr("Section"), tr("New section"));
    createTemplate = makeButton(this, "createTemplate", tr("Template"), tr("New template"));
    removeObject = makeButton(this, "removeObject", tr("Remove"), tr("Remove the selection"));
    sendToBack = makeButton(this, "sendToBack", tr("Back"), tr("Send to back"));
    oneDown = makeButton(this, "oneDown", tr("Down"), tr("Move down"));
    oneUp = makeButton(this, "oneUp", tr("Up"), tr("Move up"));
    sendToFront = makeButton(this, "sendToFront", tr("Front"), tr("Send to front"));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(iconSize);
    for (QPushButton *b : {createSection, createTemplate, removeObject, sendToBack, oneDown, oneUp,
                           sendToFront})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(treeView, 1);
    layout->addLayout(buttons);

    connect(treeView, &QTreeView::expanded, this, &vLayersForm::_index_expanded);
    connect(treeView, &QTreeView::collapsed, this, &vLayersForm::_index_collapsed);
    // setModel has to come first: it creates the selection model that these connections use. Later
    // resets of the same model keep that selection model, so the connections last.
    connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &vLayersForm::_tree_selection_changed);
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &vLayersForm::_current_changed);

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::basicComponentChanged, this, &vLayersForm::_basic_comp_changed);
    connect(hub, &vEnvironment::transactionFinished, this, &vLayersForm::_transaction_finished);
    connect(hub, &vEnvironment::renderingProgress, this, &vLayersForm::_strokes_render_progress);
    // The canvas announces every selection with its details; the form's own announcement is
    // told apart by `announcing`.
    connect(hub, &vEnvironment::selectionChangedDetails, this, &vLayersForm::_selection_changed);
    connect(hub, &vEnvironment::documentInstalled, this, &vLayersForm::setDocument);
    // What changes the tree's structure: undo steps, additions, removals, row toggles.
    connect(hub, &vEnvironment::commandExecuted, this, &vLayersForm::invalidateModel);
    connect(hub, &vEnvironment::itemsAdded, this, &vLayersForm::invalidateModel);
    connect(hub, &vEnvironment::selectedRemoved, this, &vLayersForm::invalidateModel);
    connect(hub, &vEnvironment::modelChanged, this, &vLayersForm::invalidateModel);

    QMetaObject::connectSlotsByName(this);

    // A canvas that already holds a document has made its announcement before this form could
    // listen, so the document is fetched directly.
    if (canvas && canvas->document())
        setDocument(canvas->document());
}

vLayersForm::~vLayersForm() = default;

void vLayersForm::setDocument(const vxGraphics &document)
{
    // Object ids belong to one document; kept ids could open unrelated rows in the next one.
    expanded.clear();
    model->setModel(document ? DocumentData::model(document) : vxGraphics());
    if (ProjectTreeNode *root = model->rootNode())
        treeView->expand(model->indexOfNode(root));
    invalidateModel();
}

void vLayersForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

// The object column takes what the three 20-pixel mark columns leave. At a width of 300 without a
// scroll bar it gets 238, and 238 + 60 leaves 2 pixels spare. A visible scroll bar is subtracted
// first, and a very narrow view gives 0 rather than a negative width.
void vLayersForm::fitColumns()
{
    int w = treeView->width();
    if (treeView->verticalScrollBar()->isVisible())
        w -= treeView->verticalScrollBar()->width();
    treeView->setColumnWidth(0, qMax(0, w - 62));
    for (int c = 1; c <= 3; ++c)
        treeView->setColumnWidth(c, 20);
}

void vLayersForm::invalidateModel()
{
    // The document does not report its changes to the model: it is read anew.
    model->refresh();
    fitColumns();
    // Comes after the refresh, which destroys the old nodes, so no index or node from before it
    // may be used here.
    expandRemembered();
    // While the tree is being applied to the canvas, the canvas selection is half built; copying
    // it back would lose part of the user's choice.
    if (!applying)
        _update_selection();
}

void vLayersForm::expandRemembered()
{
    // The list is emptied and filled again by the expansions themselves. With ids 5, 9 and 7
    // remembered and the object of 9 gone from elsewhere in the tree, it ends as 5 and 7.
    const QList<quint32> previous = expanded;
    expanded.clear();
    if (previous.isEmpty() || !model->rootNode())
        return;
    const QSet<quint32> wanted(previous.cbegin(), previous.cend());
    // Only through rows that are expanded again: the nodes of the rest are not made.
    QList<ProjectTreeNode *> found;
    QList<ProjectTreeNode *> pending{model->rootNode()};
    while (!pending.isEmpty()) {
        ProjectTreeNode *node = pending.takeLast();
        const vxGraphics &object = node->object();
        // A group that has lost its children is dropped too, as there is nothing left to expand.
        if (!object || !node->hasChildren() || !wanted.contains(object->objectId()))
            continue;
        found.append(node);
        pending.append(node->children());
    }
    // In the order they were first expanded; each expansion records itself again.
    QHash<quint32, ProjectTreeNode *> byId;
    // The walk order of found does not matter, since the loop below follows the remembered order.
    // If one object has several rows, the node inserted last stands for its id.
    for (ProjectTreeNode *node : qAsConst(found))
        byId.insert(node->object()->objectId(), node);
    for (quint32 id : previous) {
        if (ProjectTreeNode *node = byId.value(id)) {
            const QModelIndex index = model->indexOfNode(node);
            // expand emits no signal for a row that is already open, so its id is recorded by a
            // direct call; otherwise it would be forgotten.
            if (treeView->isExpanded(index))
                _index_expanded(index);
            else
                treeView->expand(index);
        }
    }
}

// Copies the canvas selection into the tree, opens the way to each selected row and brings it into
// view.
void vLayersForm::_update_selection()
{
    QItemSelectionModel *selection = treeView->selectionModel();
    {
        // Without the blocker the change would reach _tree_selection_changed and be written back
        // to the canvas. The view misses the signal as well, hence the explicit viewport update
        // and validateControls at the end.
        const QSignalBlocker blocker(selection);
        model->updateSelection(selection);
    }
    const QModelIndexList chosen = selection->selectedIndexes();
    for (const QModelIndex &index : chosen) {
        // Every closed ancestor opens, so that the row can be seen.
        QList<QModelIndex> closed;
        QSet<void *> seen;
        // The set of visited nodes ends the climb even if the parent chain came round to itself.
        for (QModelIndex p = index.parent(); p.isValid() && !seen.contains(p.internalPointer());
             p = p.parent()) {
            seen.insert(p.internalPointer());
            if (!treeView->isExpanded(p))
                closed.prepend(p);
        }
        for (const QModelIndex &p : qAsConst(closed))
            treeView->expand(p);
        // With several selected rows the last one scrolled to has the final say on the position.
        treeView->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    treeView->viewport()->update();
    validateControls();
}

void vLayersForm::_selection_changed(vxGraphics, bool)
{
    // Either flag means the tree is the source of this change and already shows it.
    if (!applying && !announcing)
        _update_selection();
}

void vLayersForm::_tree_selection_changed(QItemSelection, QItemSelection)
{
    setCanvasSelection(applyTreeSelection());
}

void vLayersForm::_current_changed(QModelIndex, QModelIndex)
{
    // Covers a move of the current row that leaves the selection as it was, for which
    // selectionChanged is not emitted.
    setCanvasSelection(applyTreeSelection());
}

void vLayersForm::_basic_comp_changed(vCurve)
{
    // A repaint is enough here and in the two slots below: the model reads captions, marks and
    // icons from the objects whenever the view asks, and no rows have changed.
    treeView->viewport()->update();
}

void vLayersForm::_transaction_finished()
{
    treeView->viewport()->update();
}

void vLayersForm::_strokes_render_progress(QString, int)
{
    treeView->viewport()->update();
}

void vLayersForm::_index_expanded(QModelIndex index)
{
    ProjectTreeNode *node = vProjectTreeModel::nodeOf(index);
    if (!node || !node->object())
        return;
    // The root's node is made without passing ProjectTreeNode::child, which asks for the ids of
    // the other objects, so the id is ensured here.
    const quint32 id = node->object()->ensureObjectId();
    // An id already listed keeps its place, which preserves the order of first expansion.
    if (!expanded.contains(id))
        expanded.append(id);
}

void vLayersForm::_index_collapsed(QModelIndex index)
{
    ProjectTreeNode *node = vProjectTreeModel::nodeOf(index);
    // Ids of open rows below the closed one stay listed for now. The next expandRemembered does
    // not descend through a closed row, so it drops them then.
    if (node && node->object())
        expanded.removeOne(node->object()->objectId());
}

QList<vxGraphics> vLayersForm::selectedObjects() const
{
    QList<vxGraphics> objects;
    // Selecting by rows yields an index per column, all leading to the same node: three picked
    // rows give twelve indexes. distinctObjects brings these back to one entry per object.
    for (const QModelIndex &index : treeView->selectionModel()->selectedIndexes()) {
        if (ProjectTreeNode *node = vProjectTreeModel::nodeOf(index))
            objects.append(node->object());
    }
    return LayerPanelOps::distinctObjects(objects);
}

// Carries the tree's selection to the canvas and returns a new group of the same objects for
// setCanvasSelection to announce. Without a canvas the group is empty, and callers still announce
// it.
vxGraphics vLayersForm::applyTreeSelection()
{
    const vxGraphics group = GraphicsGroupData::create();
    if (!canvas)
        return group;
    // Held over the canvas calls below, so that hub signals they may cause do not rewrite the
    // tree's selection from an unfinished state.
    applying = true;
    const QList<vxGraphics> objects = selectedObjects();
    canvas->unselectAll(false);
    for (const vxGraphics &object : objects) {
        canvas->setSelected(object, true, false);
        groupOf(group)->append(object);
    }
    // Several selected objects give no single answer for the active layer, so it stays as it is.
    if (objects.size() == 1) {
        vxGraphics layer = objects.first();
        // Picking a strokes group activates the layer it lies in, its parent, which may be missing
        // and is checked below.
        if (isStrokesGroup(layer))
            layer = layer.as<GraphicsBaseData>()->parent();
        // Every bit of the mask must be set: an id with 0x100 but not 0x80 does not count as a
        // layer here.
        if (layer && (layer->classId() & 0x01000180u) == 0x01000180u)
            canvas->setActiveLayer(layer);
    }
    applying = false;
    canvas->scheduleWorkspaceUpdate();
    return group;
}

void vLayersForm::setCanvasSelection(const vxGraphics &group)
{
    // Raised just around the call, so the echo arriving during it is ignored while later
    // selections by others still reach the tree.
    announcing = true;
    vEnvironment::instance()->setSelectionGroup(group, true);
    announcing = false;
    validateControls();
}

void vLayersForm::validateControls()
{
    // Judged by the tree's rows rather than the canvas, so it must run after the tree selection
    // has settled.
    const LayerPanelOps::ButtonStates s = LayerPanelOps::buttonStates(selectedObjects(), true);
    createSection->setEnabled(s.createSection);
    createTemplate->setEnabled(s.createTemplate);
    removeObject->setEnabled(s.removeObject);
    sendToBack->setEnabled(s.sendToBack);
    oneDown->setEnabled(s.oneDown);
    oneUp->setEnabled(s.oneUp);
    sendToFront->setEnabled(s.sendToFront);
}

// A click on a mark column changes the object, and any click then applies the tree's selection to
// the canvas again.
void vLayersForm::on_treeView_clicked(QModelIndex index)
{
    ProjectTreeNode *node = vProjectTreeModel::nodeOf(index);
    const vxGraphics object = node ? node->object() : vxGraphics();
    if (object && canvas) {
        switch (index.column()) {
        case vProjectTreeModel::ActiveColumn:
            // Other objects have no active state to switch, so a click in this column merely
            // selects them.
            if (isSection(object)) {
                canvas->setActiveLayer(object);
                canvas->scheduleWorkspaceUpdate();
            }
            break;
        case vProjectTreeModel::VisibleColumn: {
            DocumentGuard::Hold hold(DocumentGuard::Read);
            object->visible = !object->visible;
            object->markChanged();
            canvas->scheduleWorkspaceUpdate();
            break;
        }
        case vProjectTreeModel::LockColumn: {
            DocumentGuard::Hold hold(DocumentGuard::Read);
            object->locked = !object->isLocked();
            object->markChanged();
            break;
        }
        default:
            break;
        }
    }
    emit vEnvironment::instance()->clearPreviewSelection();
    // Clicking a row that is already selected emits no selectionChanged, so the canvas and the
    // other listeners are brought up to date from here.
    setCanvasSelection(applyTreeSelection());
    // The marks changed without a dataChanged signal from the model, so the view is redrawn at
    // once.
    treeView->viewport()->repaint();
}

void vLayersForm::on_iconSize_valueChanged(int value)
{
    treeView->setIconSize(QSize(value, value));
}

void vLayersForm::on_createSection_clicked()
{
    LayerPanelOps::requestCreateSection();
}

void vLayersForm::on_removeObject_clicked()
{
    LayerPanelOps::requestRemove();
}

// The move slots leave the tree alone; it is read again when one of the hub signals tied to
// invalidateModel arrives.
void vLayersForm::on_sendToBack_clicked()
{
    LayerPanelOps::requestMove(canvas, LayerPanelOps::Move::SendToBack);
}

void vLayersForm::on_oneDown_clicked()
{
    LayerPanelOps::requestMove(canvas, LayerPanelOps::Move::OneDown);
}

void vLayersForm::on_oneUp_clicked()
{
    LayerPanelOps::requestMove(canvas, LayerPanelOps::Move::OneUp);
}

void vLayersForm::on_sendToFront_clicked()
{
    LayerPanelOps::requestMove(canvas, LayerPanelOps::Move::SendToFront);
}

void vLayersForm::_template_selected(uint kind)
{
    // Hidden before the template is added, so the chooser is out of the way while the canvas
    // works.
    if (popup)
        popup->hide();
    LayerPanelOps::addTemplate(canvas, kind);
}

void vLayersForm::on_createTemplate_clicked()
{
    // The popup and its list are made together on first use and kept, so the connections are made
    // once and a choice is not reported twice.
    if (!popup) {
        popup = LayerPanelOps::makeChooserPopup(this, &templates);
        connect(templates, &TemplatesList::templateSelected, this,
                &vLayersForm::_template_selected);
        connect(templates, &TemplatesList::templatesCanceled, popup, &QWidget::hide);
    }
    // The chooser closes itself when it reports; the kept popup shows it again.
    templates->clearSelection();
    templates->show();
    // The popup is placed in screen coordinates, so the button's top left corner is mapped to
    // global ones.
    LayerPanelOps::showChooserPopup(popup, createTemplate->mapToGlobal(QPoint(0, 0)),
                                    QSize(300, 300));
}
