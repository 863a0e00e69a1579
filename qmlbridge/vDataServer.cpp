/*
 * Hub signals arrive through the constructor's connections, are applied to the item tree, its flat
 * row list and the id map, and leave as this object's own signals for QML. An installed document
 * gets a new tree, while a model change walks the present one again; both bring the shown rows
 * into line before QML is told. Selection runs two ways: setSelected marks rows and asks the
 * canvas, _selection_group_changed marks rows from what the canvas holds, and `selecting` keeps
 * the canvas's echo out of the first. Both end in refreshProviders, which reads the canvas's
 * group, so the canvas must be up to date by then.
 */
#include "qmlbridge/vDataServer.h"

#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "panels/vPropertiesController.h"
#include "qmlbridge/LayerRowsModel.h"
#include "qmlbridge/ModelItem.h"
#include "qmlbridge/ObjectRegistry.h"
#include "qmlbridge/vDataProvider.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtQml>

#include <limits>

namespace {

// The order in which the properties panel shows the groups.
constexpr int panelOrder[] = {
    vDataProvider::ContinuityControl, vDataProvider::ThicknessControl,
    vDataProvider::DashesControl,     vDataProvider::BasreliefControl,
    vDataProvider::StyleControl,      vDataProvider::MaskControl,
    vDataProvider::ColorControl,      vDataProvider::PropertiesControl,
};
// Follows the array: its eight codes give 8, so valid panel indexes run from 0 to 7 and
// getControlId(8) answers 0.
constexpr int panelCount = int(sizeof(panelOrder) / sizeof(panelOrder[0]));

// The order in which the server makes its providers.
constexpr int creationOrder[] = {
    vDataProvider::ContinuityControl, vDataProvider::ThicknessControl,
    vDataProvider::DashesControl,     vDataProvider::StyleControl,
    vDataProvider::BasreliefControl,  vDataProvider::MaskControl,
    vDataProvider::ColorControl,      vDataProvider::PropertiesControl,
};

// A null object answers 0 instead of being dereferenced, so callers can use the result as a map
// key without a check of their own.
quint32 idOf(const vxGraphics &object)
{
    return object ? object->ensureObjectId() : 0u;
}

} // namespace

vDataServer::vDataServer(QObject *parent) : QObject(parent), shownModel(new LayerRowsModel(this))
{
    // QML can make further servers of this type, so the flag keeps the registration to one per
    // process. It is a plain bool, which suffices while servers are made on the GUI thread.
    static bool registered = false;
    if (!registered) {
        registered = true;
        qmlRegisterType<vDataServer>("com.solvenar.DataServer", 1, 0, "DataServer");
        qmlRegisterType<ModelItem>("com.solvenar.ModelItem", 1, 0, "ModelItem");
    }
    // Each provider is a child of the server and is deleted with it; the map only finds it by its
    // group code.
    for (int code : creationOrder)
        providers.insert(code, new vDataProvider(code, this));

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::selectionGroupChanged, this,
            &vDataServer::_selection_group_changed);
    connect(hub, &vEnvironment::selectionChanged, this, &vDataServer::_selection_changed);
    connect(hub, &vEnvironment::changedTemplate, this, &vDataServer::_changed_template);
    connect(hub, &vEnvironment::documentInstalled, this, &vDataServer::_document_installed);
    connect(hub, &vEnvironment::modelChanged, this, &vDataServer::_model_changed);
    connect(hub, &vEnvironment::commandExecuted, this, &vDataServer::_model_changed);
    connect(hub, &vEnvironment::renderingBegin, this, &vDataServer::_rendering_started);
    connect(hub, &vEnvironment::renderingProgress, this, &vDataServer::_rendering_progress);
    connect(hub, &vEnvironment::renderingFinished, this, &vDataServer::_rendering_finished);
    connect(hub, &vEnvironment::renderingObjectDone, this, &vDataServer::_rendering_done);
    connect(hub, &vEnvironment::selectedRemoved, this, &vDataServer::_selected_removed);
    connect(hub, &vEnvironment::itemsAdded, this, &vDataServer::_items_added);
    connect(hub, &vEnvironment::parameterChanged, this, &vDataServer::_parameter_changed);
    connect(hub, &vEnvironment::updateUIRequest, this, &vDataServer::buildControls);
    connect(hub, &vEnvironment::previewChanged, this, &vDataServer::_preview_changed);
    // Passing `this` as the context ends the connection with the server, so the lambda cannot run
    // on a destroyed one. A null object, or one without an item, is passed over.
    connect(hub, &vEnvironment::objectGatherChanged, this, [this](const TGraphicsBase &object) {
        if (ModelItem *item = object ? itemsById.value(object->objectId()) : nullptr)
            item->gatherChanged(object);
    });
}

vDataServer::~vDataServer()
{
    // Item trees outlive the server only as long as their QObject parent; the handles go now.
    trash.append(rootItem);
    rootItem = nullptr;
    _clear_trash();
}

// Null while the hub has no canvas link, so callers test the result before using it.
vCanvasLink *vDataServer::canvas()
{
    return vEnvironment::instance()->canvasLink();
}

QVector<vxGraphics> vDataServer::selectedObjects()
{
    vCanvasLink *link = canvas();
    const GraphicsGroupData *group = link ? groupOf(link->selectionGroup(false)) : nullptr;
    return group ? group->childList() : QVector<vxGraphics>();
}

void vDataServer::setPanelDock(int panel, QDockWidget *dock)
{
    panelDocks.insert(panel, dock);
}

// Panels ----------------------------------------------------------------------------------------

int vDataServer::getPanelsCount()
{
    return panelCount;
}

int vDataServer::getControlId(int index)
{
    return (index >= 0 && index < panelCount) ? panelOrder[index] : 0;
}

// value() answers null for a code that has no provider and, unlike operator[], adds no entry to
// the map.
vDataProvider *vDataServer::getDataProvider(int index)
{
    return providers.value(getControlId(index));
}

ModelItem *vDataServer::getModelRoot()
{
    return rootItem;
}

QObject *vDataServer::shownRowsObject() const
{
    return shownModel;
}

// Rows ------------------------------------------------------------------------------------------

void vDataServer::registerModelItems(ModelItem *item)
{
    // Files the item under its object id, then appends its children depth first. The item itself
    // gets no row here, its caller appends it; that is why the root can be found by id but has no
    // row. When two items carry the same id, the one registered last is the one itemsById finds.
    if (!item)
        return;
    const quint32 id = quint32(item->objectId());
    itemsById.insert(id, item);
    item->releaseGoneChildren();
    const int count = item->itemsCount();
    if (count <= 0)
        return;
    // The section keeps its own row, appended by the caller, but what lies below it gets neither
    // rows nor id entries.
    if (item->object()->caption.toLower() == QLatin1String("debug_section"))
        return;
    // A tree that holds itself is listed once along each path.
    if (registering.contains(id))
        return;
    registering.insert(id);
    // Children are walked from last to first, so the last child of a group becomes its top row:
    // children A, B, C are listed as C, B, A, each followed by its own branch.
    for (int i = count - 1; i >= 0; --i) {
        ModelItem *child = item->itemAt(i);
        if (!child)
            continue;
        modelRows.append(child);
        registerModelItems(child);
    }
    registering.remove(id);
}

void vDataServer::rebuildRows()
{
    // The new tree is usually about as large as the last one: the list keeps its block rather than
    // freeing it and growing a new one step by step.
    modelRows.erase(modelRows.begin(), modelRows.end());
    // These hold bare item pointers and ids from the previous walk. They are emptied before the
    // new one so that no lookup or preview signal reaches an item that is no longer in the tree.
    itemsById.clear();
    previewChanges.clear();
    registering.clear();
    if (rootItem)
        registerModelItems(rootItem);
}

// One pass suffices because of the row order. With levels 1, 2 (closed), 3, 3, 2 the closed row
// sets the limit to 2, both rows of level 3 are skipped, and the last row, not deeper than 2, is
// shown and sets the limit anew. A closed row inside a hidden branch is skipped before it can
// change the limit.
QVector<ModelItem *> vDataServer::rowsOnShow() const
{
    QVector<ModelItem *> shown;
    shown.reserve(modelRows.size());
    // Rows come in pre-order: a closed row on show hides the deeper rows that follow it.
    int hiddenBelow = std::numeric_limits<int>::max();
    for (ModelItem *item : modelRows) {
        const int level = item->level();
        if (level > hiddenBelow)
            continue;
        hiddenBelow = item->isClosed() ? level : std::numeric_limits<int>::max();
        shown.append(item);
    }
    return shown;
}

// The item's own closed flag is not consulted, only those of the rows below it. The branch ends at
// the first row whose level is not deeper than the item's. An item without a row gives an empty
// list.
QVector<ModelItem *> vDataServer::rowsOnShowBelow(ModelItem *item) const
{
    QVector<ModelItem *> shown;
    const int from = rowOf(item);
    if (from < 0)
        return shown;
    const int top = item->level();
    int hiddenBelow = std::numeric_limits<int>::max();
    for (int r = from + 1; r < modelRows.size(); ++r) {
        ModelItem *row = modelRows.at(r);
        const int level = row->level();
        if (level <= top)
            break;
        if (level > hiddenBelow)
            continue;
        hiddenBelow = row->isClosed() ? level : std::numeric_limits<int>::max();
        shown.append(row);
    }
    return shown;
}

// Brings the shown list into line after one branch was opened or closed, without rebuilding the
// rows. The shown rows that belong to the branch are the unbroken run after it with a deeper
// level; `below` is the length of that run.
void vDataServer::foldChanged(ModelItem *item)
{
    const int at = shownModel->rowOf(item);
    if (at < 0)
        return; // under a closed branch: its rows follow when that opens
    const QVector<ModelItem *> &shown = shownModel->items();
    const int level = item->level();
    int below = 0;
    while (at + below + 1 < shown.size() && shown.at(at + below + 1)->level() > level)
        ++below;
    if (item->isClosed()) {
        // Copied out before the removal, because `shown` may be the model's own list. The rows
        // also leave the list before they are folded, so a fold reported for one of them finds no
        // shown row and returns at the top.
        const QVector<ModelItem *> leaving = shown.mid(at + 1, below);
        shownModel->removeBelow(at, below);
        // A branch folded with its parent comes back folded when the parent opens again.
        for (ModelItem *gone : leaving)
            gone->setClosed(true);
    } else if (below == 0) {
        // Inserted only when no deeper row is on show yet, so a second report of the same opening
        // does not list the branch twice.
        shownModel->insertBelow(at, rowsOnShowBelow(item));
    }
    shownModel->rowChanged(at, {LayerRowsModel::ClosedRole});
}

int vDataServer::revealFirstSelected()
{
    for (ModelItem *item : qAsConst(modelRows)) {
        if (!item->isSelected())
            continue;
        if (ModelItem *parent = item->parentItem())
            parent->expand();
        // Looked up after the expansion, since opening branches inserts rows and shifts the
        // indexes.
        return shownModel->rowOf(item);
    }
    return -1;
}

int vDataServer::modelItemsCount()
{
    return modelRows.size();
}

ModelItem *vDataServer::modelItemAt(int row)
{
    return (row >= 0 && row < modelRows.size()) ? modelRows.at(row) : nullptr;
}

bool vDataServer::rowIsShown(int row) const
{
    return row >= 0 && row < modelRows.size() && modelRows.at(row)->isShown();
}

bool vDataServer::modelItemAtIsShown(int row)
{
    return rowIsShown(row);
}

int vDataServer::modelItemAtLevel(int row)
{
    ModelItem *item = modelItemAt(row);
    return item ? item->level() : 0;
}

int vDataServer::modelItemAtObjectId(int row)
{
    ModelItem *item = modelItemAt(row);
    return item ? item->objectId() : 0;
}

bool vDataServer::containsItem(ModelItem *item)
{
    return item && modelRows.contains(item);
}

// Asks the tree itself and not itemsById; null until a document has been installed.
ModelItem *vDataServer::modelItemByObjectId(int object_id)
{
    return rootItem ? rootItem->findItem(quint32(object_id)) : nullptr;
}

// Hub events ------------------------------------------------------------------------------------

void vDataServer::_document_installed(const TGraphicsBase &document)
{
    // The providers are refilled from the default strokes before the tree is exchanged, so the
    // panel starts the new document without controls for the old selection.
    buildDefaultControls();
    if (rootItem)
        trash.append(rootItem);
    // The application object is the parent, so deleting the server does not delete the tree
    // directly: a root leaves through the trash, or at the latest with the application.
    rootItem = new ModelItem(DocumentData::model(document), 0, QCoreApplication::instance());
    rootItem->setFoldWatcher(this);
    rebuildRows();
    shownModel->reset(rowsOnShow());
    emit modelInstalled();
    // QML has read the new rows in its modelInstalled handlers; the old tree can go once the
    // bindings that still name its items have been re-evaluated.
    if (!trash.isEmpty())
        QTimer::singleShot(0, this, &vDataServer::_clear_trash);
}

// Rebuilds the rows first, then adjusts the shown list, then tells QML, so a modelChanged handler
// that asks for rows by index already gets the new ones.
void vDataServer::_model_changed()
{
    rebuildRows();
    shownModel->update(rowsOnShow());
    emit modelChanged();
}

void vDataServer::_changed_template(const TGraphicsBase &old_tmpl, const TGraphicsBase &new_tmpl)
{
    // `|=` does not short-circuit: each provider is asked to swap, even after an earlier one has
    // answered true.
    bool swapped = false;
    const QMap<int, vDataProvider *> all = providers;
    for (vDataProvider *provider : all)
        swapped |= provider->swapTemplate(old_tmpl, new_tmpl);
    if (swapped) {
        const quint32 oldId = idOf(old_tmpl);
        // The item is kept and filed under the new id, so its row stays in place. Removing comes
        // before inserting: if both ids were equal, the other order would drop the entry just
        // made.
        if (ModelItem *item = itemsById.value(oldId)) {
            itemsById.remove(oldId);
            itemsById.insert(idOf(new_tmpl), item);
            item->setObject(new_tmpl);
            shownModel->rowChanged(shownModel->rowOf(item));
            emit item->previewChanged();
        }
    }
    vCanvasLink *link = canvas();
    GraphicsGroupData *selection = link ? groupOf(link->selectionGroup(false)) : nullptr;
    // Runs whether or not a provider held the template. Without the exchange the canvas's
    // selection would go on holding the replaced object.
    if (selection && old_tmpl && selection->contains(old_tmpl)) {
        selection->remove(old_tmpl);
        selection->append(new_tmpl);
        link->setSelected(new_tmpl, true, true);
    }
}

void vDataServer::_rendering_started(const QString &)
{
    emit renderingStarted();
}

void vDataServer::_rendering_progress(const QString &, int)
{
    // Marks gathered by _rendering_done go out in one batch per progress step, so an ancestor of
    // several finished objects announces its preview once.
    flushPreviewChanges();
    emit renderingProgress();
}

void vDataServer::_rendering_finished(bool)
{
    flushPreviewChanges();
    // The flag is cleared before the signal goes out, so a request made by a handler can raise it
    // again without being overwritten.
    if (std::exchange(shapePicturesStale, false))
        emit halftoneItemPicturesChanged();
    emit renderingProgress();
    emit renderingFinished();
}

// Marks the item and its ancestors for the next flush. When two siblings finish in the same batch,
// the first marks the whole path to the root, while the second adds itself and stops at the
// parent.
void vDataServer::_rendering_done(uint object_id)
{
    ModelItem *item = itemsById.value(object_id);
    if (!item)
        return;
    for (; item; item = item->parentItem()) {
        // Ancestors already marked have their own ancestors marked too.
        if (previewChanges.contains(item))
            break;
        previewChanges.insert(item);
    }
    _clear_trash();
}

void vDataServer::flushPreviewChanges()
{
    // The set is taken out before any signal is emitted, so an item marked by a handler lands in
    // the fresh set and waits for the next flush instead of changing the one being walked.
    const QSet<ModelItem *> changed = std::exchange(previewChanges, {});
    for (ModelItem *item : changed)
        emit item->previewChanged();
}

void vDataServer::_preview_changed(const TGraphicsBase &object)
{
    if (!object)
        return;
    if (ModelItem *item = itemsById.value(object->objectId()))
        emit item->previewChanged();
}

void vDataServer::_clear_trash()
{
    while (!trash.isEmpty()) {
        ModelItem *old = trash.takeFirst();
        // The destructor files the root even when no document was ever installed, so an entry can
        // be null.
        if (!old)
            continue;
        old->cutLoose();
        old->deleteLater();
    }
}

void vDataServer::_selected_removed()
{
    emit itemsRemoved();
}

void vDataServer::_items_added()
{
    emit itemsAdded();
}

void vDataServer::_parameter_changed(int paramId)
{
    emit parameterChanged(paramId);
}

// Selection -------------------------------------------------------------------------------------

void vDataServer::_selection_changed()
{
    // Changes that come back while setSelected is at work are dropped, since it emits
    // selectionChanged itself once it is done.
    if (selecting)
        return;
    QTimer::singleShot(100, this, &vDataServer::selectionChanged);
}

void vDataServer::_selection_group_changed(const TGraphicsGroup &selection)
{
    // While setSelected runs, the canvas's group passes through half-finished states; applying
    // them here would undo flags that have just been set.
    if (selecting)
        return;
    // Only a newly selected row sets the anchor again. If the selection merely shrinks it stays
    // -1, and the next range starts at the row that is clicked.
    anchorRow = -1;
    // Raw pointers serve for comparison only, and turn the test for each item into a hash lookup
    // instead of a search through the children.
    QSet<const GraphicsData *> members;
    if (const GraphicsGroupData *group = groupOf(selection)) {
        for (const vxGraphics &child : group->childList())
            members.insert(child.data());
    }
    bool opened = false;
    for (ModelItem *item : qAsConst(itemsById)) {
        const bool member = item->object() && members.contains(item->object().data());
        if (!member) {
            if (item->isSelected())
                item->setSelectedFlag(false);
            continue;
        }
        if (item->isSelected())
            continue;
        item->setSelectedFlag(true);
        anchorRow = rowOf(item);
        if (ModelItem *p = item->parentItem()) {
            // Collects whether the parent or anything above it was closed. The grandparent is
            // expanded even if the parent was already open, because an open parent can still lie
            // under a closed branch.
            bool openedHere = p->isClosed();
            p->setClosed(false);
            if (ModelItem *grand = p->parentItem())
                openedHere |= grand->expand();
            if (openedHere)
                emit p->itemExpanded();
            opened |= openedHere;
        }
    }
    // One delayed modelChanged stands for the whole pass, however many branches were opened.
    if (opened)
        QTimer::singleShot(150, this, &vDataServer::modelChanged);
    refreshProviders();
}

// Sets the row flags at once and asks the canvas to follow, with `selecting` raised so that its
// answers are ignored meanwhile. An id without an item selects nothing, though in SelectOne mode
// the old selection is cleared all the same.
void vDataServer::setSelected(int object_id, bool selected, SelectionMode mode)
{
    vEnvironment *hub = vEnvironment::instance();
    selecting = true;
    bool single = false;
    if (mode == SelectOne) {
        int count = 0;
        for (ModelItem *item : qAsConst(itemsById)) {
            if (item->isSelected()) {
                item->setSelectedFlag(false);
                ++count;
            }
        }
        emit hub->unselectAll(false);
        // With several rows selected, a click on one of them reduces the selection to that row
        // even if the caller passed false. With three selected the clicked one remains; with one
        // selected, false leaves none.
        if (count >= 2)
            selected = true;
        single = true;
    } else if (mode == SelectBetween) {
        if (ModelItem *clicked = itemsById.value(quint32(object_id))) {
            const int level = clicked->level();
            const int row = rowOf(clicked);
            int anchor = anchorRow;
            // The clicked row becomes the anchor of the next range. With the anchor at 2 and a
            // click on row 6, rows 2 to 6 are visited and those on the clicked row's level are
            // set; the next range starts from 6.
            anchorRow = row;
            if (anchor < 0)
                anchor = row;
            // Both ends are held to the list, because the anchor is a stored index and the row
            // list may have become shorter since. A clicked item without a row and no anchor gives
            // an empty range.
            const int from = std::max(0, std::min(anchor, row));
            const int to = std::min(int(modelRows.size()) - 1, std::max(anchor, row));
            for (int r = from; r <= to; ++r) {
                ModelItem *item = modelRows.at(r);
                if (item->level() != level)
                    continue;
                item->setSelectedFlag(selected);
                emitSetSelectedRequest(item->object(), selected, true);
            }
        }
    } else if (mode == SelectAdd) {
        single = true;
    }
    if (single) {
        if (ModelItem *item = itemsById.value(quint32(object_id))) {
            item->setSelectedFlag(selected);
            anchorRow = rowOf(item);
            emitSetSelectedRequest(item->object(), selected, true);
        }
    }
    // Lowered before the signals below, so that changes their handlers cause are taken up again.
    // The providers are refilled after the requests because they read the canvas's group, not the
    // row flags.
    selecting = false;
    refreshProviders();
    emit selectionChanged();
    emit hub->updateWorkspace();
}

bool vDataServer::hasSelected()
{
    vCanvasLink *link = canvas();
    return link && link->accumulateSelection();
}

int vDataServer::selectionCount()
{
    return selectedObjects().size();
}

// Null for an index out of range and also for a selected object that has no item, such as one
// below a "debug_section".
ModelItem *vDataServer::selectedItemAt(int index)
{
    const QVector<vxGraphics> selected = selectedObjects();
    if (index < 0 || index >= selected.size() || !selected.at(index))
        return nullptr;
    return itemsById.value(selected.at(index)->objectId());
}

void vDataServer::unselectAll()
{
    emit vEnvironment::instance()->unselectAll(true);
}

// Sets no row flag itself: `selecting` stays down, so the rows follow when the canvas reports its
// new group. A start outside the list ends the loop at once.
void vDataServer::selectFirstShown(int from, int step, bool keep_selection)
{
    for (int r = from; r >= 0 && r < modelRows.size(); r += step) {
        ModelItem *item = modelRows.at(r);
        if (!rowIsShown(r) || item->isSelected())
            continue;
        if (vCanvasLink *link = canvas()) {
            if (!keep_selection)
                link->unselectAll(false);
            link->setSelected(item->object(), true, true);
        }
        emit vEnvironment::instance()->updateWorkspace();
        return;
    }
}

void vDataServer::selectNext(ModelItem *model_item, bool keep_selection)
{
    // Without an item the search starts at row 0. An item that has no row gives -1 + 1 = 0 and so
    // starts there too.
    selectFirstShown(model_item ? rowOf(model_item) + 1 : 0, 1, keep_selection);
}

void vDataServer::selectPrev(ModelItem *model_item, bool keep_selection)
{
    // From row 0 the start is -1, so nothing happens; there is no wrap to the last row.
    if (model_item)
        selectFirstShown(rowOf(model_item) - 1, -1, keep_selection);
}

// Providers -------------------------------------------------------------------------------------

bool vDataServer::fillProviders(const vxGraphics &group)
{
    // Each provider gets its set even when that is empty, which replaces the controls of the
    // previous selection. The result tells whether at least one ended up with a control.
    bool hasControls = false;
    vPropertiesController controller;
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        QList<qint64> codes;
        QMultiMap<qint64, TGraphicsBase> objects;
        controller.collectValueSets(group, uint(it.key()), codes, objects);
        it.value()->setControls(objects);
        hasControls |= it.value()->getControlsCount() > 0;
    }
    return hasControls;
}

void vDataServer::refreshProviders()
{
    vxGraphics group = GraphicsGroupData::create(selectedObjects());
    // With nothing selected the default strokes stand in, so the panel then edits the defaults
    // instead of going blank.
    if (groupOf(group)->childList().isEmpty()) {
        const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
        if (defaults)
            groupOf(group)->append(defaults);
    }
    emit controlsBuilded(fillProviders(group));
}

void vDataServer::buildDefaultControls()
{
    const vxGraphics group = GraphicsGroupData::create();
    if (const vxGraphics defaults = vEnvironment::instance()->defaultStrokes())
        groupOf(group)->append(defaults);
    fillProviders(group);
    // Reports true whatever fillProviders answered, unlike refreshProviders, which passes the
    // answer on.
    emit controlsBuilded(true);
}

void vDataServer::buildControls()
{
    refreshProviders();
    emit updateUIRequest();
}
