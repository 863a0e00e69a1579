#include "panels/ListWidget.h"

#include "model/DocumentData.h"
#include "model/LogCategories.h"
#include "model/vEnvironment.h"
#include "panels/LayerListTree.h"
#include "panels/ListRowWidget.h"

#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QVector>

using namespace LayerListTree;

namespace {

// Offers every object below the root to the visitor once, depth first in child order, without
// recursion. Templates hold only their generated strokes, which no list shows: they are offered
// but not entered.
void walkOnce(const vxGraphics &root, vxObjectAcceptor &visitor)
{
    QVector<vxGraphics> pending{root};
    QSet<GraphicsData *> seen;
    while (!pending.isEmpty()) {
        const vxGraphics o = pending.takeLast();
        if (!o || seen.contains(o.data()))
            continue;
        seen.insert(o.data());
        if (visitor.visit(o))
            return;
        if (visitor.skipChildren) {
            visitor.skipChildren = false;
            continue;
        }
        if (!isGroupKind(o) || isTemplate(o))
            continue;
        for (int i = childObjectCount(o) - 1; i >= 0; --i)
            pending.append(childObjectAt(o, i));
    }
}

} // namespace

ListWidget::TemplatesCollapser::~TemplatesCollapser() = default;

bool ListWidget::TemplatesCollapser::visit(const vxGraphics &object)
{
    if (isStrokesGroup(object))
        object->expanded = false;
    return false;
}

ListWidget::ListWidget(QWidget *parent) : QFrame(parent)
{
    rowsLayout = new QVBoxLayout(this);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    spacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    rowsLayout->addItem(spacer);

    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::activeLayerChanged, this, &ListWidget::_active_layer_changed);
    connect(hub, &vEnvironment::changedTemplate, this, &ListWidget::_changed_object);
    connect(hub, &vEnvironment::documentInstalled, this, &ListWidget::_document_installed);
    connect(hub, &vEnvironment::renderingFinished, this, &ListWidget::_rendering_finished);
    // What changes the rows: an expand or collapse (the rows announce it as a model change), and
    // objects added, removed or moved by a command.
    connect(hub, &vEnvironment::modelChanged, this, &ListWidget::_update_list);
    connect(hub, &vEnvironment::commandExecuted, this, &ListWidget::_update_list);
    connect(hub, &vEnvironment::selectedRemoved, this, &ListWidget::_update_list);
    connect(hub, &vEnvironment::itemsAdded, this, &ListWidget::_update_list);
}

ListWidget::~ListWidget()
{
    // The rows are children; their handles go with them.
    anchor = nullptr;
}

int ListWidget::rowCount() const
{
    // The spacer is the last item outside a rebuild.
    return qMax(0, rowsLayout->count() - 1);
}

ListRowWidget *ListWidget::rowAt(int index) const
{
    QLayoutItem *item = rowsLayout->itemAt(index);
    return item ? qobject_cast<ListRowWidget *>(item->widget()) : nullptr;
}

ListRowWidget *ListWidget::rowOf(const vxGraphics &object) const
{
    return rows.value(object.data());
}

void ListWidget::_active_layer_changed(TLayer)
{
    _update_list();
}

void ListWidget::_changed_object(TGraphicsBase old_object, TGraphicsBase)
{
    if (ListRowWidget *row = rows.value(old_object.data()))
        dropRow(row);
    _update_list();
}

void ListWidget::_update_list()
{
    if (updating)
        return;
    updating = true;
    // Each row shown or inserted would otherwise lay out every row placed before it: the
    // layout is switched off while the rows are placed and runs once at the end.
    rowsLayout->setEnabled(false);
    // The spacer stays the layout's last item (rows go in before it), so that a rebuild that
    // moves no row leaves the layout as it was and lays out nothing.
    total = 0;
    position = 0;
    anySelected = false;
    used.clear();

    if (rootObject)
        addSectionRows(rootObject, 0);

    if (!anySelected)
        anchor = nullptr;
    const QList<ListRowWidget *> all = rows.values();
    for (ListRowWidget *row : all) {
        if (!used.contains(row))
            dropRow(row);
    }
    used.clear();

    rowsLayout->setEnabled(true);
    if (layoutChanged) {
        layoutChanged = false;
        rowsLayout->activate();
        adjustSize();
    }
    if (parentWidget() && parentWidget()->width() > width())
        resize(parentWidget()->width(), height());
    emitAttachInfo();
    updating = false;
}

void ListWidget::placeRow(const vxGraphics &object, int level)
{
    object->ensureObjectId();
    anySelected |= bool(object->selected);
    ListRowWidget *row = rows.value(object.data());
    if (!row) {
        row = new ListRowWidget(object, this);
        rows.insert(object.data(), row);
        connect(row, &ListRowWidget::rowSelected, this, &ListWidget::_row_selected);
    }
    row->setLevel(level);
    row->setObjectName(QStringLiteral("ListRowTemlatesOdd"));
    used.insert(row);
    row->updateStyle();
    QLayoutItem *at = rowsLayout->itemAt(position);
    if (!at || at->widget() != row) {
        rowsLayout->removeWidget(row);
        rowsLayout->insertWidget(position, row);
        row->show();
        layoutChanged = true;
    }
    if (object == current)
        currentY = total;
    total += row->height();
    ++position;
}

void ListWidget::addSectionRows(const vxGraphics &section, int level)
{
    // Depth first without recursion. Each object is placed once: a group that holds itself, or
    // an object in two groups, shows where it is met first.
    enum Kind { Section, Mesh, Template };
    struct Entry
    {
        vxGraphics object;
        int level;
        Kind kind;
    };
    QVector<Entry> pending{{section, level, Section}};
    QSet<GraphicsData *> placed;
    while (!pending.isEmpty()) {
        const Entry e = pending.takeLast();
        if (placed.contains(e.object.data()))
            continue;
        if (position >= maxRows) {
            qCWarning(lcProject) << "layers list: more than" << maxRows << "rows, the rest is not shown";
            break;
        }
        placed.insert(e.object.data());
        placeRow(e.object, e.level);
        if (e.kind == Template || !e.object->expanded || e.level >= maxLevel)
            continue;
        // Shown last child first: pushed first to last, so that the last child is taken next.
        const int n = childObjectCount(e.object);
        for (int i = 0; i < n; ++i) {
            const vxGraphics child = childObjectAt(e.object, i);
            if (!child)
                continue;
            if (e.kind == Section) {
                if (isSection(child))
                    pending.append({child, e.level + 1, Section});
                else if (isFreeMesh(child))
                    pending.append({child, e.level + 1, Mesh});
            } else if (isTemplate(child)) {
                pending.append({child, e.level + 1, Template});
            }
        }
    }
}

void ListWidget::dropRow(ListRowWidget *row)
{
    if (!row)
        return;
    const auto it = rows.find(row->object().data());
    if (it != rows.end() && it.value() == row)
        rows.erase(it);
    if (anchor == row)
        anchor = nullptr;
    rowsLayout->removeWidget(row);
    layoutChanged = true;
    row->hide();
    // The handle goes now; the widget when the event loop runs, as the row may be the sender of
    // the signal that led here.
    row->detach();
    row->deleteLater();
}

void ListWidget::dropAllRows()
{
    const QList<ListRowWidget *> all = rows.values();
    for (ListRowWidget *row : all)
        dropRow(row);
    rows.clear();
    anchor = nullptr;
}

void ListWidget::_document_installed(TGraphicsBase object)
{
    // The old document's rows hold handles to its objects: they go now, not at the next rebuild.
    dropAllRows();
    current.reset();
    currentY = 0;
    rootObject = DocumentData::model(object);
    if (!rootObject)
        return;
    TemplatesCollapser collapser;
    walkOnce(rootObject, collapser);
    rootObject->expanded = true;
}

void ListWidget::_rendering_finished(bool)
{
    for (int i = 0; i < rowCount(); ++i) {
        if (ListRowWidget *row = rowAt(i)) {
            row->clearPixmaps();
            row->updateStyle();
        }
    }
}

bool ListWidget::expandToSelection(const vxGraphics &group)
{
    // The recursion of the plain description, with its frames on a stack of our own.
    struct Frame
    {
        vxGraphics group;
        int next;
        bool found;
    };
    if (!group)
        return false;
    QVector<Frame> stack{{group, 0, false}};
    QSet<GraphicsData *> seen{group.data()};
    bool result = false;
    while (!stack.isEmpty()) {
        const int top = stack.size() - 1;
        bool finished = stack[top].next >= childObjectCount(stack[top].group);
        if (!finished) {
            const vxGraphics child = childObjectAt(stack[top].group, stack[top].next++);
            if (!child)
                continue;
            if (child->selected) {
                if (!current)
                    current = child;
                stack[top].found = true;
                finished = true;
            } else if (isGroupKind(child) && !isTemplate(child) && !seen.contains(child.data())) {
                // Templates hold only their generated strokes, which are never selected.
                seen.insert(child.data());
                stack.append({child, 0, false});
                continue;
            }
        }
        if (!finished)
            continue;
        const Frame done = stack.takeLast();
        if (stack.isEmpty()) {
            result = done.found;
        } else if (done.found) {
            done.group->expanded = true;
            stack.last().found = true;
        }
    }
    return result;
}

bool ListWidget::scrollToSelection(int *y)
{
    current.reset();
    if (!rootObject || !expandToSelection(rootObject))
        return false;
    rootObject->expanded = true;
    _update_list();
    if (y)
        *y = currentY;
    return true;
}

void ListWidget::_row_selected(ListRowWidget *row, Qt::KeyboardModifiers modifiers)
{
    if (!row || !row->object())
        return;
    vEnvironment *hub = vEnvironment::instance();
    const vxGraphics o = row->object();
    if ((modifiers & Qt::ShiftModifier) && anchor) {
        const int a = rowsLayout->indexOf(anchor);
        const int b = rowsLayout->indexOf(row);
        const int from = qMax(0, qMin(a, b));
        const int to = qMax(a, b);
        QVector<vxGraphics> range;
        for (int i = from; i < to; ++i) {
            if (ListRowWidget *r = rowAt(i))
                range << r->object();
        }
        for (const vxGraphics &object : qAsConst(range))
            emit hub->setSelectedRequest(object, true, false);
    } else if (!(modifiers & Qt::ControlModifier)) {
        anchor = nullptr;
        emit hub->unselectAll(false);
    }
    emit hub->setSelectedRequest(o, true, false);
    _update_list();
    emitAttachInfo();
    // The rebuild keeps the clicked row: its object is selected.
    anchor = rows.value(o.data());
    emit hub->updateWorkspace();
    QTimer::singleShot(100, hub, [hub] { emit hub->selectionChangedDetailsRequest(); });
}

void ListWidget::emitAttachInfo()
{
    int top = 65535;
    bool none = true;
    if (rowsLayout->count() >= 2) {
        for (int i = 0; i < rowsLayout->count() - 1; ++i) {
            ListRowWidget *row = rowAt(i);
            if (!row || !row->object() || !row->object()->selected)
                continue;
            none = false;
            top = qMin(top, row->mapToGlobal(QPoint(0, row->height() / 2)).y());
        }
    }
    const QWidget *frame = parentWidget() ? parentWidget() : this;
    const int upper = frame->mapToGlobal(QPoint(0, 0)).y();
    const int lower = frame->mapToGlobal(QPoint(0, frame->height())).y();
    emit attachInfoChanged(none, qBound(upper, top, qMax(upper, lower)));
}
