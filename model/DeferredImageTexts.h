#pragma once

#include <QByteArray>
#include <QDomCDATASection>
#include <QVector>

class XmlIoContext;

// Pictures' encoded text kept out of an XML tree until it is printed. A picture's text is
// megabytes of Base64 that the tree would hold as UTF-16 and a printer turn back into bytes; a
// picture saved before already has those bytes. While a writer that prints its tree itself keeps
// a DeferredImageTexts for its context, each picture written through that very context gets a
// section holding only a marker, and its text is kept here, to be copied into the output where
// the marker stands. Any other write (another context, another thread) puts the text into the
// tree as always.
class DeferredImageTexts
{
public:
    struct Entry
    {
        QDomCDATASection section;
        QByteArray text;
    };

    // Keeps the texts of writes through `context` on this thread until destroyed.
    explicit DeferredImageTexts(const XmlIoContext *context);
    ~DeferredImageTexts();
    DeferredImageTexts(const DeferredImageTexts &) = delete;
    DeferredImageTexts &operator=(const DeferredImageTexts &) = delete;

    // Stops keeping texts; those kept stay.
    void stop();

    // The list that keeps texts written through `context` on this thread, or null.
    static DeferredImageTexts *keeperFor(const XmlIoContext *context);
    // Leaves the marker in the section and keeps the text.
    void keep(QDomCDATASection &section, const QByteArray &text);

    // The text the section stands for when it holds one of this list's markers, else null. A
    // marker is a control character (which no printed section holds: printers drop such
    // characters) and the entry's index; the entry must also name this very section.
    const QByteArray *textOf(const QDomCDATASection &section) const;
    // Whether the section holds a marker at all (of this list or another).
    static bool isMarker(const QDomCDATASection &section);

    const QVector<Entry> &entries() const { return kept; }
    // Puts every kept text into its section in place of its marker.
    void restoreTexts();

private:
    const XmlIoContext *context = nullptr;
    DeferredImageTexts *previous = nullptr;
    bool keeping = false;
    QVector<Entry> kept;
};
