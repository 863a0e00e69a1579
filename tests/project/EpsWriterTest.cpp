/*
 * Drives the EPS and Illustrator writer over small hand-built trees and checks the text it
 * produces. Probe groups print their name and the level they were asked for, so layer order and
 * fusion can be read straight from the output. Curve geometry is checked by feeding the text back
 * through the AICB reader and comparing node positions. Apart from the last test, which writes
 * real files in a temporary folder, everything goes through an in-memory buffer. The expected line
 * counts rest on a header of 24 lines and a trailer of 10 in the Illustrator format.
 */
#include "project/AicbReader.h"
#include "project/vExportEPS.h"

#include "curves/CurveData.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "tests/support/TreeDisposer.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// A strokes group whose output names itself and the level it was asked for, so that the walk's
// order can be read from the text. Its children stand for its templates.
class ProbeGroup : public GraphicsGroupData
{
public:
    quint32 classId() const override { return ClassIds::StrokesGroupFamily | 0x7Au; }
    void writeEps(QTextStream &stream, ExportContext &context) override
    {
        // The level reads -1 when the walk is not fusing, and 0, 1, 2 and so on when a fusing
        // section asks for one template level at a time.
        stream << "probe " << caption << " level " << context.level << '\n';
    }
    static vxGraphics create(const QString &caption, int templates)
    {
        vxGraphics g(new ProbeGroup);
        g->caption = caption;
        // The number of children matters only under fusion, where it decides how many levels the
        // group calls for.
        for (int i = 0; i < templates; ++i)
            g.as<GraphicsGroupData>()->appendChild(GraphicsGroupData::create());
        return g;
    }
};

void add(const vxGraphics &parent, const vxGraphics &child)
{
    parent.as<GraphicsGroupData>()->appendChild(child);
}

// The page goes both to the context and to the writer, so the two agree. The buffer is opened
// without text mode, so line ends arrive exactly as the writer emitted them and a stray carriage
// return would show up in the checks.
QString writeText(const vxGraphics &root, int format, const QRectF &page = QRectF(0, 0, 200, 100))
{
    ExportContext context(format, false, 300, page);
    vExportEPS writer(root, page, context, 1.0, false);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    EXPECT_TRUE(writer.write(stream));
    // The bytes are read while the stream is still alive, so the result is complete only because
    // the writer flushes before it returns. A failed write is recorded by the expectation above
    // but still yields whatever text was produced.
    return QString::fromLatin1(bytes);
}

// Keeps the lines that start with the prefix, in the order they were written, so a comparison
// checks sequence as well as content.
QStringList bodyLines(const QString &text, const QString &prefix)
{
    QStringList out;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

const QStringList IllustratorTrailer = {"%%PageTrailer",
                                        "gsave annotatepage grestore showpage",
                                        "%%Trailer",
                                        "Adobe_Illustrator_AI3 /terminate get exec",
                                        "Adobe_pattern_AI3 /terminate get exec",
                                        "Adobe_customcolor /terminate get exec",
                                        "Adobe_cshow /terminate get exec",
                                        "Adobe_cmykcolor /terminate get exec",
                                        "Adobe_packedarray /terminate get exec",
                                        "%%EOF"};

} // namespace

TEST(EpsWriter, IllustratorTextHasTheFixedHeaderLayersAndTrailerWithLineFeedsOnly)
{
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    add(model, ProbeGroup::create("a", 1));
    const QString text = writeText(model, ExportContext::AI, QRectF(0, 0, 595.2, 841.92));
    EXPECT_FALSE(text.contains('\r'));
    QStringList lines = text.split('\n');
    // The text ends in a line feed, so the split leaves one empty piece at the end. It is checked
    // and dropped so that the count below covers real lines only.
    ASSERT_EQ(lines.last(), QString());
    lines.removeLast();
    // 24 header lines, 3 lines that frame the layer, 1 line from the probe and 10 trailer lines
    // make 38. The assertion also guards the fixed indexes used below.
    ASSERT_EQ(lines.size(), 24 + 3 + 1 + 10);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
    EXPECT_EQ(lines[1], "%%Creator: Tessarin");
    // The date changes with each run, so only the key and the trailing space are compared.
    EXPECT_TRUE(lines[2].startsWith("%%CreationDate: ") && lines[2].endsWith(' '));
    EXPECT_EQ(lines[3], "%%BoundingBox: 0 0 595.2 841.92");
    EXPECT_EQ(lines[4], "%AI5_ArtSize: 595.2 841.92");
    EXPECT_EQ(lines[5], "%%PageOrigin:0 0");
    EXPECT_EQ(lines[12], "%%+ procset Adobe_Illustrator_AI3 1.0 1");
    EXPECT_EQ(lines[20], "Adobe_packedarray /initialize get exec");
    EXPECT_EQ(lines[23], "%%EndSetup");
    // Indexes 24 to 27 follow the header directly: the layer's opening, its attribute line, the
    // probe's own output and the layer's end.
    EXPECT_EQ(lines.mid(24, 4), QStringList({"%AI5_BeginLayer", "1 1 1 1 0 0 1 1 255 79 79 0 50 Lb",
                                             "probe a level -1", "%AI5_EndLayer--"}));
    EXPECT_EQ(lines.mid(28), IllustratorTrailer);
}

TEST(EpsWriter, EpsHeaderIsEncapsulatedWithAnIntegerAndAnExactBox)
{
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    add(model, ProbeGroup::create("a", 1));
    const QString text = writeText(model, ExportContext::EPS, QRectF(0, 0, 595.2, 841.92));
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
    // The integer box is rounded up so that it still encloses the art: 595.2 becomes 596, where
    // rounding to nearest would give 595 and cut the edge. The exact size is kept in the line
    // after it.
    EXPECT_EQ(lines[1], "%%BoundingBox: 0 0 596 842");
    EXPECT_EQ(lines[2], "%%HiResBoundingBox: 0 0 595.2 841.92");
    EXPECT_FALSE(text.contains("setpagedevice"));
    EXPECT_FALSE(text.contains("%AI5_BeginLayer"));
    // The groups are still walked in EPS output; just the layer lines around them are absent.
    EXPECT_TRUE(text.contains("\nprobe a level -1\n"));
    EXPECT_TRUE(text.endsWith("%%EOF\n"));
    EXPECT_FALSE(text.contains('\r'));
}

TEST(EpsWriter, NumbersOfTheBoxFollowTheShortestOfSixDigits)
{
    const QString text =
        writeText(LrSectionData::create(), ExportContext::AI, QRectF(0, 0, 595.2756, 841.8898));
    // Six significant digits turn 595.2756 into 595.276, and 841.8898 into 841.890, whose trailing
    // zero is dropped.
    EXPECT_TRUE(text.contains("\n%%BoundingBox: 0 0 595.276 841.89\n"));
}

TEST(EpsWriter, APageOffTheOriginKeepsThePathsInsideTheBox)
{
    // Page corner (10, 20), size 100 x 50: the corner stays, y turns upwards within the box.
    const QTransform t = vExportEPS::pageTransform(QRectF(10, 20, 100, 50), 1.0);
    // The flip here is y' = 20 + 70 - y, so 20 maps to 70 and 70 to 20 while x stays as it is.
    EXPECT_EQ(t.map(QPointF(10, 20)), QPointF(10, 70));
    EXPECT_EQ(t.map(QPointF(110, 70)), QPointF(110, 20));
    const QTransform origin = vExportEPS::pageTransform(QRectF(0, 0, 100, 50), 2.0);
    // The second argument scales both axes before the flip: (3, 4) becomes (6, 8), and the page
    // height becomes 100, which gives y = 92.
    EXPECT_EQ(origin.map(QPointF(3, 4)), QPointF(6, 100 - 8));

    const QString text =
        writeText(LrSectionData::create(), ExportContext::AI, QRectF(10, 20, 100, 50));
    // The box holds corners, so its far corner is 10 + 100 and 20 + 50, whereas the art size holds
    // the plain width and height.
    EXPECT_TRUE(text.contains("\n%%BoundingBox: 10 20 110 70\n%AI5_ArtSize: 100 50\n"));
}

TEST(EpsWriter, AHiddenOnlyModelGivesHeaderAndTrailerOnly)
{
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    const vxGraphics layer = LrSectionData::create();
    add(layer, ProbeGroup::create("a", 2));
    add(model, layer);
    // Only the layer is hidden. The probe inside it stays visible, so its absence from the text
    // shows that a hidden section drops its whole subtree.
    layer->visible = false;
    const QString text = writeText(model, ExportContext::AI);
    EXPECT_TRUE(bodyLines(text, "%AI5_BeginLayer").isEmpty());
    EXPECT_TRUE(bodyLines(text, "probe").isEmpty());
    // Header and trailer lines plus the empty piece after the last line feed.
    EXPECT_EQ(text.split('\n').size(), 24 + 10 + 1);
}

TEST(EpsWriter, AFusingSectionWritesLevelByLevelEachAsALayer)
{
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    const vxGraphics section = LrSectionData::create();
    LrSectionData::setFusionOfTemplates(section, true);
    add(section, ProbeGroup::create("three", 3));
    add(section, ProbeGroup::create("one", 1));
    add(model, section);
    const QString text = writeText(model, ExportContext::AI);
    // The largest template count, 3, sets the number of levels, and both groups get a layer at
    // each one: 3 x 2 = 6.
    EXPECT_EQ(bodyLines(text, "%AI5_BeginLayer").size(), 6);
    // Levels form the outer loop and groups the inner one. The group with a single template is
    // still asked for levels 1 and 2, so a group must cope with a level beyond its templates.
    EXPECT_EQ(bodyLines(text, "probe"),
              QStringList({"probe three level 0", "probe one level 0", "probe three level 1",
                           "probe one level 1", "probe three level 2", "probe one level 2"}));
}

TEST(EpsWriter, ANonFusingSectionInsideAFusingOneIsWrittenWholeAtEveryLevel)
{
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    const vxGraphics outer = LrSectionData::create();
    LrSectionData::setFusionOfTemplates(outer, true);
    const vxGraphics inner = LrSectionData::create();
    add(inner, ProbeGroup::create("inner", 1));
    add(outer, ProbeGroup::create("two", 2));
    add(outer, inner);
    add(model, outer);
    // The group with two templates gives the outer section two levels. The inner section does not
    // fuse, so its probe sees -1 both times and appears once per outer level.
    EXPECT_EQ(bodyLines(writeText(model, ExportContext::EPS), "probe"),
              QStringList({"probe two level 0", "probe inner level -1", "probe two level 1",
                           "probe inner level -1"}));
}

TEST(EpsWriter, ACurveIsWrittenInAPlainGroupButNotDirectlyInASection)
{
    // Each call builds a separate curve, so hiding the grouped one leaves the one placed directly
    // in the section visible.
    const auto curve = [] {
        return CurveData::fromPoints({{0, 0}, {10, 0}, {10, 10}}, false, Qt::black,
                                     QColor(0, 0, 0, 0));
    };
    const vxGraphics model = LrSectionData::create();
    const TreeDisposer disposer{{model}};
    add(model, curve());
    const vxGraphics group = GraphicsGroupData::create();
    const vxGraphics hidden = curve();
    hidden->visible = false; // a plain group writes its children without a visibility test
    add(group, hidden);
    add(model, group);
    const QString text = writeText(model, ExportContext::AI, QRectF(0, 0, 100, 100));
    // The single layer belongs to the plain group; the curve placed directly in the model gets
    // none, although it is visible.
    EXPECT_EQ(bodyLines(text, "%AI5_BeginLayer").size(), 1);
    // Only the grouped curve: the path with the curve's three nodes.
    QList<vxGraphics> paths;
    QRectF box;
    ASSERT_TRUE(readAICBPaths(text.toLatin1(), paths, box));
    ASSERT_EQ(paths.size(), 1);
    QVector<QPointF> points;
    for (const CurveNode &n : paths.first().as<CurveData>()->nodes)
        points << n.point();
    EXPECT_EQ(points.size(), 3);
}

namespace {

// Where each node of a written curve lands, read back from the text.
QVector<QPointF> writtenNodes(const QString &text)
{
    QList<vxGraphics> paths;
    QRectF box;
    EXPECT_TRUE(readAICBPaths(text.toLatin1(), paths, box));
    QVector<QPointF> points;
    for (const vxGraphics &path : qAsConst(paths)) {
        for (const CurveNode &n : path.as<CurveData>()->nodes)
            points << n.point();
    }
    return points;
}

} // namespace

TEST(EpsWriter, AGroupedCurveLandsWhereItIsPaintedWithYUp)
{
    // Page 200 x 100 from (10, 20): a document point (px, py) is written at (px, 140 - py).
    const QRectF page(10, 20, 200, 100);
    struct Case
    {
        const char *name;
        bool inSection;
        QTransform curveMove;
        QTransform groupMove;
        // Given in document coordinates with y downwards, so its y is negated when compared with
        // the written points.
        QPointF shift; // where the moves take the curve
    };
    const Case cases[] = {
        {"plain group in the model", false, {}, {}, {0, 0}},
        {"plain group in a section", true, {}, {}, {0, 0}},
        {"curve moved in its group", false, QTransform::fromTranslate(5, 7), {}, {5, 7}},
        {"group moved in a section", true, {}, QTransform::fromTranslate(-3, 4), {-3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const vxGraphics curve = CurveData::fromPoints({{20, 30}, {60, 30}, {60, 90}}, false,
                                                       Qt::black, QColor(0, 0, 0, 0));
        curve.as<GraphicsBaseData>()->changeTransform(c.curveMove);
        const vxGraphics group = GraphicsGroupData::create();
        group.as<GraphicsBaseData>()->changeTransform(c.groupMove);
        add(group, curve);
        const vxGraphics model = LrSectionData::create();
        const TreeDisposer disposer{{model}};
        if (c.inSection) {
            const vxGraphics section = LrSectionData::create();
            add(section, group);
            add(model, section);
        } else {
            add(model, group);
        }
        for (const int format : {int(ExportContext::AI), int(ExportContext::EPS)}) {
            const QVector<QPointF> points = writtenNodes(writeText(model, format, page));
            const QPointF d = c.shift;
            // Without a move, y = 30 is written at 140 - 30 = 110 and y = 90 at 50. With the group
            // moved by (-3, 4), the first node lands at (17, 106).
            EXPECT_EQ(points, QVector<QPointF>({QPointF(20, 110) + QPointF(d.x(), -d.y()),
                                                QPointF(60, 110) + QPointF(d.x(), -d.y()),
                                                QPointF(60, 50) + QPointF(d.x(), -d.y())}))
                << format;
        }
    }
}

TEST(EpsWriter, AFailedFileWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("art.eps");
    {
        // The inner scope closes the file, so its content is on disk before the writer is pointed
        // at the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ExportContext context(ExportContext::EPS, false, 300, QRectF(0, 0, 100, 100));
    // A page of NaN size has no box to declare.
    vExportEPS broken(LrSectionData::create(), QRectF(0, 0, qQNaN(), 100), context, 1.0, false);
    EXPECT_FALSE(broken.writeFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes survive only if the writer leaves the target untouched until the whole output
    // has succeeded.
    EXPECT_EQ(file.readAll(), QByteArray("old"));

    vExportEPS writer(LrSectionData::create(), QRectF(0, 0, 100, 100), context, 1.0, false);
    // The folder does not exist, so the write must report failure instead of creating it.
    EXPECT_FALSE(writer.writeFile(dir.filePath("missing/art.eps")));
    // A valid page replaces the existing file, which shows that the earlier refusal came from the
    // page and not from the path.
    EXPECT_TRUE(writer.writeFile(path));
}
