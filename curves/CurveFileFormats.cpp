#include "curves/CurveData.h"

#include "curves/NodeXYData.h"
#include "curves/PreparedNodeBlocks.h"
#include "model/ObjStreamReader.h"
#include "model/WorkerThreads.h"
#include "model/XmlIoContext.h"

#include <QDebug>
#include <QIODevice>
#include <QSet>

#include <QDomCDATASection>
#include <QDomDocument>
#include <QDomElement>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {

constexpr int nodeRecordSize = 24;

// Shortest text that reads back as the same double, whatever the process locale.
QString doubleText(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QByteArray packNodes(const CurveNodeList &nodes)
{
    QByteArray data(nodes.size() * nodeRecordSize, '\0');
    char *out = data.data();
    for (const CurveNode &node : nodes) {
        qToLittleEndian(node.x, out);
        qToLittleEndian(node.y, out + 8);
        qToLittleEndian(node.state, out + 16);
        out += nodeRecordSize;
    }
    return data;
}

// Inflates the zlib stream of a qCompress block, but never beyond `wanted` bytes and never into
// more memory than the stream really gives: the node count of a file is not trusted. False
// when the block is damaged or ends before `wanted` bytes.
// The layout of qCompress (the length, big-endian, then a zlib stream) from one compressor per
// thread, reset for each curve. qCompress sets up and frees a compressor of some 256 KiB per
// call, and with the freed block at the top of the heap every call returned it to the system and
// faulted it in again: a copy of 30,000 rendered strokes spent nearly all its time there.
QByteArray compressNodes(const QByteArray &data)
{
    struct Deflater
    {
        Deflater()
        {
            std::memset(&stream, 0, sizeof stream);
            ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
        }
        ~Deflater()
        {
            if (ready)
                deflateEnd(&stream);
        }
        z_stream stream;
        bool ready = false;
    };
    thread_local Deflater deflater;
    if (!deflater.ready || deflateReset(&deflater.stream) != Z_OK)
        return qCompress(data);
    z_stream &stream = deflater.stream;
    QByteArray out;
    out.resize(int(4 + deflateBound(&stream, uLong(data.size()))));
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
    stream.avail_out = uInt(out.size() - 4);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return qCompress(data);
    out.resize(int(4 + stream.total_out));
    return out;
}

bool inflateNodes(const QByteArray &block, qint64 wanted, QByteArray &out)
{
    out.clear();
    if (wanted == 0)
        return true;
    if (block.size() < 4 || wanted > std::numeric_limits<int>::max() / 2)
        return false;
    const quint32 announced = qFromBigEndian<quint32>(block.constData());
    if (announced < wanted)
        return false;

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData() + 4));
    stream.avail_in = uInt(block.size() - 4);

    qint64 room = std::min<qint64>(wanted, 1 << 16);
    out.resize(int(room));
    qint64 filled = 0;
    int status = Z_OK;
    while (filled < wanted) {
        if (filled == room) {
            room = std::min<qint64>(wanted, room * 2);
            out.resize(int(room));
        }
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + filled);
        stream.avail_out = uInt(room - filled);
        status = inflate(&stream, Z_NO_FLUSH);
        filled = room - stream.avail_out;
        if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR))
            break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (filled < wanted)
        return false;
    out.resize(int(wanted));
    return true;
}

// The node block of a "compressed" curve from its text: deflated (files) or only packed (undo
// snapshots).
bool readNodeText(const QString &blockText, int count, bool deflated, CurveNodeList &nodes)
{
    if (count < 0)
        return false;
    QByteArray text = blockText.toLatin1();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    QByteArray data;
    const qint64 wanted = qint64(count) * nodeRecordSize;
    // A count the block cannot fill is a damaged file, not a curve of (0, 0) nodes.
    if (deflated) {
        if (!inflateNodes(QByteArray::fromBase64(text), wanted, data))
            return false;
    } else {
        data = QByteArray::fromBase64(text);
        if (data.size() != wanted)
            return false;
    }
    nodes.reserve(count);
    const char *in = data.constData();
    for (int i = 0; i < count; ++i, in += nodeRecordSize) {
        nodes.append(CurveNode(qFromLittleEndian<double>(in), qFromLittleEndian<double>(in + 8),
                               qFromLittleEndian<qint32>(in + 16)));
    }
    return true;
}

bool readNodeBlock(const QDomElement &nodesElement, int count, bool deflated,
                   CurveNodeList &nodes, const XmlIoContext *context)
{
    if (deflated) {
        if (PreparedNodeBlocks *prepared = PreparedNodeBlocks::forContext(context)) {
            bool read = false;
            if (prepared->takeNodes(nodesElement, count, read, nodes))
                return read;
        }
    }
    return readNodeText(nodesElement.text(), count, deflated, nodes);
}

QByteArray deflatedNodeText(const CurveNodeList &nodes)
{
    return compressNodes(packNodes(nodes)).toBase64();
}

QColor colorFromAttribute(const QString &text)
{
    return QColor::fromRgba(text.toUInt());
}

} // namespace

void CurveData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphFuncData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("closed"), closed ? 1 : 0);
    element.setAttribute(QStringLiteral("pen_color"), QString::number(pen.rgba()));
    if (brush != QColor(0, 0, 0, 0))
        element.setAttribute(QStringLiteral("brush_color"), QString::number(brush.rgba()));
    element.setAttribute(QStringLiteral("allocation_t"), doubleText(allocation_t));
    if (context && context->curveWithoutNodes == this)
        return;

    QDomElement nodesElement = document.createElement(QStringLiteral("Nodes"));
    if (context && context->compressCurves) {
        // 2 packs the exact doubles without deflating them: undo snapshots keep text that is
        // read back in the same session, and a deflate stream set up per curve cost an edge
        // insert on a 20 × 20 form 40 of them.
        const bool packedOnly = context->compressCurves == 2;
        element.setAttribute(QStringLiteral("compressed"), packedOnly ? 2 : 1);
        element.setAttribute(QStringLiteral("nodes_cnt"), nodes.size());
        QByteArray text;
        PreparedNodeBlocks *prepared =
            packedOnly ? nullptr : PreparedNodeBlocks::forContext(context);
        if (!prepared || !prepared->takeText(this, text))
            text = packedOnly ? packNodes(nodes).toBase64() : deflatedNodeText(nodes);
        nodesElement.appendChild(document.createCDATASection(QString::fromLatin1(text)));
    } else {
        for (const CurveNode &node : qAsConst(nodes)) {
            QDomElement n = document.createElement(QStringLiteral("Node"));
            n.setAttribute(QStringLiteral("x"), doubleText(std::round(node.x * 10000) / 10000));
            n.setAttribute(QStringLiteral("y"), doubleText(std::round(node.y * 10000) / 10000));
            n.setAttribute(QStringLiteral("state"), QString::number(quint32(node.state)));
            nodesElement.appendChild(n);
        }
    }
    element.appendChild(nodesElement);
}

bool CurveData::readNodesCompressed(const QDomElement &nodesElement, int count)
{
    return readNodeBlock(nodesElement, count, true, nodes, nullptr);
}

bool CurveData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphFuncData::readXml(element, context))
        return false;
    nodes.clear();
    closed = element.attribute(QStringLiteral("closed")).toInt() != 0;
    // Colours keep the alpha the file stores; a curve without a pen colour is drawn opaque black.
    pen = element.hasAttribute(QStringLiteral("pen_color"))
              ? colorFromAttribute(element.attribute(QStringLiteral("pen_color")))
              : QColor(Qt::black);
    brush = element.hasAttribute(QStringLiteral("brush_color"))
                ? colorFromAttribute(element.attribute(QStringLiteral("brush_color")))
                : QColor(0, 0, 0, 0);
    bool ok = false;
    allocation_t =
        element.attribute(QStringLiteral("allocation_t"), QStringLiteral("0.5")).toDouble(&ok);
    if (!ok)
        allocation_t = 0.0;

    const QDomElement nodesElement = element.firstChildElement(QStringLiteral("Nodes"));
    const int packing = element.attribute(QStringLiteral("compressed"), QStringLiteral("0")).toInt();
    if (packing != 0) {
        const int count =
            element.attribute(QStringLiteral("nodes_cnt"), QStringLiteral("0")).toInt();
        if (!readNodeBlock(nodesElement, count, packing != 2, nodes, context)) {
            nodes.clear();
            return false;
        }
    } else {
        // Comments and text between the node elements are not nodes.
        for (QDomElement n = nodesElement.firstChildElement(QStringLiteral("Node")); !n.isNull();
             n = n.nextSiblingElement()) {
            nodes.append(CurveNode(
                n.attribute(QStringLiteral("x"), QStringLiteral("0")).toDouble(),
                n.attribute(QStringLiteral("y"), QStringLiteral("0")).toDouble(),
                qint32(n.attribute(QStringLiteral("state"), QStringLiteral("0")).toUInt() & 0xFF)));
        }
    }
    refresh();
    markChanged();
    return true;
}

void GraphFuncData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsBaseData::forEachOwned(visit);
    visit(widthFunc);
    visit(widthProfileCurve);
}

bool GraphFuncData::readStream(ObjStreamReader &reader)
{
    if (!GraphicsBaseData::readStream(reader))
        return false;
    double values[6];
    for (double &v : values) {
        if (!reader.readDouble(v))
            return false;
    }
    lineWidth = values[5];
    // The stream keeps colours as 0xRRGGBB: they read opaque.
    qint32 color = 0;
    if (!reader.readInt(color))
        return false;
    pen = QColor(QRgb(quint32(color)));
    if (reader.version() > 104001) {
        if (!reader.readInt(color))
            return false;
        brush = QColor(QRgb(quint32(color)));
    }
    qint32 present = 0;
    if (!reader.readBool(enbl_width_func) || !reader.readInt(present))
        return false;
    if (present != 0) {
        vxGraphics function;
        if (!reader.readObject(function))
            return false;
        // Only a curve can serve as a width function; anything else makes the record unreadable,
        // as does a record still being read (this curve itself), which would hold itself.
        if (!isCurve(function) || !reader.canAdopt(function))
            return false;
        function.as<CurveData>()->enbl_width_func = false;
        setWidthFunction(function);
    }
    if (reader.version() > 104001) {
        for (int i = 0; i < 3; ++i) {
            bool ignored = false;
            if (!reader.readBool(ignored))
                return false;
        }
    }
    return true;
}

namespace {

// Smallest node object of the stream: the record header and a TNodeXY's byte and two floats.
constexpr qint64 smallestNodeRecord = 8 + 9;

QPointF nodePoint(const vxGraphics &node)
{
    const auto *n = node.as<NodeXYData>();
    return QPointF(n->x, n->y);
}

} // namespace

bool CurveData::readStream(ObjStreamReader &reader)
{
    if (!GraphFuncData::readStream(reader))
        return false;
    quint8 closedByte = 0;
    qint32 count = 0;
    if (!reader.readByte(closedByte) || !reader.readInt(count) || count < 0)
        return false;
    closed = closedByte != 0;
    nodes.clear();
    // Room for what the rest of the stream can really hold, not for any count a file claims.
    QIODevice *device = reader.device();
    const qint64 left = device && !device->isSequential() ? device->size() - device->pos() : 0;
    if (qint64(count) <= left / smallestNodeRecord)
        nodes.reserve(3 * count + 1);

    static const int bzNode = ObjStreamReader::legacyClassIndex(QStringLiteral("TBzNode"));
    static const int xyNode = ObjStreamReader::legacyClassIndex(QStringLiteral("TNodeXY"));
    static const int splNode = ObjStreamReader::legacyClassIndex(QStringLiteral("TSplNode"));
    for (qint32 i = 0; i < count; ++i) {
        qint32 classNumber = 0;
        qint32 objectIndex = 0;
        if (!reader.readInt(classNumber) || !reader.readInt(objectIndex))
            return false;
        const int legacy = reader.translateClassNumber(classNumber);
        if (legacy == bzNode) {
            BzNodeData node;
            if (!node.readStream(reader))
                return false;
            if (node.control1->classId() != 0x01000800u || node.control2->classId() != 0x01000800u)
                return false;
            if (i > 0) {
                nodes.append(CurveNode(nodePoint(node.control1), NodeKind::BezierControl));
                nodes.append(CurveNode(nodePoint(node.control2), NodeKind::BezierControl));
            }
            nodes.append(CurveNode(node.x, node.y, NodeKind::Anchor));
        } else if (legacy == xyNode) {
            NodeXYData node;
            if (!node.readStream(reader))
                return false;
            nodes.append(CurveNode(node.x, node.y, NodeKind::Anchor));
        } else if (legacy == splNode) {
            SplNodeData node;
            if (!node.readStream(reader))
                return false;
            nodes.append(CurveNode(node.x, node.y, NodeKind::Spline));
        } else {
            qWarning() << "undef node class index" << legacy;
            return false;
        }
        if (objectIndex == -1)
            reader.appendTableEntry(vxGraphics());
    }
    refresh();
    markChanged();
    return true;
}

// PreparedNodeBlocks ------------------------------------------------------------------------------

namespace {
// The innermost instance of this thread; each names the context it serves.
thread_local PreparedNodeBlocks *innermostPrepared = nullptr;

// The text of a block that is one section, shared with the tree (no copy): the key of its
// prepared read. Blocks in several pieces are read as always.
QString blockTextOf(const QDomElement &nodesElement)
{
    const QDomNode only = nodesElement.firstChild();
    if (only.isNull() || !only.nextSibling().isNull()
        || !(only.isCDATASection() || only.isText()))
        return QString();
    return only.nodeValue();
}
} // namespace

// The blocks of the curves given to deflate() and deflateAhead(), made in the order given by one
// thread of its own that splits each call's curves over the worker threads.
//
// THREAD-SAFETY: blocks, queued and madeCount are written under the mutex; a block's count and text
// are written by the worker that makes it before `made` is set under the mutex, and read by the
// owning thread only after it saw `made` there. index is the owning thread's alone.
struct PreparedNodeBlocks::Ahead
{
    struct Block
    {
        const CurveData *source = nullptr;
        int count = 0;
        QByteArray text;
        bool made = false;
    };

    ~Ahead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        changed.notify_all();
        if (maker.joinable())
            maker.join();
    }

    void make()
    {
        std::vector<Block *> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return ending || queued > started; });
                if (ending)
                    return;
                batch.clear();
                for (; started < queued; ++started)
                    batch.push_back(&blocks[size_t(started)]);
            }
            // The thread that writes and the one that prints it are busy meanwhile: the blocks
            // are made on the other cores, ahead of the write.
            const int threads = std::max(1, WorkerThreads::count() - 2);
            WorkerThreads::run(int(batch.size()), threads, [&](int i) {
                Block &block = *batch[size_t(i)];
                if (!ending) {
                    block.count = block.source->nodes.size();
                    block.text = deflatedNodeText(block.source->nodes);
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    block.made = true;
                    ++madeCount;
                }
                changed.notify_all();
            });
        }
    }

    void waitFor(const Block &block)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&block] { return block.made; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> blocks; // a deque: blocks already handed out stay where they are
    int queued = 0;
    int madeCount = 0;
    int started = 0; // the maker's
    std::atomic<bool> ending{false};
    QHash<const CurveData *, Block *> index;
    qint64 bound = 0;
    std::thread maker;
};

PreparedNodeBlocks::PreparedNodeBlocks(const XmlIoContext *c)
    : context(c), previous(innermostPrepared)
{
    innermostPrepared = this;
}

PreparedNodeBlocks::~PreparedNodeBlocks()
{
    // Instances end in the reverse order of their start (they live on the stack).
    if (innermostPrepared == this)
        innermostPrepared = previous;
}

PreparedNodeBlocks *PreparedNodeBlocks::forContext(const XmlIoContext *context)
{
    for (PreparedNodeBlocks *p = innermostPrepared; context && p; p = p->previous) {
        if (p->context == context)
            return p;
    }
    return nullptr;
}

void PreparedNodeBlocks::deflateAhead(const QVector<vxGraphics> &curves)
{
    if (!ahead)
        ahead = std::make_unique<Ahead>();
    Ahead &a = *ahead;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        for (const vxGraphics &curve : curves) {
            const CurveData *data = isCurve(curve) ? curve.as<CurveData>() : nullptr;
            if (!data || a.index.contains(data))
                continue;
            a.blocks.emplace_back();
            Ahead::Block &block = a.blocks.back();
            block.source = data;
            a.index.insert(data, &block);
            // The length, the stream at worst, and Base64's four characters for three bytes.
            const qint64 packed =
                4 + qint64(compressBound(uLong(data->nodes.size()) * nodeRecordSize));
            a.bound += (packed + 2) / 3 * 4;
        }
        a.queued = int(a.blocks.size());
    }
    if (!a.maker.joinable())
        a.maker = std::thread([&a] { a.make(); });
    a.changed.notify_all();
}

void PreparedNodeBlocks::deflate(const QVector<vxGraphics> &curves)
{
    deflateAhead(curves);
    Ahead &a = *ahead;
    std::unique_lock<std::mutex> lock(a.mutex);
    a.changed.wait(lock, [&a] { return a.madeCount == a.queued; });
}

qint64 PreparedNodeBlocks::preparedTextBound() const
{
    return ahead ? ahead->bound : 0;
}

bool PreparedNodeBlocks::takeText(const CurveData *curve, QByteArray &text)
{
    if (!ahead)
        return false;
    const auto found = ahead->index.find(curve);
    if (found == ahead->index.end())
        return false;
    Ahead::Block &block = **found;
    ahead->index.erase(found);
    ahead->waitFor(block);
    const bool current = block.count == curve->nodes.size();
    if (current)
        text = std::move(block.text);
    block.text = QByteArray();
    return current;
}

void PreparedNodeBlocks::gatherReads(const QDomElement &root)
{
    // The elements in document order, without recursion: a hostile text nests deeply.
    QDomElement element = root;
    while (!element.isNull()) {
        if (element.attribute(QStringLiteral("compressed"), QStringLiteral("0")).toInt() == 1) {
            const QDomElement nodesElement = element.firstChildElement(QStringLiteral("Nodes"));
            Read read;
            read.element = nodesElement;
            read.text = blockTextOf(nodesElement);
            read.count =
                element.attribute(QStringLiteral("nodes_cnt"), QStringLiteral("0")).toInt();
            if (!nodesElement.isNull() && !read.text.isEmpty()
                && !readIndex.contains(read.text.constData())) {
                readIndex.insert(read.text.constData(), reads.size());
                reads.append(std::move(read));
            }
        }
        QDomElement next = element.firstChildElement();
        for (QDomElement up = element; next.isNull() && !up.isNull() && up != root;
             up = up.parentNode().toElement())
            next = up.nextSiblingElement();
        element = next;
    }
}

void PreparedNodeBlocks::inflate(const QVector<QDomElement> &roots)
{
    const int first = reads.size();
    for (const QDomElement &root : roots)
        gatherReads(root);
    // The node lists are made here, on this thread, and only filled on the others: lists made
    // there would come from those threads' own heaps, beside the memory this thread's tree
    // frees afterwards, and the objects would cost twice their size at the peak. Only a count
    // that the text could hold is reserved (a deflate stream expands at most 1032 times).
    for (int i = first; i < reads.size(); ++i) {
        Read &r = reads[i];
        if (r.count > 0 && qint64(r.count) * nodeRecordSize <= qint64(r.text.size()) * 1032)
            r.nodes.reserve(r.count);
    }
    WorkerThreads::forEachShared(reads.size() - first, [&](int i) {
        Read &r = reads[first + i];
        r.read = readNodeText(r.text, r.count, true, r.nodes);
    });
}

bool PreparedNodeBlocks::takeNodes(const QDomElement &nodesElement, int count, bool &read,
                                   CurveNodeList &nodes)
{
    const QString text = blockTextOf(nodesElement);
    const auto found = readIndex.find(text.constData());
    if (found == readIndex.end())
        return false;
    Read &r = reads[*found];
    if (r.element != nodesElement || r.count != count || r.text.constData() != text.constData())
        return false;
    readIndex.erase(found);
    read = r.read;
    nodes = std::move(r.nodes);
    r = Read();
    return true;
}
