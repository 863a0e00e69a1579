#include "project/ClipboardFormat.h"

#include "curves/CurveData.h"
#include "curves/PreparedNodeBlocks.h"
#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/WorkerThreads.h"
#include "model/XmlDomLoad.h"
#include "model/XmlDomWrite.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace ClipboardFormat {

namespace {

const QString RootTag = QStringLiteral("ClipboardData");

bool hasFamily(quint32 code, quint32 family)
{
    return (code & family) == family;
}

// Kinds that never sit inside a pasted object: whole documents and projects, the document's
// layer containers, galleries and preset packages, tools and canvas controls.
bool isForeignInside(quint32 code)
{
    switch (code) {
    case ClassIds::Document:
    case ClassIds::Project:
    case ClassIds::OrvexProject:
    case ClassIds::PresetsPackage:
    case ClassIds::Gallery:
    case ClassIds::Layer:
    case ClassIds::WorkingLayer:
    case ClassIds::OrvexLayer:
    case 0x01001003u: // transform frame
    case 0x01001004u: // curve control
    case 0x01001005u: // allocation marker
        return true;
    default:
        return (code & ClassIds::DocumentObject) == 0;
    }
}

class ForeignFinder : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        if (object && isForeignInside(object->classId())) {
            found = true;
            return true;
        }
        return false;
    }
    bool found = false;
};

bool isPastableTopKind(quint32 code)
{
    if (code == ClassIds::CurlMesh)
        return true;
    if (hasFamily(code, ClassIds::StrokesGroupFamily) || hasFamily(code, ClassIds::TemplateFamily) ||
        hasFamily(code, ClassIds::CurveFamily))
        return true;
    if (hasFamily(code, ClassIds::SectionFamily))
        return true;
    return code == ClassIds::Pict || code == ClassIds::BigPict;
}

// The rendered strokes under the objects and their width functions: a template writes its
// strokes deflated, and they are nearly all of a copy's text.
void collectRenderedStrokes(const vxGraphics &object, QSet<const GraphicsData *> &visited,
                            QVector<vxGraphics> &out)
{
    const GraphicsGroupData *group = groupOf(object);
    if (!group || visited.contains(group))
        return;
    visited.insert(group);
    const bool strokesHolder = isTemplate(object);
    for (const vxGraphics &child : group->childList()) {
        if (strokesHolder && isCurve(child)) {
            out.append(child);
            const vxGraphics &widths = child.as<CurveData>()->widthFunction();
            if (isCurve(widths))
                out.append(widths);
        } else if (child) {
            collectRenderedStrokes(child, visited, out);
        }
    }
}

// Prints each object's tree, as a child of the root, on a thread of its own while the next tree
// is made on the copying thread, and drops it: printing a tree and taking it apart cost about
// what making it does, and the trees of a page take several times its text. The text is the one
// the whole tree's printing gives. At most one tree waits, so that no more than three stand in
// memory at once.
//
// THREAD-SAFETY: print() and finish() are called from the copying thread; a tree handed over is
// touched by the printing thread alone (the copying thread gives up its handles on it first).
class TreePrinter
{
public:
    // `expected` is the room the text is given at once: a text of tens of megabytes that grows
    // by doubling is copied and its pages taken from the system again at each step.
    TreePrinter(const QByteArray &head, qint64 expected) : text(head)
    {
        text.reserve(int(std::clamp<qint64>(expected, head.size(), 2 * maxBytes)));
        thread = std::thread([this] { run(); });
    }
    ~TreePrinter() { finish(); }
    TreePrinter(const TreePrinter &) = delete;
    TreePrinter &operator=(const TreePrinter &) = delete;

    // Takes the tree from the caller, who must hold no other handle on any of its nodes: the tree
    // is then read and freed by the printing thread alone, after this lock hands it over.
    void print(QDomDocument &tree)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return waiting.isNull(); });
        waiting = tree;
        tree = QDomDocument();
        ++handedOver;
        changed.notify_all();
    }

    // The head and the children's text, once every tree handed over is printed.
    QByteArray finish()
    {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
                changed.notify_all();
            }
            thread.join();
        }
        return std::move(text);
    }

    // Whether any tree was handed over; read on the copying thread.
    bool printedAny() const { return handedOver > 0; }

private:
    void run()
    {
        for (;;) {
            QDomDocument tree;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return !waiting.isNull() || done; });
                if (waiting.isNull())
                    return;
                tree = waiting;
                waiting = QDomDocument();
                changed.notify_all();
            }
            appendXmlNodeBytes(text, tree.documentElement(), 1);
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    QDomDocument waiting;
    bool done = false;
    int handedOver = 0;
    QByteArray text;
    std::thread thread;
};

} // namespace

bool isPastableKind(const vxGraphics &object)
{
    if (!object || !isPastableTopKind(object->classId()))
        return false;
    ForeignFinder finder;
    object->accept(&finder);
    return !finder.found;
}

QByteArray write(const QVector<vxGraphics> &objects, const QTransform &fold)
{
    XmlIoContext context;
    context.compressCurves = 0;
    context.writeRendered = 1;
    context.writePictures = 0;
    context.writePreviewIcons = 0;
    context.writeTemplateCurves = 1;
    PreparedNodeBlocks prepared(&context);
    QSet<const GraphicsData *> visited;
    QVector<vxGraphics> strokes;
    // The strokes of every object are deflated in the order they are written, while the trees
    // are made and printed: deflating them all first left the cores of the printing idle for a
    // third of the copy. Each object written from a folded copy has its strokes deflated once
    // that copy is made.
    if (fold.isIdentity()) {
        for (const vxGraphics &object : objects)
            collectRenderedStrokes(object, visited, strokes);
        prepared.deflateAhead(strokes);
    }
    const QByteArray rootTag = RootTag.toUtf8();
    // A curve's element takes a few hundred bytes beside its node block.
    TreePrinter printer("<" + rootTag + ">\n",
                        prepared.preparedTextBound() + 512 * qint64(strokes.size()) + 65536);
    for (const vxGraphics &object : objects) {
        if (!object)
            continue;
        vxGraphics written = object;
        if (!fold.isIdentity()) {
            // The same change the copy would make to the object when it passed the root's
            // transform down, made to a copy: the document is not touched outside a command.
            written = cloneObject(object);
            if (!written)
                continue;
            auto *base = written.as<GraphicsBaseData>();
            base->setTransform(base->transform() * fold);
        }
        {
            // The folded copy's blocks end before the copy: none is made from a freed curve,
            // nor taken by a later copy's curve made where this one was.
            std::optional<PreparedNodeBlocks> foldedBlocks;
            if (written != object) {
                foldedBlocks.emplace(&context);
                strokes.clear();
                visited.clear();
                collectRenderedStrokes(written, visited, strokes);
                foldedBlocks->deflateAhead(strokes);
            }
            QDomDocument tree;
            {
                QDomElement element;
                writeGraphicsObject(written, element, typeNameOf(object), tree, &context);
                tree.appendChild(element);
            }
            printer.print(tree);
        }
        // The folded copy is written and nobody else holds it.
        if (written != object)
            written->dispose();
    }
    const bool printed = printer.printedAny();
    QByteArray text = printer.finish();
    if (!printed) {
        QDomDocument document;
        document.appendChild(document.createElement(RootTag));
        return xmlDocumentBytes(document, 1);
    }
    text += "</" + rootTag + ">\n";
    // The text grew by doubling: what it does not use goes back before it is kept.
    text.squeeze();
    return text;
}

ReadResult read(const QByteArray &bytes, QVector<vxGraphics> &out)
{
    if (bytes.size() > maxBytes)
        return ReadResult::NotXml;
    XmlIoContext context;
    QString rootName;
    const int before = out.size();
    // The forms of a page are read one at a time, each from a tree of its own, while the next
    // two are parsed: a tree of the whole text takes six times the text, beside the objects read
    // from it (four times the text for a page of rendered strokes, whose nodes the text holds
    // deflated). Each form's strokes are inflated on every worker thread.
    const bool wellFormed =
        loadXmlRootChildren(bytes, rootName, std::min(2, WorkerThreads::count()),
                            [&](const QVector<QDomElement> &elements) {
                                if (rootName != RootTag)
                                    return;
                                PreparedNodeBlocks prepared(&context);
                                prepared.inflate(elements);
                                for (const QDomElement &element : elements) {
                                    const vxGraphics object = readGraphicsObject(element, &context);
                                    if (!isPastableKind(object)) {
                                        // Its children hold it by their parent links: dropping the
                                        // handle frees nothing.
                                        if (object)
                                            object->dispose();
                                        continue;
                                    }
                                    GraphicsData::setSelected(object, false);
                                    out.append(object);
                                }
                            });
    if (!wellFormed) {
        // A form that is not well formed is found when its turn comes, after the forms before
        // it were read: nothing of a text that is not XML is pasted.
        for (int i = before; i < out.size(); ++i)
            out.at(i)->dispose();
        out.resize(before);
        return ReadResult::NotXml;
    }
    return rootName == RootTag ? ReadResult::Read : ReadResult::NoRoot;
}

} // namespace ClipboardFormat
