#pragma once

#include "curves/CurveNode.h"
#include "model/vxGraphics.h"

#include <QByteArray>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

class CurveData;
class XmlIoContext;

// Deflated node blocks of many curves, made or taken apart ahead of one XML write or read and
// split over the worker threads. A copy or paste of a page of rendered strokes spends most of
// its time in zlib and Base64, one curve after another, while the rest of the write or read
// cannot be split: the tree is one. While an instance lives, the curves written or read through
// its context on this thread take their block from it; anything it does not hold (a curve it was
// not given, a block it could not read, a curve changed since) is packed or read as always, so
// the text and the objects are the same whether or not the blocks were prepared.
//
// THREAD-SAFETY: one thread makes, uses and ends an instance; only the zlib and Base64 work of
// deflate(), deflateAhead() and inflate() runs on other threads, on data that no other code
// writes meanwhile. The blocks deflateAhead() makes are handed to the owning thread under the
// instance's own lock, one curve at a time.
class PreparedNodeBlocks
{
public:
    explicit PreparedNodeBlocks(const XmlIoContext *context);
    ~PreparedNodeBlocks();
    PreparedNodeBlocks(const PreparedNodeBlocks &) = delete;
    PreparedNodeBlocks &operator=(const PreparedNodeBlocks &) = delete;

    // The texts of these curves' deflated node blocks, as a write that deflates curves prints
    // them. The curves must stay as they are until the write is done (the caller holds the
    // document for reading).
    void deflate(const QVector<vxGraphics> &curves);
    // As deflate(), but returns at once: the curves are deflated on the worker threads, in the
    // order given, while the caller writes, and takeText() waits for a block not made yet. A
    // write of a page then no longer waits for every block before its first element. The
    // curves must not change until the instance ends (or their blocks are taken).
    void deflateAhead(const QVector<vxGraphics> &curves);
    // The nodes of every deflated curve element under the roots (the roots included), all in
    // one split: each split starts threads of its own.
    void inflate(const QVector<QDomElement> &roots);

    // The instance that serves writes and reads through `context` on this thread, or null.
    static PreparedNodeBlocks *forContext(const XmlIoContext *context);

    // At least the size of every text given to be prepared, made yet or not: most of a copy's
    // text, whose room can then be taken at once (pages the text never fills are never touched).
    qint64 preparedTextBound() const;

    // The prepared text of the curve's block, when one was made from its present node count.
    bool takeText(const CurveData *curve, QByteArray &text);
    // The prepared read of the element's block of `count` nodes: true with `read` set to what
    // reading it gave (false for a damaged block), false when nothing was prepared for it.
    bool takeNodes(const QDomElement &nodesElement, int count, bool &read, CurveNodeList &nodes);

private:
    struct Ahead;
    struct Read
    {
        QDomElement element;
        QString text; // kept so that no other text takes the key's address
        int count = 0;
        bool read = false;
        CurveNodeList nodes;
    };

    void gatherReads(const QDomElement &root);

    const XmlIoContext *context = nullptr;
    PreparedNodeBlocks *previous = nullptr;
    std::unique_ptr<Ahead> ahead;
    QVector<Read> reads;
    QHash<const QChar *, int> readIndex;
};
