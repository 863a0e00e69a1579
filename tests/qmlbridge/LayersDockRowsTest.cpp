// The rows model behind the layers list: a new row list is reached by inserting and removing runs
// of rows (checked by Qt's model tester), never by a reset, and the rows that keep their order
// keep their place (their persistent indexes stay valid), so the list keeps their delegates.
#include "qmlbridge/LayerRowsModel.h"
#include "qmlbridge/ModelItem.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <map>
#include <memory>

namespace {

// One item per letter; a row list is a string of letters.
struct Letters
{
    ModelItem *operator()(char c)
    {
        std::unique_ptr<ModelItem> &item = items[c];
        if (!item)
            item = std::make_unique<ModelItem>();
        return item.get();
    }
    QVector<ModelItem *> rows(const char *letters)
    {
        QVector<ModelItem *> list;
        for (const char *c = letters; *c; ++c)
            list << (*this)(*c);
        return list;
    }
    std::string text(const QVector<ModelItem *> &rows) const
    {
        std::string out;
        for (ModelItem *row : rows) {
            for (const auto &entry : items) {
                if (entry.second.get() == row)
                    out += entry.first;
            }
        }
        return out;
    }
    std::map<char, std::unique_ptr<ModelItem>> items;
};

TEST(LayersDockRows, ANewListIsReachedByRunsOfInsertsAndRemovesKeepingTheRest)
{
    struct Case
    {
        const char *name;
        const char *before;
        const char *after;
        const char *kept; // the rows whose place survives the update
    };
    const Case cases[] = {
        {"shrinks from ten to four", "abcdefghij", "abcd", "abcd"},
        {"grows at the end", "abcd", "abcdefg", "abcd"},
        {"rows inserted inside", "abcd", "abXYcd", "abcd"},
        {"rows removed inside", "abcdef", "abef", "abef"},
        {"one row moved down", "abcde", "acdbe", "acde"},
        {"a block moved up", "abcdefgh", "fghabcde", "abcde"},
        {"two rows swapped", "ab", "ba", "a"},
        {"reversed", "abcd", "dcba", "a"},
        {"everything new", "abc", "xyz", ""},
        {"from nothing", "", "abc", ""},
        {"to nothing", "abc", "", ""},
        {"unchanged", "abcd", "abcd", "abcd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Letters letters;
        LayerRowsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.reset(letters.rows(c.before));
        QList<QPersistentModelIndex> places;
        for (int i = 0; i < model.rowCount(); ++i)
            places << QPersistentModelIndex(model.index(i));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        model.update(letters.rows(c.after));

        EXPECT_EQ(letters.text(model.items()), c.after);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(changes.count(), 0);
        QVector<ModelItem *> kept;
        for (const QPersistentModelIndex &place : places) {
            if (place.isValid())
                kept << qvariant_cast<ModelItem *>(place.data(LayerRowsModel::ModelItemRole));
        }
        EXPECT_EQ(letters.text(kept), c.kept);
        // Each row shows its own item.
        for (int i = 0; i < model.rowCount(); ++i)
            EXPECT_EQ(
                qvariant_cast<ModelItem *>(model.index(i).data(LayerRowsModel::ModelItemRole)),
                model.items().at(i));
    }
}

} // namespace
