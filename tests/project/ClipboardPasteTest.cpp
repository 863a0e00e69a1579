// Copy and paste through the application clipboard in the program's own format, and Illustrator
// artwork pasted as a template or a mask.
#include "FreeCurveTestKind.h"
#include "ProjectFixture.h"

#include "meshes/CurlMeshData.h"
#include "model/ObjectFactory.h"
#include "model/XmlDomLoad.h"
#include "model/XmlObjectIo.h"
#include "project/ClipboardFormat.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/TreeDisposer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QMimeData>
#include <QUndoStack>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ClipboardPasteTestFile {

namespace {

const QString OwnType = QStringLiteral("solvenar/tessarin");
const QString AicbType = QStringLiteral("application/x-adobe-aicb");

GraphicsBaseData *base(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

vxGraphics childAt(const vxGraphics &group, int index)
{
    return groupOf(group)->childList().value(index);
}

void offer(const QString &type, const QByteArray &bytes)
{
    auto *mime = new QMimeData;
    mime->setData(type, bytes);
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QByteArray clipboardBytes()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime ? mime->data(OwnType) : QByteArray();
}

// A handler on the fixture document: the root form at 0 and the "Nested" section at 1 of the
// model, the section holding the form "Gravure ✓".
struct ClipboardFixture : HandlerFixture
{
    ClipboardFixture()
    {
        install(fixtureDocument());
        model = canvas->model();
        nested = childAt(model, 1);
        gravure = childAt(nested, 0);
        stack = canvas->undoStack();
    }
    void select(const QList<TGraphicsBase> &objects) { canvas->selectObjects(objects, false); }
    QStringList history() const
    {
        QStringList texts;
        for (int i = 0; i < stack->count(); ++i)
            texts << stack->text(i);
        return texts;
    }

    vxGraphics model;
    vxGraphics nested;
    vxGraphics gravure;
    QUndoStack *stack = nullptr;
};

} // namespace

TEST(ClipboardCopy, WritesTheSelectionAsIndentedXmlWithoutPictures)
{
    ClipboardFixture f;
    const int passes = f.handler->renderThread().passesDone();
    f.handler->doStartRendering(false);
    f.waitForPassAfter(passes);
    f.select({f.gravure});
    f.handler->clipboardCopy();

    const QByteArray text = clipboardBytes();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.startsWith("<ClipboardData>\n <FreeMesh ")) << text.left(80).constData();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("ClipboardData"));
    EXPECT_TRUE(root.attributes().isEmpty());
    ASSERT_EQ(root.childNodes().count(), 1);
    EXPECT_EQ(root.firstChildElement().tagName(), QStringLiteral("FreeMesh"));
    EXPECT_EQ(root.firstChildElement().attribute("caption"), QStringLiteral("Gravure ✓"));
    EXPECT_EQ(document.elementsByTagName("Rendered").count(), 2);
    EXPECT_GT(document.elementsByTagName("Node").count(), 0);
    for (const char *absent : {"SourcePict", "PreviewIcon", "continuity_pict", "thickness_pict"})
        EXPECT_EQ(document.elementsByTagName(absent).count(), 0) << absent;
}

// A copy prints each object's tree as soon as it is made: the text is the one the whole tree of
// the copy printed by Qt gives, down to a caption Qt prints its own way (a surrogate pair), an
// object written twice and an empty copy.
namespace {

// The text of a copy as Qt prints the whole tree of it, each object written as `written` gives it.
template <class Written>
QByteArray wholeCopyTree(const QVector<vxGraphics> &objects, Written written)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ClipboardData"));
    document.appendChild(root);
    XmlIoContext context;
    context.compressCurves = 0;
    context.writeRendered = 1;
    context.writePictures = 0;
    context.writePreviewIcons = 0;
    context.writeTemplateCurves = 1;
    for (const vxGraphics &object : objects) {
        QDomElement element;
        writeGraphicsObject(written(object), element, typeNameOf(object), document, &context);
        root.appendChild(element);
    }
    return document.toByteArray(1);
}

} // namespace

TEST(ClipboardCopy, PrintsTheTextTheWholeTreeGives)
{
    ClipboardFixture f;
    const int passes = f.handler->renderThread().passesDone();
    f.handler->doStartRendering(false);
    f.waitForPassAfter(passes);
    const vxGraphics form = childAt(f.model, 0);
    const QVector<QVector<vxGraphics>> copies = {{form, f.gravure, f.gravure}, {f.gravure}, {}};
    for (const QString &caption :
         {QStringLiteral("Gravure <&\"\t\n]]> \u2713"), QStringLiteral("\U0001F600")}) {
        base(f.gravure)->caption = caption;
        for (const QVector<vxGraphics> &objects : copies) {
            SCOPED_TRACE(objects.size());
            const QByteArray whole = wholeCopyTree(objects, [](const vxGraphics &object) {
                return object;
            });
            if (!objects.isEmpty()) {
                ASSERT_GT(whole.count("<Rendered"), 0);
            }
            EXPECT_EQ(ClipboardFormat::write(objects), whole);
        }
    }
}

// A folded copy is written from copies of the objects that the write makes and frees one after
// another: its text is the one the whole tree of such copies printed by Qt gives.
TEST(ClipboardCopy, FoldedTextIsTheTextTheWholeTreeOfFoldedCopiesGives)
{
    ClipboardFixture f;
    const int passes = f.handler->renderThread().passesDone();
    f.handler->doStartRendering(false);
    f.waitForPassAfter(passes);
    const vxGraphics form = childAt(f.model, 0);
    const QTransform fold = QTransform::fromTranslate(250, -40).scale(1.5, 0.75);
    // Copies made and freed one after another may take each other's addresses.
    const QVector<QVector<vxGraphics>> copies = {{form, f.gravure, f.gravure, form}, {f.gravure}};
    const QRegularExpression ids(QStringLiteral(" object_id=\"\\d+\""));
    for (const QVector<vxGraphics> &objects : copies) {
        SCOPED_TRACE(objects.size());
        TreeDisposer folds;
        const QByteArray tree = wholeCopyTree(objects, [&](const vxGraphics &object) {
            const vxGraphics folded = cloneObject(object);
            base(folded)->setTransform(base(folded)->transform() * fold);
            folds.roots.append(folded);
            return folded;
        });
        const QString whole = QString::fromUtf8(tree).remove(ids);
        ASSERT_GT(whole.count(QStringLiteral("<Rendered")), 0);
        EXPECT_EQ(QString::fromUtf8(ClipboardFormat::write(objects, fold)).remove(ids), whole);
    }
}

TEST(ClipboardCopy, FoldsTheRootTransformIntoTheTextAndLeavesTheDocument)
{
    ClipboardFixture f;
    const vxGraphics form = childAt(f.model, 0);
    const QRectF before = base(form)->boundingRect();
    base(f.model)->changeTransform(QTransform::fromTranslate(1000, 0));
    f.select({form});
    const int commands = f.stack->count();
    const int live = GraphicsData::liveCount();
    f.handler->clipboardCopy();

    // The folded copy the text was written from belongs to nobody and is freed.
    EXPECT_EQ(GraphicsData::liveCount(), live);
    EXPECT_EQ(base(f.model)->transform(), QTransform::fromTranslate(1000, 0));
    EXPECT_EQ(base(form)->boundingRect(), before);
    EXPECT_EQ(f.stack->count(), commands);

    TreeDisposer read;
    ASSERT_EQ(ClipboardFormat::read(clipboardBytes(), read.roots),
              ClipboardFormat::ReadResult::Read);
    ASSERT_EQ(read.roots.size(), 1);
    EXPECT_NEAR(base(read.roots[0])->boundingRect().left(), before.left() + 1000, 1e-6);
}

TEST(ClipboardPaste, PastesACloneOnTheSourceAsOneStep)
{
    ClipboardFixture f;
    f.select({f.gravure});
    f.handler->clipboardCopy();
    f.select({});
    vxGraphics layer;
    ASSERT_TRUE(f.canvas->activeLayer(layer));
    const int children = groupOf(layer)->childCount();
    QSignalSpy itemsAdded(vEnvironment::instance(), SIGNAL(itemsAdded()));
    f.handler->clipboardPaste();

    ASSERT_EQ(groupOf(layer)->childCount(), children + 1);
    const vxGraphics clone = groupOf(layer)->childList().last();
    EXPECT_EQ(clone->classId(), 0x01004101u);
    EXPECT_EQ(clone->caption, QStringLiteral("Gravure ✓ clone"));
    EXPECT_NE(clone, f.gravure);
    EXPECT_EQ(base(clone)->boundingRect(), base(f.gravure)->boundingRect());
    EXPECT_EQ(groupOf(clone)->childCount(), 2);
    EXPECT_EQ(f.history(), QStringList{"paste item"});
    EXPECT_EQ(itemsAdded.count(), 1);
    EXPECT_TRUE(GraphicsData::isSelected(clone));

    f.canvas->undo();
    EXPECT_EQ(groupOf(layer)->childCount(), children);
}

TEST(ClipboardPaste, SeveralObjectsAreOneStepAndKeepTheirOrder)
{
    ClipboardFixture f;
    const vxGraphics form = childAt(f.model, 0);
    f.select({form, f.gravure});
    f.handler->clipboardCopy();
    f.select({});
    vxGraphics layer;
    ASSERT_TRUE(f.canvas->activeLayer(layer));
    const int children = groupOf(layer)->childCount();
    f.handler->clipboardPaste();

    ASSERT_EQ(groupOf(layer)->childCount(), children + 2);
    EXPECT_EQ(childAt(layer, children)->caption, QStringLiteral("form clone"));
    EXPECT_EQ(childAt(layer, children + 1)->caption, QStringLiteral("Gravure ✓ clone"));
    ASSERT_EQ(f.stack->count(), 1);
    EXPECT_EQ(f.stack->text(0), QStringLiteral("paste item"));
    f.canvas->undo();
    EXPECT_EQ(groupOf(layer)->childCount(), children);
    f.canvas->redo();
    EXPECT_EQ(groupOf(layer)->childCount(), children + 2);
}

TEST(ClipboardPaste, DuplicateLandsRightAfterItsSource)
{
    ClipboardFixture f;
    const vxGraphics extra = FreeMeshData::create(QRectF(0, 0, 10, 10));
    groupOf(f.nested)->append(extra);
    GraphicsBaseData::setParent(extra, f.nested);
    f.select({f.gravure});
    f.handler->clipboardDuplicate(1);

    ASSERT_EQ(groupOf(f.nested)->childCount(), 3);
    EXPECT_EQ(childAt(f.nested, 0), f.gravure);
    EXPECT_EQ(childAt(f.nested, 1)->caption, QStringLiteral("Gravure ✓ clone"));
    EXPECT_EQ(childAt(f.nested, 2), extra);
    EXPECT_EQ(f.history(), QStringList{"paste item"});
}

TEST(ClipboardPaste, TemplatesGoIntoTheSelectedGroupOrAfterTheSelectedTemplate)
{
    ClipboardFixture f;
    const vxGraphics first = childAt(f.gravure, 0);
    f.select({first});
    f.handler->clipboardCopy();
    const QByteArray text = clipboardBytes();

    struct Case
    {
        const char *name;
        vxGraphics selected;
        int position;
        int expectedIndex;
    };
    // The form holds two templates; each case starts from a fresh paste of the same text.
    for (const Case &c : {Case{"group, append", f.gravure, vProjectHandler::PasteAppend, 2},
                          Case{"template, in front", first, 1, 1},
                          Case{"template, in back", first, 0, 0}}) {
        offer(OwnType, text);
        f.select({c.selected});
        f.handler->clipboardPaste(c.position);
        ASSERT_EQ(groupOf(f.gravure)->childCount(), 3) << c.name;
        const vxGraphics pasted = childAt(f.gravure, c.expectedIndex);
        EXPECT_EQ(pasted->classId(), first->classId()) << c.name;
        EXPECT_NE(pasted, first) << c.name;
        EXPECT_EQ(pasted->caption, first->caption) << c.name;
        EXPECT_EQ(f.stack->text(f.stack->count() - 1), QStringLiteral("paste template"))
            << c.name;
        f.canvas->undo();
        ASSERT_EQ(groupOf(f.gravure)->childCount(), 2) << c.name;
    }

    // With nothing that holds templates selected the template is dropped.
    offer(OwnType, text);
    f.select({});
    const int commands = f.stack->count();
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), commands);
}

TEST(ClipboardPaste, CurvesGoIntoTheSelectedFreeCurveTemplateAllInOneStep)
{
    FreeCurveTestKind::install();
    ClipboardFixture f;
    const vxGraphics templ = FreeCurveTestKind::templateWithCurves({{{0.1, 0.1}, {0.9, 0.9}}});
    base(f.gravure)->appendChild(templ);
    const vxGraphics a = CurveData::fromPoints({{0, 0}, {1, 0}}, false, Qt::red, Qt::black);
    const vxGraphics b = CurveData::fromPoints({{0, 1}, {1, 1}, {1, 0.5}}, false, Qt::red, Qt::black);
    offer(OwnType, ClipboardFormat::write({a, b}));
    f.select({templ});
    f.handler->clipboardPaste();

    const QVector<vxGraphics> curves = FreeCurveTemplate::curves(templ);
    ASSERT_EQ(curves.size(), 3);
    EXPECT_EQ(curves[1].as<CurveData>()->nodeCount(), 2);
    EXPECT_EQ(curves[2].as<CurveData>()->nodeCount(), 3);
    EXPECT_EQ(f.history(), QStringList{"paste curve"});
    // The control kind's hooks put each pasted curve under a control.
    vxGraphics control;
    ASSERT_TRUE(f.canvas->findControl(CurveControlClassId, control));
    EXPECT_TRUE(curves.contains(curveOfControl(control)));

    f.canvas->undo();
    EXPECT_EQ(FreeCurveTemplate::curves(templ).size(), 1);

    // The same curve with a layer selected is a plain object of the layer.
    offer(OwnType, ClipboardFormat::write({a}));
    f.select({f.nested});
    vxGraphics layer;
    ASSERT_TRUE(f.canvas->activeLayer(layer));
    f.handler->clipboardPaste();
    const vxGraphics plain = groupOf(layer)->childList().last();
    EXPECT_EQ(plain->classId(), 0x01002400u);
    EXPECT_EQ(plain->caption, QStringLiteral(" clone"));
    EXPECT_EQ(FreeCurveTemplate::curves(templ).size(), 1);
}

TEST(ClipboardPaste, CopyOfTheCurveUnderAControlCopiesThatCurveAlone)
{
    FreeCurveTestKind::install();
    ClipboardFixture f;
    const vxGraphics templ = FreeCurveTestKind::templateWithCurves({{{0.1, 0.1}, {0.9, 0.9}}});
    base(f.gravure)->appendChild(templ);
    const vxGraphics curve = FreeCurveTemplate::curves(templ).first();
    auto *control = new TestCurveControl;
    control->curve = curve;
    f.canvas->addControl(vxGraphics(control));
    f.select({f.gravure});
    f.handler->clipboardCopy();

    QDomDocument document;
    ASSERT_TRUE(document.setContent(clipboardBytes()));
    ASSERT_EQ(document.documentElement().childNodes().count(), 1);
    EXPECT_EQ(document.documentElement().firstChildElement().tagName(), QStringLiteral("Curve"));
}

TEST(ClipboardPaste, DamagedOrForeignTextIsHandledAsItSays)
{
    ClipboardFixture f;
    vxGraphics layer;
    ASSERT_TRUE(f.canvas->activeLayer(layer));
    const int children = groupOf(layer)->childCount();
    QSignalSpy changed(vEnvironment::instance(), SIGNAL(modelChanged()));

    // Not well formed: nothing at all.
    offer(OwnType, "<ClipboardData><Curve></ClipboardData>");
    f.handler->clipboardPaste();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.stack->count(), 0);

    // Too large: refused before it is parsed.
    offer(OwnType, QByteArray(ClipboardFormat::maxBytes + 1, ' '));
    f.handler->clipboardPaste();
    EXPECT_EQ(changed.count(), 0);

    // Without the root: nothing pasted, reported as a paste.
    offer(OwnType, "<Other><Curve type=\"16786432\"/></Other>");
    f.handler->clipboardPaste();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.stack->count(), 0);

    // Unknown elements and kinds that have no place in a paste are skipped; the rest comes.
    const QByteArray curve = ClipboardFormat::write(
        {CurveData::fromPoints({{0, 0}, {5, 5}}, false, Qt::red, Qt::black)});
    QByteArray mixed = curve;
    mixed.replace("<ClipboardData>",
                  "<ClipboardData><Nonsense type=\"7\"/><Document type=\"16777219\"/>"
                  "<LrWorking type=\"16777601\"/>");
    offer(OwnType, mixed);
    f.handler->clipboardPaste();
    EXPECT_EQ(groupOf(layer)->childCount(), children + 1);
    EXPECT_EQ(groupOf(layer)->childList().last()->classId(), 0x01002400u);
    EXPECT_EQ(f.stack->count(), 1);
}

// What a paste reads and does not keep is freed: a read tree is held together by its children's
// parent links, so dropping the handle alone would keep it for the rest of the process.
TEST(ClipboardPaste, WhatIsReadAndNotPastedIsFreed)
{
    ClipboardFixture f;
    const int passes = f.handler->renderThread().passesDone();
    f.handler->doStartRendering(false);
    f.waitForPassAfter(passes);

    // A section holding a document: read whole, then refused as a kind.
    QByteArray refusedKind;
    {
        const vxGraphics section = LrSectionData::create(QStringLiteral("outer"));
        groupOf(section)->append(DocumentData::create(QSizeF(10, 10), 72));
        groupOf(section)->append(CurveData::fromPoints({{0, 0}, {5, 5}}, false, Qt::red,
                                                       Qt::black));
        refusedKind = ClipboardFormat::write({section});
        section->dispose();
    }
    int before = GraphicsData::liveCount();
    {
        QVector<vxGraphics> objects;
        ASSERT_EQ(ClipboardFormat::read(refusedKind, objects), ClipboardFormat::ReadResult::Read);
        EXPECT_TRUE(objects.isEmpty());
    }
    EXPECT_EQ(GraphicsData::liveCount(), before);

    // A rendered template with no strokes group selected to go into.
    const vxGraphics templ = childAt(f.gravure, 0);
    ASSERT_TRUE(isTemplate(templ));
    const QByteArray text = ClipboardFormat::write({templ});
    f.select({});
    offer(OwnType, text);
    before = GraphicsData::liveCount();
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), 0);
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

namespace {

// What a paste kept, written back as a copy writes it, without the serials each read gives.
QByteArray rewritten(const QVector<vxGraphics> &objects)
{
    return QString::fromUtf8(ClipboardFormat::write(objects))
        .remove(QRegularExpression(QStringLiteral(" (object|href)_id=\"\\d+\"")))
        .toUtf8();
}

// The objects a reading of the whole text as one tree gives, kept as a paste keeps them.
ClipboardFormat::ReadResult readAsOneTree(const QByteArray &text, QVector<vxGraphics> &kept)
{
    QDomDocument document;
    if (!loadXmlDocument(text, document, false))
        return ClipboardFormat::ReadResult::NotXml;
    XmlIoContext context;
    const QDomElement root = document.firstChildElement(QStringLiteral("ClipboardData"));
    if (root.isNull())
        return ClipboardFormat::ReadResult::NoRoot;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const vxGraphics object = readGraphicsObject(e, &context);
        if (ClipboardFormat::isPastableKind(object))
            kept.append(object);
        else if (object)
            object->dispose();
    }
    return ClipboardFormat::ReadResult::Read;
}

} // namespace

// The forms of a copied page and every text the fuzzer starts from read one tree at a time, with
// their strokes inflated ahead, as the whole text read as one tree reads, and leave nothing alive.
TEST(ClipboardPaste, ReadingOneFormAtATimeGivesWhatTheWholeTreeGives)
{
    QVector<QPair<QString, QByteArray>> texts;
    {
        ClipboardFixture f;
        const int passes = f.handler->renderThread().passesDone();
        f.handler->doStartRendering(false);
        f.waitForPassAfter(passes);
        base(f.gravure)->caption = QStringLiteral("Gravure \u2713 \U0001F600");
        texts.append({"the fixture's forms", ClipboardFormat::write(
                                                 {childAt(f.model, 0), f.gravure, f.gravure})});
    }
    const QDir seeds(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/clipboard"));
    for (const QString &name : seeds.entryList(QDir::Files, QDir::Name)) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        texts.append({name, file.readAll()});
    }
    ASSERT_GT(texts.size(), 3);
    int read = 0;
    for (const auto &text : qAsConst(texts)) {
        SCOPED_TRACE(text.first.toStdString());
        const int live = GraphicsData::liveCount();
        {
            TreeDisposer whole;
            TreeDisposer pieces;
            EXPECT_EQ(ClipboardFormat::read(text.second, pieces.roots),
                      readAsOneTree(text.second, whole.roots));
            EXPECT_EQ(pieces.roots.size(), whole.roots.size());
            EXPECT_EQ(rewritten(pieces.roots), rewritten(whole.roots));
            read += pieces.roots.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(GraphicsData::liveCount(), live);
    }
    // Most of the texts paste something: the comparison is not of two empty readings.
    EXPECT_GE(read, texts.size() / 2);
}

// The forms of a text are read as they are parsed, so a fault found in a later form comes after
// the forms before it were read: whatever the fault and wherever it lies, nothing is pasted and
// what was read is freed.
TEST(ClipboardPaste, ATextNotWellFormedAnywherePastesNothing)
{
    QByteArray good;
    {
        ClipboardFixture f;
        const int passes = f.handler->renderThread().passesDone();
        f.handler->doStartRendering(false);
        f.waitForPassAfter(passes);
        good = ClipboardFormat::write({childAt(f.model, 0), f.gravure, f.gravure, f.gravure});
    }
    // The first two forms are written out, the others refer to the second: a fault in a
    // referring form is found after the forms before it were read.
    QVector<int> formEnds;
    for (int at = good.indexOf("\n </"); at >= 0; at = good.indexOf("\n </", at + 1))
        formEnds.append(at + 1);
    ASSERT_EQ(formEnds.size(), 2);
    const int lastForm = good.lastIndexOf("<FreeMesh ");
    ASSERT_GT(lastForm, formEnds.last());
    const int insideLast = good.indexOf("type=\"", lastForm) + int(qstrlen("type=\""));
    const int afterFirst = good.indexOf('>', formEnds.first()) + 1;
    const int rootEnd = good.lastIndexOf("</ClipboardData>");
    const struct
    {
        const char *name;
        int at;
        int removed;
        QByteArray inserted;
    } cases[] = {
        {"root's tag", int(qstrlen("<ClipboardData")), 0, " k"},
        {"inside the first form", formEnds.first(), 0, "&undeclared;"},
        {"between forms", afterFirst, 0, "<"},
        {"inside the second form", formEnds.last(), 0, "\x01"},
        {"inside the last form", insideLast, 0, "&undeclared;"},
        {"stray byte in the last form", insideLast, 0, "\x01"},
        {"wrong encoding in the last form", insideLast, 0, "\xC3"},
        {"after the last form", rootEnd, 0, "x<"},
        {"root unclosed", rootEnd, int(qstrlen("</ClipboardData>")), ""},
        {"after the root", good.size(), 0, "\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = good;
        text.replace(c.at, c.removed, c.inserted);
        const int live = GraphicsData::liveCount();
        {
            TreeDisposer whole;
            TreeDisposer pieces;
            ASSERT_EQ(readAsOneTree(text, whole.roots), ClipboardFormat::ReadResult::NotXml);
            EXPECT_EQ(ClipboardFormat::read(text, pieces.roots),
                      ClipboardFormat::ReadResult::NotXml);
            EXPECT_TRUE(pieces.roots.isEmpty());
        }
        EXPECT_EQ(GraphicsData::liveCount(), live);
    }
    TreeDisposer whole;
    TreeDisposer pieces;
    EXPECT_EQ(readAsOneTree(good, whole.roots), ClipboardFormat::ReadResult::Read);
    EXPECT_EQ(ClipboardFormat::read(good, pieces.roots), ClipboardFormat::ReadResult::Read);
    EXPECT_EQ(pieces.roots.size(), whole.roots.size());
    EXPECT_GE(pieces.roots.size(), 2);
}

TEST(ClipboardPaste, AKindHoldingAForeignKindIsRefused)
{
    const vxGraphics section = LrSectionData::create(QStringLiteral("outer"));
    const vxGraphics document = DocumentData::create(QSizeF(10, 10), 72);
    const vxGraphics inner = LrSectionData::create(QStringLiteral("inner"));
    TreeDisposer disposer{{section, document, inner}};
    groupOf(section)->append(document);
    EXPECT_FALSE(ClipboardFormat::isPastableKind(section));
    EXPECT_TRUE(ClipboardFormat::isPastableKind(inner));
    EXPECT_FALSE(ClipboardFormat::isPastableKind(document));
    groupOf(section)->clear();
}

TEST(ClipboardPaste, CanPasteAnswersForEitherFormat)
{
    offer(QStringLiteral("text/plain"), "x");
    EXPECT_FALSE(vProjectHandler::canPaste());
    offer(OwnType, "<ClipboardData/>");
    EXPECT_TRUE(vProjectHandler::canPaste());
    offer(AicbType, "%!PS-Adobe-3.0");
    EXPECT_TRUE(vProjectHandler::canPaste());
}

// Illustrator artwork -----------------------------------------------------------------------------

namespace {

// A 100 x 50 box whose rectangle is filled.
const QByteArray Rectangle = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n"
                             "0 0 m\n100 0 l\n100 50 l\n0 50 l\nf\n%%Trailer\n";

struct AicbFixture : ClipboardFixture
{
    AicbFixture()
    {
        FreeCurveTestKind::install();
        // The first pastes choose; a test sets the answer.
        vProjectAskers askers;
        askers.warn = [this](const QString &text) { log.warnings.append(text); };
        askers.askPasteAICB = [this](QWidget *) {
            ++questions;
            return answer;
        };
        handler->setAskers(askers);
        offer(AicbType, Rectangle);
        canvas->activeLayer(layer);
    }
    int answer = 1;
    int questions = 0;
    vxGraphics layer;
};

} // namespace

TEST(PasteAICB, AsTemplateWithoutAFormMakesACentredFormOfTheArtwork)
{
    AicbFixture f;
    f.select({});
    const QRectF page = base(f.canvas->document())->boundingRect();
    const int children = groupOf(f.layer)->childCount();
    f.handler->clipboardPaste();

    EXPECT_EQ(f.questions, 1);
    ASSERT_EQ(groupOf(f.layer)->childCount(), children + 1);
    const vxGraphics form = groupOf(f.layer)->childList().last();
    ASSERT_EQ(form->classId(), 0x01004101u);
    const QRectF bounds = base(form)->boundingRect();
    EXPECT_NEAR(bounds.width(), 100, 1e-6);
    EXPECT_NEAR(bounds.height(), 50, 1e-6);
    EXPECT_NEAR(bounds.center().x(), page.center().x(), 1e-6);
    EXPECT_NEAR(bounds.center().y(), page.center().y(), 1e-6);
    ASSERT_EQ(groupOf(form)->childCount(), 1);
    const vxGraphics templ = childAt(form, 0);
    EXPECT_EQ(templ->caption, QStringLiteral("Import"));
    const QVector<vxGraphics> curves = FreeCurveTemplate::curves(templ);
    ASSERT_EQ(curves.size(), 1);
    const CurveData *curve = curves[0].as<CurveData>();
    EXPECT_TRUE(curve->closed);
    ASSERT_EQ(curve->nodeCount(), 4);
    for (const CurveNode &node : curve->nodes) {
        // Every corner of the unit square, on its edge.
        EXPECT_TRUE(std::abs(node.x) < 1e-6 || std::abs(node.x - 1) < 1e-6) << node.x;
        EXPECT_TRUE(std::abs(node.y) < 1e-6 || std::abs(node.y - 1) < 1e-6) << node.y;
    }
    EXPECT_EQ(f.history(), QStringList{"paste"});
}

TEST(PasteAICB, ArtworkArrivesUpright)
{
    AicbFixture f;
    // A triangle whose apex is at the top of the Illustrator box (y up): on the canvas (y down)
    // the apex is the node with the least y.
    offer(AicbType, "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n"
                    "0 0 m\n100 0 l\n50 50 l\nf\n%%Trailer\n");
    const vxGraphics form = FreeMeshData::create(QRectF(0, 0, 100, 50));
    groupOf(f.layer)->append(form);
    GraphicsBaseData::setParent(form, f.layer);
    f.select({form});
    f.answer = 2;
    f.handler->clipboardPaste();

    const StrokesGroupData *group = StrokesGroupData::fromHandle(form);
    ASSERT_FALSE(group->curves().isEmpty());
    const vxGraphics triangle = group->curves().last();
    double apexY = 1e9, apexX = 0;
    for (const CurveNode &node : triangle.as<CurveData>()->nodes) {
        if (node.y < apexY) {
            apexY = node.y;
            apexX = node.x;
        }
    }
    EXPECT_NEAR(apexX, 50, 1e-6);
    EXPECT_NEAR(apexY, 0, 1e-6);
    EXPECT_EQ(f.history(), QStringList{"paste mask"});
}

TEST(PasteAICB, AsTemplateIntoTheSelectedForm)
{
    AicbFixture f;
    f.select({f.gravure});
    f.handler->clipboardPaste();
    ASSERT_EQ(groupOf(f.gravure)->childCount(), 3);
    const vxGraphics templ = childAt(f.gravure, 2);
    EXPECT_EQ(templ->caption, QStringLiteral("Import"));
    // The artwork, centred on the form and mapped into its unit square, fills the middle.
    const QRectF unit = base(FreeCurveTemplate::curves(templ).first())->boundingRect();
    EXPECT_NEAR(unit.center().x(), 0.5, 1e-6);
    EXPECT_NEAR(unit.center().y(), 0.5, 1e-6);
    EXPECT_EQ(f.history(), QStringList{"paste"});
}

TEST(PasteAICB, TheProgramsOwnKindIsMarkedImported)
{
    AicbFixture f;
    registerFreeCurveKind();
    f.select({});
    f.handler->clipboardPaste();
    const vxGraphics form = groupOf(f.layer)->childList().last();
    ASSERT_EQ(groupOf(form)->childCount(), 1);
    const auto *templ = dynamic_cast<const FreeStrokesTemplateData *>(childAt(form, 0).data());
    ASSERT_NE(templ, nullptr);
    EXPECT_TRUE(templ->is_imported);
}

// A form without a unit square, selected or made from artwork of no height, takes no template:
// the curves would be page coordinates read as unit ones.
TEST(PasteAICB, AFormWithoutAUnitSquareTakesNothing)
{
    AicbFixture f;
    const vxGraphics flat = FreeMeshData::create(QRectF(10, 10, 0, 50));
    groupOf(f.layer)->append(flat);
    GraphicsBaseData::setParent(flat, f.layer);
    f.select({flat});
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), 0);
    EXPECT_EQ(groupOf(flat)->childCount(), 0);
    ASSERT_EQ(f.log.warnings.size(), 1);
    EXPECT_TRUE(f.log.warnings.first().contains("no width or no height"));

    // A horizontal line: its box, and so the new form, has no height.
    offer(AicbType, "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 0\n%%EndProlog\n"
                    "0 0 m\n100 0 l\nS\n%%Trailer\n");
    const int children = groupOf(f.layer)->childCount();
    const int live = GraphicsData::liveCount();
    f.select({});
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), 0);
    EXPECT_EQ(groupOf(f.layer)->childCount(), children);
    EXPECT_EQ(f.log.warnings.size(), 2);
    // The form made for the artwork and refused goes with the refusal.
    EXPECT_EQ(GraphicsData::liveCount(), live);
}

TEST(PasteAICB, AsMaskWithoutAFormCarriesCopiesOfTheDefaultStrokes)
{
    AicbFixture f;
    const vxGraphics strokes = StrokesGroupData::create();
    const TreeDisposer disposer{{strokes}};
    for (int i = 0; i < 2; ++i)
        base(strokes)->appendChild(LinearStrokesTemplateData::create());
    vEnvironment::instance()->setDefaultStrokes(strokes);
    f.answer = 2;
    f.select({});
    f.handler->clipboardPaste();

    const vxGraphics form = groupOf(f.layer)->childList().last();
    ASSERT_EQ(form->classId(), 0x01004101u);
    const QRectF bounds = base(form)->boundingRect();
    EXPECT_NEAR(bounds.width(), 120, 1e-6);
    EXPECT_NEAR(bounds.height(), 70, 1e-6);
    ASSERT_EQ(groupOf(form)->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(childAt(form, i), childAt(strokes, i));
        EXPECT_EQ(base(childAt(strokes, i))->parent(), strokes);
        EXPECT_EQ(base(childAt(form, i))->parent(), form);
    }
    EXPECT_EQ(StrokesGroupData::fromHandle(form)->curves().size(), 1);
    EXPECT_EQ(f.history(), QStringList{"paste mask"});
    vEnvironment::instance()->setDefaultStrokes(vxGraphics());
}

TEST(PasteAICB, CurlMeshCountsAsNoFormCancelAndEmptyArtworkChangeNothing)
{
    AicbFixture f;
    const vxGraphics curl = CurlMeshData::create();
    groupOf(f.layer)->append(curl);
    GraphicsBaseData::setParent(curl, f.layer);
    const int children = groupOf(f.layer)->childCount();

    f.answer = 0;
    f.select({curl});
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), 0);
    EXPECT_EQ(groupOf(curl)->childCount(), 0);

    f.answer = 1;
    f.handler->clipboardPaste();
    EXPECT_EQ(groupOf(curl)->childCount(), 0);
    EXPECT_EQ(groupOf(f.layer)->childCount(), children + 1);

    offer(AicbType, "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n%%Trailer\n");
    const int commands = f.stack->count();
    f.handler->clipboardPaste();
    EXPECT_EQ(f.stack->count(), commands);
    ASSERT_EQ(f.log.warnings.size(), 1);
    EXPECT_TRUE(f.log.warnings.first().contains("no paths"));
}

} // namespace ClipboardPasteTestFile
