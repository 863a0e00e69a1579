#include "project/ProjectFileWriter.h"

#include "model/DeferredImageTexts.h"
#include "model/DocumentData.h"
#include "model/GraphicsData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "project/UndoSnapshot.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString ObjectIdName = QStringLiteral("object_id");
const QString HrefIdName = QStringLiteral("href_id");
const QString SelectedName = QStringLiteral("selected");

// The attributes every object carries come first, in the order a reader of the file expects to
// meet them; the rest follow by name.
int attributeRank(const QString &name)
{
    static const QHash<QString, int> ranks = [] {
        QHash<QString, int> r;
        const char *const order[] = {"version", "app",       "project_back_color",
                                     "type",    "object_id", "href_id",
                                     "caption", "selected",  "locked",
                                     "visible", "expanded",  "editable"};
        int rank = 0;
        for (const char *n : order)
            r.insert(QLatin1String(n), rank++);
        return r;
    }();
    return ranks.value(name, 1000);
}

// Characters XML 1.0 cannot carry at all, even as references: a caption typed with a control
// character would otherwise make the whole file unreadable.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

const char *replacementFor(ushort c, bool attribute)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        return "&#xd;";
    case '"':
        return attribute ? "&quot;" : nullptr;
    case '\n':
        return attribute ? "&#xa;" : nullptr;
    case '\t':
        return attribute ? "&#x9;" : nullptr;
    default:
        return nullptr;
    }
}

// UTF-16 text appended as UTF-8 in slices: a picture's megabytes of text never exist twice whole.
void appendUtf8(QByteArray &out, const QChar *data, int size)
{
    constexpr int slice = 1 << 16;
    for (int i = 0; i < size;) {
        int n = qMin(slice, size - i);
        if (i + n < size && data[i + n - 1].isHighSurrogate())
            ++n; // a pair stays whole
        out.append(QString::fromRawData(data + i, n).toUtf8());
        i += n;
    }
}

void appendUtf8(QByteArray &out, const QString &text)
{
    appendUtf8(out, text.constData(), text.size());
}

// Walks the text in runs that need nothing. For every other character `special` answers what to
// write in place of the `span` characters from it on; null with a span of 0 keeps the character,
// null with a span of 1 drops it.
template <class Special> void appendFiltered(QByteArray &out, const QString &text, Special special)
{
    const QChar *data = text.constData();
    const int size = text.size();
    int runStart = 0;
    for (int i = 0; i < size; ++i) {
        const ushort u = data[i].unicode();
        // Most text (pictures in base64, numbers) needs nothing: it is appended in runs.
        if (u >= 0x3f && u < 0xD800 && u != ']')
            continue;
        if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        int span = 0;
        const char *replacement = special(data, size, i, span);
        if (span == 0)
            continue;
        appendUtf8(out, data + runStart, i - runStart);
        if (replacement)
            out.append(replacement);
        runStart = i + span;
        i += span - 1;
    }
    appendUtf8(out, data + runStart, size - runStart);
}

// A character XML cannot carry (a control character, half a surrogate pair) is dropped.
int dropSpan(const QChar c)
{
    return (!c.isSurrogate() && isXmlChar(c.unicode())) ? 0 : 1;
}

void appendEscaped(QByteArray &out, const QString &text, bool attribute)
{
    appendFiltered(out, text, [attribute](const QChar *data, int, int i, int &span) {
        const char *replacement = replacementFor(data[i].unicode(), attribute);
        span = replacement ? 1 : dropSpan(data[i]);
        return replacement;
    });
}

// Printable ASCII without ']': nothing in it needs dropping or splitting. The long sections of a
// project (pictures in Base64) are such text, and are copied as they stand.
bool plainCData(const QString &text)
{
    const QChar *data = text.constData();
    const int size = text.size();
    bool plain = true;
    for (int i = 0; i < size; ++i) {
        const ushort u = data[i].unicode();
        plain &= u >= 0x20 && u <= 0x7e && u != ']';
    }
    return plain;
}

void appendCData(QByteArray &out, const QString &text)
{
    out.append("<![CDATA[");
    if (plainCData(text)) {
        out.append(text.toLatin1());
        out.append("]]>");
        return;
    }
    appendFiltered(out, text, [](const QChar *data, int size, int i, int &span) {
        // "]]>" cannot stand inside a section: it is split over two.
        if (data[i] == QLatin1Char(']') && i + 2 < size && data[i + 1] == QLatin1Char(']') &&
            data[i + 2] == QLatin1Char('>')) {
            span = 3;
            return "]]]]><![CDATA[>";
        }
        span = dropSpan(data[i]);
        return static_cast<const char *>(nullptr);
    });
    out.append("]]>");
}

// Printable ASCII without ']': a section holds it as it stands. Every save reads a picture's
// whole text here, so the bytes are taken in blocks of a fixed size the compiler can widen.
bool plainCData(const QByteArray &latin1)
{
    const auto *data = reinterpret_cast<const uchar *>(latin1.constData());
    const int size = latin1.size();
    constexpr int block = 64;
    const auto unfit = [](uchar u) { return uchar((uchar(u - 0x20) > 0x5e) | (u == ']')); };
    int i = 0;
    for (; i + block <= size; i += block) {
        uchar bad = 0;
        for (int k = 0; k < block; ++k)
            bad |= unfit(data[i + k]);
        if (bad)
            return false;
    }
    uchar bad = 0;
    for (; i < size; ++i)
        bad |= unfit(data[i]);
    return !bad;
}

class CanonicalPrinter
{
public:
    explicit CanonicalPrinter(const CanonicalXmlOptions &o) : options(o) {}

    // Serials in the order their objects first appear, from 1.
    void numberIds(const QDomNode &node)
    {
        QDomElement element = node.isElement() ? node.toElement() : node.firstChildElement();
        if (node.isElement())
            numberElement(element);
        else
            for (; !element.isNull(); element = element.nextSiblingElement())
                numberElement(element);
    }

    void print(const QDomNode &node, int depth, bool inlineMode)
    {
        switch (node.nodeType()) {
        case QDomNode::ElementNode:
            printElement(node.toElement(), depth, inlineMode);
            break;
        case QDomNode::TextNode:
            appendEscaped(out, node.nodeValue(), false);
            break;
        case QDomNode::CDATASectionNode:
            if (deferred) {
                const QDomCDATASection section = node.toCDATASection();
                if (const QByteArray *text = deferred->textOf(section)) {
                    appendShared(*text);
                    ++splicedTexts;
                    break;
                }
                // A marker that names another section: a copy of a picture's section.
                strayMarkers |= DeferredImageTexts::isMarker(section);
            }
            appendCData(out, node.nodeValue());
            break;
        case QDomNode::DocumentNode:
            for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
                print(child, depth, inlineMode);
            break;
        default:
            // Declarations, comments and instructions are no part of the written file.
            break;
        }
    }

    // The printed text and what comes after `pieces`.
    QByteArray out;
    // Pictures' texts kept out of the tree, put where their markers stand.
    const DeferredImageTexts *deferred = nullptr;
    int splicedTexts = 0;
    bool strayMarkers = false;

    // Everything printed, in order: the text between the pictures' texts and those texts, the
    // latter shared with the keeper (and the cache of encodings), not copied.
    QVector<QByteArray> takePieces()
    {
        flushOut();
        return std::move(pieces);
    }

private:
    // Text kept as Latin-1 bytes (a picture's Base64) printed as the same text in the tree would
    // be. Plain text, as a picture's always is, stays the bytes it was: tens of megabytes that a
    // copy into one buffer would only move once more before the file gets them.
    void appendShared(const QByteArray &latin1)
    {
        if (!plainCData(latin1)) {
            appendCData(out, QString::fromLatin1(latin1));
            return;
        }
        out.append("<![CDATA[");
        flushOut();
        pieces.append(latin1);
        out.append("]]>");
    }

    void flushOut()
    {
        if (out.isEmpty())
            return;
        pieces.append(QByteArray());
        pieces.last().swap(out);
    }

    QVector<QByteArray> pieces;

    void numberElement(const QDomElement &root)
    {
        // Iterative: a deep tree must not exhaust the stack.
        QVector<QDomElement> stack{root};
        while (!stack.isEmpty()) {
            const QDomElement e = stack.takeLast();
            for (const QString *name : {&ObjectIdName, &HrefIdName}) {
                const QString value = e.attribute(*name);
                if (!value.isEmpty() && !ids.contains(value))
                    ids.insert(value, QString::number(ids.size() + 1));
            }
            QVector<QDomElement> children;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                children.append(c);
            for (int i = children.size() - 1; i >= 0; --i)
                stack.append(children.at(i));
        }
    }

    void appendIndent(int depth) { out.append(QByteArray(depth * options.indent, ' ')); }

    void printElement(const QDomElement &element, int depth, bool inlineMode)
    {
        if (!inlineMode)
            appendIndent(depth);
        const QString tag = element.tagName();
        out += '<';
        appendUtf8(out, tag);

        const QDomNamedNodeMap map = element.attributes();
        QVector<QPair<QString, QString>> attributes;
        attributes.reserve(map.count());
        for (int i = 0; i < map.count(); ++i) {
            const QDomAttr a = map.item(i).toAttr();
            if (options.omitSelected && a.name() == SelectedName)
                continue;
            QString value = a.value();
            if (a.name() == ObjectIdName || a.name() == HrefIdName)
                value = ids.value(value, value);
            attributes.append({a.name(), value});
        }
        std::sort(attributes.begin(), attributes.end(), [](const auto &x, const auto &y) {
            const int rx = attributeRank(x.first);
            const int ry = attributeRank(y.first);
            return rx != ry ? rx < ry : x.first < y.first;
        });
        for (const auto &a : qAsConst(attributes)) {
            out += ' ';
            appendUtf8(out, a.first);
            out += "=\"";
            appendEscaped(out, a.second, true);
            out += '"';
        }

        if (!element.hasChildNodes()) {
            out += "/>";
            if (!inlineMode)
                out += '\n';
            return;
        }
        // Text is kept exactly: an element holding text has its children printed without
        // indentation, which a reader would otherwise take for content.
        bool mixed = inlineMode;
        for (QDomNode c = element.firstChild(); !c.isNull() && !mixed; c = c.nextSibling())
            mixed = c.isText() || c.isCDATASection();
        out += '>';
        if (!mixed)
            out += '\n';
        for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
            print(c, depth + 1, mixed);
        if (!mixed)
            appendIndent(depth);
        out += "</";
        appendUtf8(out, tag);
        out += '>';
        if (!inlineMode)
            out += '\n';
    }

    const CanonicalXmlOptions &options;
    QHash<QString, QString> ids;
};

} // namespace

QByteArray canonicalXmlUtf8(const QDomNode &node, const CanonicalXmlOptions &options)
{
    CanonicalPrinter printer(options);
    printer.numberIds(node);
    printer.print(node, 0, false);
    return printer.out;
}

QString canonicalXmlText(const QDomNode &node, const CanonicalXmlOptions &options)
{
    return QString::fromUtf8(canonicalXmlUtf8(node, options));
}

QString canonicalXmlText(const QDomDocument &document, const CanonicalXmlOptions &options)
{
    return canonicalXmlText(static_cast<const QDomNode &>(document), options);
}

void setProjectSaveOptions(XmlIoContext &context)
{
    context.compressCurves = 1;
    context.writeRendered = 0;
    context.writePictures = 1;
    context.writePreviewIcons = 0;
    context.rereadReferenced = 0;
    context.reserved = 1;
    context.writeTemplateCurves = 1;
    context.skipPluginData = 0;
}

QString canonicalObjectXml(const vxGraphics &object, const CanonicalXmlOptions &options)
{
    if (!object)
        return QString();
    QDomDocument document;
    XmlIoContext context;
    setProjectSaveOptions(context);
    QDomElement element;
    writeGraphicsObject(object, element, QStringLiteral("Object"), document, &context);
    document.appendChild(element);
    return canonicalXmlText(document, options);
}

namespace {

// The work a save of the tree will do, in the units the writer reports (XmlIoContext::workDone):
// each object once, each picture by its pixels. Pictures are held outside the children: by
// sections, strokes groups (with their mask maps) and templates.
qint64 expectedSaveUnits(const QVector<vxGraphics> &roots)
{
    QSet<const GraphicsData *> seen;
    QSet<const GraphicsData *> pictures;
    qint64 units = 0;
    // A picture is an object written once (where it is shared, referred to after) and encoded.
    const auto countPicture = [&](const vxGraphics &picture) {
        if (picture && !pictures.contains(picture.data())) {
            pictures.insert(picture.data());
            units += 1 + XmlIoContext::pictureUnits(PictData::image(picture));
        }
    };
    for (const vxGraphics &root : roots) {
        for (const vxGraphics &object : subtreeObjects(root)) {
            if (seen.contains(object.data()))
                continue;
            seen.insert(object.data());
            if (isPictData(object)) {
                countPicture(object);
                continue;
            }
            units += 1;
            if (auto *section = dynamic_cast<LrSectionData *>(object.data())) {
                countPicture(section->ownSourcePict());
            } else if (StrokesGroupData *group = StrokesGroupData::fromHandle(object)) {
                countPicture(group->ownSourcePicture());
                if (!group->maskMap.isNull())
                    units += XmlIoContext::pictureUnits(group->maskMap);
            } else if (StrokesTemplateData::fromHandle(object)) {
                for (quint32 link : {PropertyIds::ContinuityPict, PropertyIds::BasreliefPict,
                                     PropertyIds::ThicknessPict, PropertyIds::DashesPict}) {
                    vxGraphics picture;
                    object->link(link, picture);
                    countPicture(picture);
                }
            }
        }
    }
    return units;
}

} // namespace

QByteArray projectFileBytes(const vxGraphics &document, const QColor &pageColor)
{
    return projectFileBytes(document, pageColor, {});
}

QByteArray projectFileBytes(const vxGraphics &document, const QColor &pageColor,
                            const std::function<void(int percent)> &progress, int upTo)
{
    const QVector<QByteArray> pieces = projectFilePieces(document, pageColor, progress, upTo);
    if (pieces.size() == 1)
        return pieces.first();
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray bytes;
    bytes.reserve(int(size));
    for (const QByteArray &piece : pieces)
        bytes.append(piece);
    return bytes;
}

QVector<QByteArray> projectFilePieces(const vxGraphics &document, const QColor &pageColor,
                                      const std::function<void(int percent)> &progress, int upTo)
{
    const vxGraphics model = DocumentData::model(document);
    if (!model)
        return {};

    // Building the tree is the work; printing it takes a small share at the end. The estimate may
    // miss a piece: the reported value never passes the tree's share before the tree is done.
    const int treeShare = upTo * 9 / 10;
    int reported = -1;
    const auto report = [&](int percent) {
        if (progress && percent > reported) {
            reported = percent;
            progress(percent);
        }
    };
    report(0);
    const qint64 expected = progress ? qMax<qint64>(1, expectedSaveUnits({model, document})) : 1;

    const auto buildTree = [&](QDomDocument &dom, bool deferTexts) {
        QDomElement project = dom.createElement(QStringLiteral("Project"));
        dom.appendChild(project);
        project.setAttribute(QStringLiteral("version"), QStringLiteral("2.0.1"));
        project.setAttribute(QStringLiteral("app"), QStringLiteral("tessarin"));
        project.setAttribute(QStringLiteral("project_back_color"),
                             QColor(pageColor.rgb()).name(QColor::HexRgb));

        XmlIoContext context;
        setProjectSaveOptions(context);
        std::unique_ptr<DeferredImageTexts> keeper;
        if (deferTexts)
            keeper = std::make_unique<DeferredImageTexts>(&context);
        qint64 done = 0;
        if (progress) {
            context.workDone = [&](qint64 units) {
                done += units;
                report(int(qMin<qint64>(treeShare - 1, done * treeShare / expected)));
            };
        }
        // The model is registered in the context as if written by reference, so that the
        // document below refers to what "Project" already holds instead of writing it a second
        // time.
        const quint32 modelId = model->ensureObjectId();
        model->writeXml(project, dom, &context);
        context.objects.insert(modelId, model);

        QDomElement documentElement = dom.createElement(QStringLiteral("Document"));
        project.appendChild(documentElement);
        document->writeXml(documentElement, dom, &context);
        if (keeper)
            keeper->stop();
        return keeper;
    };

    // Pictures' texts stay bytes until printed: a save of unchanged pictures then costs little
    // more than finding their encodings.
    {
        QDomDocument dom;
        const std::unique_ptr<DeferredImageTexts> deferred = buildTree(dom, true);
        report(treeShare);
        // The printer keeps a reference to its options: they must outlive it.
        const CanonicalXmlOptions printOptions{};
        CanonicalPrinter printer(printOptions);
        printer.deferred = deferred.get();
        printer.numberIds(dom);
        printer.print(dom, 0, false);
        if (printer.splicedTexts == deferred->entries().size() && !printer.strayMarkers) {
            report(upTo);
            return printer.takePieces();
        }
    }
    // A writer copied or moved a picture's section (its marker was met elsewhere than where it
    // was made, or not at all): the tree is built again with the texts inside it.
    qCWarning(lcProject) << "project writer: a picture's text was not where it was written;"
                            " writing the project again with the texts in the tree";
    QDomDocument dom;
    buildTree(dom, false);
    QVector<QByteArray> pieces{canonicalXmlUtf8(dom)};
    report(upTo);
    return pieces;
}

SaveFailure saveBytesAtomically(const QString &path, const QByteArray &bytes, QString *message)
{
    return saveBytesAtomically(path, QVector<QByteArray>{bytes}, message);
}

SaveFailure saveBytesAtomically(const QString &path, const QVector<QByteArray> &pieces,
                                QString *message)
{
    QSaveFile file(path);
    // The pieces are few and most are large: each goes to the file in one write, without the
    // device's own buffer in between.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (message)
            *message = file.errorString();
        return SaveFailure::Open;
    }
    bool written = true;
    for (const QByteArray &piece : pieces)
        written = written && file.write(piece) == piece.size();
    if (!written || !file.commit()) {
        if (message)
            *message = file.errorString();
        file.cancelWriting();
        return SaveFailure::Write;
    }
    return SaveFailure::None;
}

QString projectBackupPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".~kvrx"));
}
