#pragma once

#include <QAbstractListModel>
#include <QVector>

class ModelItem;

// The rows the layers list shows: the data server's row list without the rows under a closed
// branch. The list view makes delegates only for what this model holds, so a document of a
// thousand folded objects costs the view as much as its few open rows; changes arrive as
// inserted, removed or changed rows, never as a reset, so the delegates of rows that stay are
// kept. Roles: "modelItem", "level", "closed". GUI thread only; filled by the data server.
class LayerRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { ModelItemRole = Qt::UserRole + 1, LevelRole, ClosedRole };

    explicit LayerRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QVector<ModelItem *> &items() const { return shown; }
    int rowOf(const ModelItem *item) const { return shown.indexOf(const_cast<ModelItem *>(item)); }

    // A new document: every delegate goes.
    void reset(const QVector<ModelItem *> &rows);
    // Brings the rows in line with `rows` by removing and inserting runs of rows; rows whose
    // item is in both lists in the same order keep their delegates.
    void update(const QVector<ModelItem *> &rows);
    // The rows below `row` in [row + 1, row + count] leave / `rows` come in right below `row`.
    void removeBelow(int row, int count);
    void insertBelow(int row, const QVector<ModelItem *> &rows);
    // One row's data changed (its fold state, its object): only that row is told.
    void rowChanged(int row, const QVector<int> &roles = {});

private:
    QVector<ModelItem *> shown;
};
