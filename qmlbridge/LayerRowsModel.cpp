#include "qmlbridge/LayerRowsModel.h"

#include "qmlbridge/ModelItem.h"

#include <QHash>

LayerRowsModel::LayerRowsModel(QObject *parent) : QAbstractListModel(parent) {}

int LayerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown.size();
}

QVariant LayerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= shown.size())
        return {};
    ModelItem *item = shown.at(index.row());
    switch (role) {
    case ModelItemRole:
        return QVariant::fromValue(static_cast<QObject *>(item));
    case LevelRole:
        return item->level();
    case ClosedRole:
        return item->isClosed();
    default:
        return {};
    }
}

QHash<int, QByteArray> LayerRowsModel::roleNames() const
{
    return {{ModelItemRole, "modelItem"}, {LevelRole, "level"}, {ClosedRole, "closed"}};
}

void LayerRowsModel::reset(const QVector<ModelItem *> &rows)
{
    beginResetModel();
    shown = rows;
    endResetModel();
}

void LayerRowsModel::update(const QVector<ModelItem *> &rows)
{
    // Most model changes leave the rows on show as they were (an edit inside a folded branch).
    if (rows == shown)
        return;
    // One walk over both lists. Every change happens at `at`, so the rows after it keep their
    // order and are shifted by one common offset from where they stood.
    QHash<ModelItem *, int> wantedAt;
    wantedAt.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        wantedAt.insert(rows.at(i), i);
    QHash<ModelItem *, int> stoodAt; // rows not yet passed or taken out
    stoodAt.reserve(shown.size());
    for (int i = 0; i < shown.size(); ++i)
        stoodAt.insert(shown.at(i), i);
    int offset = 0;
    int at = 0;
    int next = 0;
    // A row here that has no place ahead in the new list (gone, or already put in above).
    const auto leaves = [&](int i) {
        const auto found = wantedAt.constFind(shown.at(i));
        return found == wantedAt.cend() || found.value() < next;
    };
    // A new row that does not stand ahead in the model.
    const auto arrives = [&](int j) { return !stoodAt.contains(rows.at(j)); };
    const auto takeOut = [&](int from, int end) {
        beginRemoveRows(QModelIndex(), from, end - 1);
        for (int i = from; i < end; ++i)
            stoodAt.remove(shown.at(i));
        shown.remove(from, end - from);
        offset -= end - from;
        endRemoveRows();
    };
    const auto putIn = [&](int from, int end) {
        insertBelow(at - 1, rows.mid(from, end - from));
        offset += end - from;
        at += end - from;
        next = end;
    };
    while (at < shown.size() || next < rows.size()) {
        if (at < shown.size() && next < rows.size() && shown.at(at) == rows.at(next)) {
            stoodAt.remove(shown.at(at));
            ++at;
            ++next;
            continue;
        }
        if (at < shown.size() && (next >= rows.size() || leaves(at))) {
            int end = at + 1;
            while (end < shown.size() && leaves(end))
                ++end;
            takeOut(at, end);
            continue;
        }
        if (at >= shown.size() || arrives(next)) {
            int end = next + 1;
            while (end < rows.size() && arrives(end))
                ++end;
            putIn(next, end);
            continue;
        }
        // Both rows are wanted further on: a move. Whichever costs fewer rows goes: the rows
        // standing before the new row's old place, or the new rows before this row's new place.
        const int standingBefore = stoodAt.value(rows.at(next)) + offset - at;
        const int arrivingBefore = wantedAt.value(shown.at(at)) - next;
        if (arrivingBefore <= standingBefore)
            putIn(next, next + 1); // its old row leaves when the walk reaches it
        else
            takeOut(at, at + 1);
    }
}

void LayerRowsModel::removeBelow(int row, int count)
{
    if (count <= 0 || row < 0 || row + count >= shown.size())
        return;
    beginRemoveRows(QModelIndex(), row + 1, row + count);
    shown.remove(row + 1, count);
    endRemoveRows();
}

void LayerRowsModel::insertBelow(int row, const QVector<ModelItem *> &rows)
{
    if (rows.isEmpty() || row < -1 || row >= shown.size())
        return;
    beginInsertRows(QModelIndex(), row + 1, row + rows.size());
    shown.insert(row + 1, rows.size(), nullptr);
    std::copy(rows.cbegin(), rows.cend(), shown.begin() + row + 1);
    endInsertRows();
}

void LayerRowsModel::rowChanged(int row, const QVector<int> &roles)
{
    if (row < 0 || row >= shown.size())
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}
