#include "canvas/DropPayload.h"

#include <QBuffer>
#include <QDataStream>
#include <QMetaType>
#include <QVariant>

namespace {

constexpr int KindRole = 267;
constexpr int ObjectIdRole = 266;
// More roles than any view's item carries.
constexpr quint32 MaxRoles = 1024;

// The value types an item's roles may hold. Lists, maps, polygons, regions, brushes and the like
// are refused: their readers nest without bound or reserve room for any count the bytes claim
// (a font reserves for its list of family names).
bool isReadableValue(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QColor:
    // Item views carry their icons in the decoration role.
    case QMetaType::QIcon:
    case QMetaType::QPixmap:
    case QMetaType::QImage:
        return true;
    default:
        return false;
    }
}

// One item's role map; false on damage.
bool readRoles(QDataStream &in, QBuffer &buffer, int &kind, quint32 &objectId)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > MaxRoles)
        return false;
    bool kindFound = false;
    for (quint32 i = 0; i < count; ++i) {
        int role = 0;
        in >> role;
        const qint64 start = buffer.pos();
        quint32 type = 0;
        in >> type;
        if (in.status() != QDataStream::Ok || !isReadableValue(type))
            return false;
        buffer.seek(start);
        QVariant value;
        in >> value;
        if (in.status() != QDataStream::Ok)
            return false;
        if (role == KindRole) {
            bool ok = false;
            kind = value.toInt(&ok);
            kindFound = ok;
        } else if (role == ObjectIdRole) {
            objectId = value.toUInt();
        }
    }
    if (!kindFound)
        kind = 0;
    return true;
}

} // namespace

QList<DroppedItem> decodeItemPayload(const QByteArray &payload, int maxItems)
{
    QList<DroppedItem> items;
    QByteArray bytes = payload;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return items;
    QDataStream in(&buffer);
    while (!in.atEnd() && items.size() < maxItems) {
        int row = 0;
        int column = 0;
        in >> row >> column;
        DroppedItem item;
        if (in.status() != QDataStream::Ok || !readRoles(in, buffer, item.kind, item.objectId))
            break;
        items.append(item);
    }
    return items;
}
