#pragma once

#include "model/ReadObjectsRecord.h"
#include "model/vxGraphics.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>

class QIODevice;

// Reader of the older binary object stream ("ACSTREAM"): a fixed header, the object records and
// a class table at the end that names the stream's class numbers. Each class reads its own fields
// in readStream with the typed readers below; every reader answers false on a short read and
// never trusts a size, count or index from the file. A reader belongs to the thread that reads
// with it; readers on other threads share only the class numbers known from earlier tables, kept
// under a lock, and the legacy creators, which are set before any reader runs.
class ObjStreamReader : public QObject
{
    Q_OBJECT
public:
    using LegacyCreator = vxGraphics (*)();

    explicit ObjStreamReader(QIODevice *device, QObject *parent = nullptr);
    ~ObjStreamReader() override;

    // Checks the magic, reads the header and loads the class table; the device is left at the
    // first object record.
    bool readHeader();
    // One object record: a new object, or one read earlier when the record refers back.
    bool readObject(vxGraphics &object);
    // A presence byte, then a record when it is not 0; no record leaves the handle null.
    bool readOptionalObject(vxGraphics &object);

    bool readByte(quint8 &value);
    bool readBool(bool &value);
    bool readInt(qint32 &value);
    bool readFloat(float &value);
    bool readDouble(double &value);
    bool readRectF(QRectF &value);
    bool readShortString(QString &value);
    bool readString(QString &value);
    // The class number translated to a legacy class index (0 when unknown) and the four bytes
    // that follow it.
    bool readClassRef(int &legacyIndex, quint32 &extra);
    // Reads exactly count bytes; fails without allocating when the device holds fewer.
    bool readBytes(qint64 count, QByteArray &bytes);
    // Passes over count bytes a record holds but this program does not use; false when the
    // device ends first.
    bool skipBytes(int count);

    int version() const { return streamVersion; }
    QIODevice *device() const { return io; }
    QString headerString(int slot) const;
    const QMap<int, QString> &classNames() const { return names; }
    const QList<vxGraphics> &objectTable() const { return objects; }
    // For records read in place rather than as objects (the nodes of a curve): an index of -1
    // still takes a table entry, so that later back-references keep their numbering.
    void appendTableEntry(const vxGraphics &object) { objects.append(object); }

    // Nesting guard for readers of records that contain records.
    bool enterNesting();
    void leaveNesting() { --nesting; }
    // Whether a record in progress may take the object as a child: not when the object is a
    // record still being read (the tree would contain itself), nor when the tree would grow
    // deeper than maxNesting. Every reader that adopts read objects as children asks first.
    bool canAdopt(const vxGraphics &child) const;

    // The 32 older class names at their fixed indexes.
    static const QStringList &legacyClassNames();
    static int legacyClassIndex(const QString &name);
    // The stream class number translated through this reader's class table and those read
    // before it (0 when unknown).
    int translateClassNumber(qint32 classNumber) const;
    // Forgets the translations of every class table read so far, for the readers made after.
    static void clearClassTranslation();
    // A new object of the class made for the legacy index, null for any other index.
    static vxGraphics createLegacyObject(int legacyIndex);
    // Replaces how one legacy index is made (null restores the default); for classes that live
    // outside the object factory.
    static void setLegacyCreator(int legacyIndex, LegacyCreator creator);

    static constexpr int maxNesting = 256;

signals:
    void readerProgress(ObjStreamReader *reader, int percent);

private:
    bool readRecord(vxGraphics &object);
    void loadClassTable(qint64 offset);
    void readClassTable(qint64 offset, QHash<int, int> &own);
    void reportProgress();
    QString classNameOf(qint32 classNumber) const;

    QIODevice *io;
    QByteArray fileHead;
    QByteArray header;
    QMap<int, QString> names;
    // Taken from the tables read before at construction, joined by this file's own table in
    // readHeader; no other reader touches it.
    QHash<int, int> translation;
    QList<vxGraphics> objects;
    int highestPercent = 0;
    int streamVersion = 0;
    int nesting = 0;
    QList<const GraphicsData *> inProgress;
    ReadObjectsRecord madeObjects; // by the outermost readObject in progress
    bool readingRecord = false;
    QHash<const GraphicsData *, int> heights; // tree height of every record read
};
