#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QDomElement;
class QDomNode;
class QIODevice;

// Pictures' texts left in a project file while the rest of the file is parsed. A picture's text
// is megabytes of Base64 that an XML tree holds as UTF-16, twice its bytes, beside the file, the
// compressed bytes and the decoded picture; opening a project took six times the file's size.
// The file is read with each long picture text ("ImageData", "UnblurredImage", "MaskData": the
// elements encodeImageData writes) cut out and a short marker in its place; the text is read
// again from the file when its element is decoded, and never stands in a tree.
//
// While a list lives it is the one its thread consults (the innermost, when lists nest): every
// reader of such an element's text takes it through textOf(), and a copy of a tree that may be
// written back calls putTextsBack() on it. Elements that hold no marker of the list in force read
// as they always did. Single thread: the thread that made the list.
class ImageTextsAside
{
public:
    // `file` is where the texts are read again from, at the offsets the cut found; it must stay
    // open and unchanged while the list lives.
    explicit ImageTextsAside(QIODevice *file);
    ~ImageTextsAside();
    ImageTextsAside(const ImageTextsAside &) = delete;
    ImageTextsAside &operator=(const ImageTextsAside &) = delete;

    // The file's text with each picture text of at least minimumCut bytes replaced by a marker
    // (`bytes` itself when none is), `bytes` having been read from `fileOffset` of the file. Only a
    // text that stands as the one character section of its element and holds nothing that XML
    // forbids is cut, so the tree of the result differs from the file's in those sections alone;
    // a document type (whose entities could hold markup) leaves the text uncut.
    QByteArray cut(const QByteArray &bytes, qint64 fileOffset = 0);
    int cutCount() const { return ranges.size(); }

    // The element's text as Latin-1 bytes: the picture text its marker stands for, read from the
    // file, or its own text.
    static QByteArray textOf(const QDomElement &element);
    // Where the picture text that the element's marker stands for lies in the file; false for
    // an element whose own text is its text. For a reader that takes the text a piece at a time.
    static bool fileRangeOf(const QDomElement &element, QIODevice *&file, qint64 &offset,
                            qint64 &length);
    // Puts the picture texts back in place of the markers in a copy of part of the tree.
    static void putTextsBack(QDomNode copy);

    static constexpr int minimumCut = 16 * 1024;

private:
    // The range of the file that the marker's text names, or -1.
    int rangeOf(const QString &text) const;
    QByteArray read(int range) const;

    struct Range
    {
        qint64 offset;
        qint64 length;
    };
    QIODevice *file;
    QVector<Range> ranges;
    QString prefix; // of every marker of this list, with a token no file can foresee
    ImageTextsAside *outer = nullptr;
};

// Gives the memory of large blocks freed inside the heap back to the system: a reader that frees
// tens of megabytes before it makes a picture or a page would otherwise keep them resident.
void releaseFreedHeap();
