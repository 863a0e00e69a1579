/*
 * Turns an "ACSTREAM" file into a tree of objects. readHeader is meant to run first: it loads the
 * class table, through which the class numbers in the records become legacy indexes and then new
 * objects. readObject then recurses, as the readStream of a new object calls back into this reader
 * for its fields and nested records. The object table, the records in progress and the stored
 * heights carry state between those levels, and the outermost readObject settles what happens to
 * the objects made on the way.
 */
#include "model/ObjStreamReader.h"

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/LogCategories.h"
#include "model/ObjectFactory.h"

#include <QDebug>
#include <QHash>
#include <QIODevice>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The header follows the 16-byte file head and holds 4 bytes and four slots of 21, 4 + 4 * 21 =
// 88, so the first record starts at byte 104.
constexpr qint64 headerOffset = 16;
constexpr qint64 headerSize = 88;
constexpr int slotSize = 21;
constexpr int slotCount = 4;
constexpr int legacyClassCount = 32;

// Type codes of the classes that the older names are read as, by legacy index.
constexpr quint32 legacyClassCodes[legacyClassCount] = {
    ClassIds::Group,
    ClassIds::Pict,
    ClassIds::BigPict,
    ClassIds::Curve,
    ClassIds::BzNode,
    ClassIds::OrvexLayer,
    ClassIds::OrvexProject,
    ClassIds::FreeMesh,
    ClassIds::CurlMesh,
    ClassIds::Curve,
    ClassIds::MaskGroup,
    ClassIds::NodeXY,
    ClassIds::Curve,
    ClassIds::Curve,
    ClassIds::Curve,
    ClassIds::SplNode,
    ClassIds::WorkingLayer,
    ClassIds::WorkingLayer,
    ClassIds::SectionLayer,
    ClassIds::StrokesGroup,
    ClassIds::LinearTemplate,
    ClassIds::SigmoidTemplate,
    ClassIds::CircleTemplate,
    ClassIds::RadialTemplate,
    ClassIds::SpiralTemplate,
    ClassIds::HalftoneTemplate,
    ClassIds::FreeCurveTemplate,
    ClassIds::OutlinesTemplate,
    ClassIds::PeanoTemplate,
    ClassIds::TracedAreaTemplate,
    ClassIds::MeshRoundedRectMask,
    ClassIds::WorkingLayer,
};

// A null entry means the default: the object factory with the code from the table above.
ObjStreamReader::LegacyCreator legacyCreators[legacyClassCount] = {};

// Stream class number to legacy index as every class table read so far left it: a file may use
// the numbers of a table read before it. Readers on other threads add to it while one starts, so
// it is only touched under its lock (a std::mutex, whose ordering ThreadSanitizer sees); each
// reader translates through a copy of its own (see loadClassTable).
struct KnownClassNumbers
{
    std::mutex lock;
    QHash<int, int> translation;
};

KnownClassNumbers &knownClassNumbers()
{
    static KnownClassNumbers known;
    return known;
}

// Every record read keeps its tree height in the reader, so that adopting one as a child can be
// checked without walking it.
int subtreeHeight(const QHash<const GraphicsData *, int> &heights, const vxGraphics &object)
{
    // An object with no stored height counts as a leaf of height 1.
    return heights.value(object.data(), 1);
}

} // namespace

ObjStreamReader::ObjStreamReader(QIODevice *device, QObject *parent) : QObject(parent), io(device)
{
    // Until its own table is loaded the reader knows the numbers of the tables read before.
    KnownClassNumbers &known = knownClassNumbers();
    std::lock_guard<std::mutex> locker(known.lock);
    translation = known.translation;
    // Copies of a QHash share their data until one is written to, so the real copy is forced here
    // while the lock is still held.
    translation.detach();
}

ObjStreamReader::~ObjStreamReader() = default;

const QStringList &ObjStreamReader::legacyClassNames()
{
    static const QStringList list = {
        QStringLiteral("TGraphGroup"),
        QStringLiteral("TPict"),
        QStringLiteral("TBigPict"),
        QStringLiteral("TBoundFunc"),
        QStringLiteral("TBzNode"),
        QStringLiteral("TOrvexLayer"),
        QStringLiteral("TOrvexProject"),
        QStringLiteral("TFreeMesh"),
        QStringLiteral("TCurlMesh"),
        QStringLiteral("TLine"),
        QStringLiteral("TMaskGraphGroup"),
        QStringLiteral("TNodeXY"),
        QStringLiteral("TBSpline"),
        QStringLiteral("TSpline"),
        QStringLiteral("TBezzee"),
        QStringLiteral("TSplNode"),
        QStringLiteral("TLrWorking"),
        QStringLiteral("TSourceLayer"),
        QStringLiteral("TLrSection"),
        QStringLiteral("TStrokesGroup"),
        QStringLiteral("TLinearStrokesTemplate"),
        QStringLiteral("TSigmoidStrokesTemplate"),
        QStringLiteral("TCircleStrokesTemplate"),
        QStringLiteral("TRadialStrokesTemplate"),
        QStringLiteral("TSpiralStrokesTemplate"),
        QStringLiteral("THalftoneStrokesTemplate"),
        QStringLiteral("TFreeCurveStrokesTemplate"),
        QStringLiteral("TAutoWareFrameStrokesTemplate"),
        QStringLiteral("TPianoStrokesTemplate"),
        QStringLiteral("TClosedStrokesTemplate"),
        QStringLiteral("TMeshRndRoundedRectMask"),
        QStringLiteral("TLrWorkingROOT"),
    };
    return list;
}

int ObjStreamReader::legacyClassIndex(const QString &name)
{
    return legacyClassNames().indexOf(name);
}

int ObjStreamReader::translateClassNumber(qint32 classNumber) const
{
    // A number that no table has named gives 0, which is also the index of TGraphGroup, so a
    // record with such a number is read as a group.
    return translation.value(classNumber, 0);
}

void ObjStreamReader::clearClassTranslation()
{
    KnownClassNumbers &known = knownClassNumbers();
    std::lock_guard<std::mutex> locker(known.lock);
    known.translation.clear();
}

vxGraphics ObjStreamReader::createLegacyObject(int legacyIndex)
{
    if (legacyIndex < 0 || legacyIndex >= legacyClassCount)
        return vxGraphics();
    if (legacyCreators[legacyIndex])
        return legacyCreators[legacyIndex]();
    return createGraphicsObject(legacyClassCodes[legacyIndex]);
}

void ObjStreamReader::setLegacyCreator(int legacyIndex, LegacyCreator creator)
{
    if (legacyIndex >= 0 && legacyIndex < legacyClassCount)
        legacyCreators[legacyIndex] = creator;
}

QString ObjStreamReader::headerString(int slot) const
{
    if (slot < 0 || slot >= slotCount || header.size() < headerSize)
        return QString();
    // Slot 1, for example, has its length byte at 4 + 21 = 25 and its text at 26 to 45. The length
    // is capped at 20, so a larger length byte cannot run into the next slot or past the header.
    const int start = 4 + slot * slotSize;
    const int length = qMin(int(quint8(header.at(start))), slotSize - 1);
    return QString::fromLatin1(header.constData() + start + 1, length);
}

bool ObjStreamReader::readHeader()
{
    if (!io || !io->seek(0))
        return false;
    fileHead = io->read(headerOffset);
    if (fileHead.size() < headerOffset || !fileHead.startsWith("ACSTREAM"))
        return false;
    header = io->read(headerSize);
    if (header.size() < headerSize)
        return false;

    for (int slot = 0; slot < slotCount; ++slot)
        qCDebug(lcStream).noquote() << headerString(slot);
    // The version sits in the second slot after two leading characters.
    bool ok = false;
    // A slot text of "ab12" gives version 12. Text that is not a number gives 0 and does not fail
    // the header.
    streamVersion = headerString(1).mid(2).toInt(&ok, 10);
    if (!ok)
        streamVersion = 0;

    // Loading the table moves the device to the offset kept in bytes 12 to 15 of the file head, so
    // the place of the first record is remembered and restored. The outcome of the table is not
    // reported: after a broken one the reader goes on with the entries read so far and the numbers
    // known before.
    const qint64 position = io->pos();
    loadClassTable(qFromLittleEndian<qint32>(fileHead.constData() + 12));
    return io->seek(position);
}

void ObjStreamReader::loadClassTable(qint64 offset)
{
    legacyClassNames();
    QHash<int, int> own;
    // Read into a local hash first, so that the lock is not held while the device is read.
    readClassTable(offset, own);
    KnownClassNumbers &known = knownClassNumbers();
    std::lock_guard<std::mutex> locker(known.lock);
    // insert replaces an existing entry, so where two files use one number differently the table
    // loaded last wins, for this reader and for those made later.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        known.translation.insert(it.key(), it.value());
    translation = known.translation;
    // A copy that shares nothing: the next reader's insert must not touch what this one reads.
    translation.detach();
}

void ObjStreamReader::readClassTable(qint64 offset, QHash<int, int> &own)
{
    // A QFile can accept a seek past its end, so the offset is compared with the size first.
    if (offset < 0 || (!io->isSequential() && offset > io->size()) || !io->seek(offset))
        return;
    qint32 count = 0;
    if (!readInt(count))
        return;
    // The count is not trusted: the table ends at the first entry that cannot be read whole.
    for (qint32 i = 0; i < count; ++i) {
        QString name;
        qint32 number = 0;
        if (!readShortString(name) || !readInt(number))
            return;
        names.insert(number, name);
        // A name outside the legacy list is stored as -1, not left out. Its records then make no
        // object and fail, where a missing entry would translate to 0.
        own.insert(number, legacyClassIndex(name));
    }
}

QString ObjStreamReader::classNameOf(qint32 classNumber) const
{
    return names.value(classNumber, QStringLiteral("undefined"));
}

void ObjStreamReader::reportProgress()
{
    const qint64 size = io->size();
    if (size <= 0)
        return;
    const float fraction = float(double(io->pos()) * 100.0 / double(size));
    const int percent = int(std::lround(fraction));
    // Emits only on a new highest whole percent: in a file of 200 bytes, position 50 gives 25 and
    // position 51 gives 26, while going back emits nothing.
    if (percent > highestPercent) {
        highestPercent = percent;
        emit readerProgress(this, percent);
    }
}

bool ObjStreamReader::enterNesting()
{
    // A refusal leaves the count as it was, so leaveNesting belongs only after a call that
    // answered true.
    if (nesting >= maxNesting) {
        qWarning() << "object records nested too deeply";
        return false;
    }
    ++nesting;
    return true;
}

bool ObjStreamReader::canAdopt(const vxGraphics &child) const
{
    // A record in progress has no height stored for this reading yet, so it has to be caught here
    // and not by the depth test.
    if (!child || inProgress.contains(child.data()))
        return false;
    // The records in progress include the one that adopts. With 250 of them open, a child of
    // height 6 just fits into 256 and one of height 7 is refused.
    return inProgress.size() + subtreeHeight(heights, child) <= maxNesting;
}

bool ObjStreamReader::readObject(vxGraphics &object)
{
    // Calls from inside a readStream take this way out. Only the outermost call cleans up, because
    // until it ends, objects that nothing holds yet may still find their place in the tree.
    if (readingRecord)
        return readRecord(object);
    readingRecord = true;
    const bool read = readRecord(object);
    readingRecord = false;
    // Children hold their parents, so a tree dropped half-read would keep itself alive: a failed
    // read takes apart everything it made, a successful one what its result does not keep (a
    // layer record dissolved into its group, a record that a reader refused).
    if (!read)
        object.reset();
    // Counts the handles that the table itself holds on each object, 2 for one entered twice, and
    // passes them on with the outcome. The table is not emptied, so a later outermost record can
    // still refer back to these objects.
    QHash<const GraphicsData *, int> tableHandles;
    for (const vxGraphics &entry : qAsConst(objects)) {
        if (entry)
            ++tableHandles[entry.data()];
    }
    madeObjects.release(read ? ReadObjectsRecord::Outcome::Succeeded
                             : ReadObjectsRecord::Outcome::Failed,
                        tableHandles);
    return read;
}

bool ObjStreamReader::readRecord(vxGraphics &object)
{
    qint32 classNumber = 0;
    qint32 index = 0;
    if (!readInt(classNumber) || !readInt(index))
        return false;
    reportProgress();

    // A negative index announces a new object, and -1 also gives it a table entry. From 0 up, the
    // index names an entry made earlier.
    if (index < 0) {
        object = createLegacyObject(translateClassNumber(classNumber));
        auto *base = dynamic_cast<GraphicsBaseData *>(object.data());
        if (!base) {
            qWarning() << "undefined class Id:" << classNumber << classNameOf(classNumber);
            return false;
        }
        // Noted before the first step that can fail from here on, so that a half-read object is
        // among those released.
        madeObjects.add(object);
        if (!enterNesting())
            return false;
        // The entry is made before the contents are read, so numbers follow the order in which
        // records start: in an empty table the outer record gets 0 and the first one inside it 1.
        // A nested record can therefore refer to one around it, which is why canAdopt looks at
        // inProgress.
        if (index == -1)
            objects.append(object);
        inProgress.append(base);
        const bool read = base->readStream(*this);
        // Both steps are undone before the result is tested, so a failed record does not stay
        // marked as in progress.
        inProgress.removeLast();
        leaveNesting();
        if (!read) {
            qWarning() << "can't read object:" << classNumber << classNameOf(classNumber);
            return false;
        }
        // Nested records finished earlier and have their heights stored, so one level of children
        // is enough: heights 1 and 3 give this record 4, and no children give it 1.
        int height = 0;
        for (int i = 0, n = base->childCount(); i < n; ++i) {
            const vxGraphics child = base->childAt(i);
            if (child)
                height = qMax(height, subtreeHeight(heights, child));
        }
        // Always stored: a later record may live at the address of an object dropped earlier.
        heights.insert(base, height + 1);
        return true;
    }

    // For a reference back only the index decides; the class number serves just the warning. An
    // entry can be null because appendTableEntry takes any handle.
    if (index < objects.size()) {
        object = objects.at(index);
        if (object)
            return true;
        qWarning() << "object is NULL!" << index << classNumber << objects.size();
        return false;
    }
    qWarning() << "no object it objects table:" << index << objects.size();
    return false;
}

bool ObjStreamReader::readOptionalObject(vxGraphics &object)
{
    object.reset();
    quint8 present = 0;
    if (!readByte(present))
        return false;
    return present == 0 || readObject(object);
}

bool ObjStreamReader::readBytes(qint64 count, QByteArray &bytes)
{
    bytes.clear();
    if (count < 0 || !io)
        return false;
    if (count == 0)
        return true;
    if (!io->isSequential()) {
        if (count > io->size() - io->pos())
            return false;
        bytes = io->read(count);
        return bytes.size() == count;
    }
    // A sequential device cannot tell its size: grow only as far as bytes actually arrive.
    constexpr qint64 chunk = 1 << 16;
    // A count of 100000 is asked for as 65536 bytes and then the rest. An empty part ends the loop
    // as a failure, and the bytes that did arrive stay in the array.
    while (bytes.size() < count) {
        const QByteArray part = io->read(qMin(chunk, count - bytes.size()));
        if (part.isEmpty())
            return false;
        bytes += part;
    }
    return true;
}

bool ObjStreamReader::skipBytes(int count)
{
    // A count of zero or less passes over nothing and succeeds.
    for (int i = 0; i < count; ++i) {
        quint8 unused = 0;
        if (!readByte(unused))
            return false;
    }
    return true;
}

bool ObjStreamReader::readByte(quint8 &value)
{
    char c = 0;
    if (!io || !io->getChar(&c))
        return false;
    value = quint8(c);
    return true;
}

bool ObjStreamReader::readBool(bool &value)
{
    quint8 byte = 0;
    if (!readByte(byte))
        return false;
    value = byte != 0;
    return true;
}

bool ObjStreamReader::readInt(qint32 &value)
{
    char buffer[4];
    // A short read leaves value unchanged, but the bytes it did get are gone from the device.
    if (!io || io->read(buffer, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(buffer);
    return true;
}

bool ObjStreamReader::readFloat(float &value)
{
    char buffer[4];
    if (!io || io->read(buffer, 4) != 4)
        return false;
    // The byte order is put right on an integer, and only then are the bits copied into the float.
    const quint32 bits = qFromLittleEndian<quint32>(buffer);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ObjStreamReader::readDouble(double &value)
{
    // An 80-bit record of which the first eight bytes hold an IEEE double.
    char buffer[10];
    // All ten bytes are taken although eight are used; otherwise the next field would start two
    // bytes early.
    if (!io || io->read(buffer, 10) != 10)
        return false;
    const quint64 bits = qFromLittleEndian<quint64>(buffer);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ObjStreamReader::readRectF(QRectF &value)
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    // The stream holds both x values before both y values: 1, 5, 2, 8 gives the corners (1, 2) and
    // (5, 8).
    if (!readDouble(left) || !readDouble(right) || !readDouble(top) || !readDouble(bottom))
        return false;
    value = QRectF(QPointF(left, top), QPointF(right, bottom));
    return true;
}

bool ObjStreamReader::readShortString(QString &value)
{
    quint8 length = 0;
    QByteArray bytes;
    // The length is a single byte, so the text has at most 255 characters; 0 gives an empty
    // string.
    if (!readByte(length) || !readBytes(length, bytes))
        return false;
    value = QString::fromLatin1(bytes);
    return true;
}

bool ObjStreamReader::readString(QString &value)
{
    qint32 length = 0;
    QByteArray bytes;
    if (!readInt(length) || !readBytes(length, bytes))
        return false;
    // The text ends at the first zero byte, but the device moves on by the full length: five bytes
    // "ab", zero, "cd" give "ab". A negative length already failed in readBytes.
    const int end = bytes.indexOf('\0');
    value = QString::fromLatin1(bytes.constData(), end < 0 ? bytes.size() : end);
    return true;
}

bool ObjStreamReader::readClassRef(int &legacyIndex, quint32 &extra)
{
    qint32 classNumber = 0;
    qint32 rest = 0;
    if (!readInt(classNumber) || !readInt(rest))
        return false;
    // Only translates the number: no object is made and the object table does not grow.
    legacyIndex = translateClassNumber(classNumber);
    extra = quint32(rest);
    return true;
}
