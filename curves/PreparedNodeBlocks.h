#pragma once

#include "curves/CurveNode.h"
#include "model/vxGraphics.h"

#include <QByteArray>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QVector>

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
// deflate() and inflate() runs on other threads, on data that no other code touches meanwhile.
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
    // The nodes of every deflated curve element under the roots (the roots included), all in
    // one split: each split starts threads of its own.
    void inflate(const QVector<QDomElement> &roots);

    // The instance that serves writes and reads through `context` on this thread, or null.
    static PreparedNodeBlocks *forContext(const XmlIoContext *context);

    // The size of the prepared texts not yet taken: most of a copy's text, whose room can then
    // be taken at once.
    qint64 preparedTextBytes() const;

    // The prepared text of the curve's block, when one was made from its present node count.
    bool takeText(const CurveData *curve, QByteArray &text);
    // The prepared read of the element's block of `count` nodes: true with `read` set to what
    // reading it gave (false for a damaged block), false when nothing was prepared for it.
    bool takeNodes(const QDomElement &nodesElement, int count, bool &read, CurveNodeList &nodes);

private:
    struct Written
    {
        int count = 0;
        QByteArray text;
    };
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
    QHash<const CurveData *, Written> written;
    QVector<Read> reads;
    QHash<const QChar *, int> readIndex;
};
