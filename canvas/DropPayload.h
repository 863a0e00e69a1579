#pragma once

#include <QByteArray>
#include <QList>

// The items of a drag from an item view ("application/x-qabstractitemmodeldatalist": per item
// row, column and a map of roles): the kind (role 267) and the object id (role 266) of each.
struct DroppedItem
{
    int kind = 0;
    quint32 objectId = 0;
};

constexpr int MaxDroppedItems = 1000;

// Reads at most maxItems items and stops at the first damaged one (the items before it are
// kept). Role values of types the views never drag (lists, maps, fonts, polygons and the like,
// whose readers nest without bound or trust the counts they read) count as damage.
QList<DroppedItem> decodeItemPayload(const QByteArray &payload, int maxItems = MaxDroppedItems);
