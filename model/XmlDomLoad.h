#pragma once

#include <QtGlobal>

#include <functional>

class QByteArray;
class QDomDocument;
class QDomElement;
class QIODevice;
class QString;
template <typename T> class QVector;

// What a DOM tree built from a file may grow to. Qt builds the tree in time that grows with the
// square of the nesting, and its nodes take far more memory than their text: an empty element
// about 240 bytes, an attribute about 420, a piece of text about 750 beyond its characters
// (measured with Qt 5.15), so a file of empty elements takes some 70 times its size. Object
// elements nest two levels per object (the object, then its "Objects" list) and readers stop at
// 256 objects deep, so a real file stays far inside the depth bound. The node budget allows
// about 4 M empty elements (or 2.5 M attributes) and keeps the tree near 1 GiB.
namespace XmlDomLimits {
constexpr int maxDepth = 1024;
constexpr qint64 elementBytes = 240;
constexpr qint64 attributeBytes = 420;
constexpr qint64 textBytes = 750;
constexpr qint64 maxTreeBytes = qint64(1) << 30;
} // namespace XmlDomLimits

// Every XML file that the program reads into a DOM goes through these. A streaming pass first
// refuses a text that is not well formed, nests deeper than the bound or would make a tree
// beyond the budget; only then is the tree built. False with the reason in message (an empty
// document) on any failure. The device is read from its current position twice, so it must be
// random access (a file or a buffer).
bool loadXmlDocument(QIODevice &device, QDomDocument &document, bool namespaceProcessing,
                     QString *message = nullptr);
bool loadXmlDocument(const QByteArray &bytes, QDomDocument &document, bool namespaceProcessing,
                     QString *message = nullptr);

// A text whose root holds many large children, read so that the trees of all of them never
// stand in memory together: the root's children are parsed on `ahead` threads of their own, each
// into a tree of its own and at most `ahead` beyond the one handed over, and handed to `children`
// on this thread, in order, while the next ones are parsed; a tree is dropped after its call.
// `rootName` is the root element's name.
// The text is checked as loadXmlDocument checks it, false with the reason otherwise: its shape
// (nesting, tree size, the root and the text around the children) before anything is handed
// over, but each child only as it is parsed, so a child that is not well formed ends the call
// with false after the children before it were handed over, and the caller drops what it made
// of them. Text that cannot be cut by its bytes (another encoding, a document type), or whose
// root holds thousands of children, is read whole and its children handed over in one batch.
bool loadXmlRootChildren(const QByteArray &bytes, QString &rootName, int ahead,
                         const std::function<void(const QVector<QDomElement> &)> &children,
                         QString *message = nullptr);
