/*
 * Checks that curves survive being stored and loaded, in XML and in an older binary stream. The
 * XML tests pass a curve through writeXml into a QDomDocument and through readXml into a fresh
 * CurveData, with an XmlIoContext choosing plain, deflated or packed nodes. The PreparedNodeBlocks
 * tests run the same writing or reading twice, with and without blocks prepared on the context,
 * and require equal results. The stream test builds its bytes by hand with StreamWriter and reads
 * them through ObjStreamReader, whose legacy creators must be registered first and are cleared at
 * the end.
 */
#include "curves/CurveData.h"
#include "curves/NodeXYData.h"
#include "curves/PreparedNodeBlocks.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>

// Coordinates are compared exactly, with no tolerance, so expected values have to be ones that the
// format under test carries without rounding. The stream tests keep to small whole coordinates for
// this reason, since those pass through a 32-bit float unchanged.
static bool operator==(const CurveNode &a, const CurveNode &b)
{
    return a.x == b.x && a.y == b.y && a.state == b.state;
}

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace CurveFileFormatsTestFile {

namespace {

constexpr int A = NodeKind::Anchor;
constexpr int C = NodeKind::BezierControl;

CurveData *curveOf(const vxGraphics &h)
{
    return h.as<CurveData>();
}

// The caller supplies the document because the returned element is a handle into it. Only modes 0
// and 1 can be chosen here; tests of packed nodes, mode 2, set compressCurves on a context
// themselves.
QDomElement write(const vxGraphics &curve, bool compressed, QDomDocument &document)
{
    XmlIoContext context;
    context.compressCurves = compressed ? 1 : 0;
    QDomElement element = document.createElement(QStringLiteral("Curve"));
    curve->writeXml(element, document, &context);
    document.appendChild(element);
    return element;
}

// Reads into a new curve with a new context, so nothing carries over from the writing side. A
// failed read gives a null handle instead of a half-filled curve, and callers have to test the
// handle before using it.
vxGraphics readBack(const QDomElement &element, bool *ok = nullptr)
{
    vxGraphics curve(new CurveData);
    XmlIoContext context;
    const bool read = curve->readXml(element, &context);
    if (ok)
        *ok = read;
    return read ? curve : vxGraphics();
}

TEST(CurveFileFormats, PlainAndCompressedRoundTrips)
{
    // Holds what is expected back for the first node, whose input is x = 1.23456 and state 0x1FF.
    // Plain text rounds x to 1.2346 and keeps 0x1FF & 0xFF = 0xFF.
    struct Case
    {
        bool compressed;
        double x;
        qint32 state;
    };
    // Plain: four decimals and the low eight bits of the state; compressed: every bit.
    const Case cases[] = {{false, 1.2346, 0xFF}, {true, 1.23456, 0x1FF}};
    for (const Case &c : cases) {
        // Two control nodes between two end nodes make one cubic piece, which is why segmentCount
        // is expected to be 1 after reading. The brush has an alpha of 128 so that a lost alpha
        // byte would show.
        const vxGraphics curve =
            CurveData::fromNodes({{1.23456, -7.5, 0x1FF}, {10, 0, C}, {20, 5, C}, {30, 0, A}},
                                 false, QColor(10, 20, 30), QColor(200, 100, 50, 128));
        // A curve left as it was made writes 0.5, as the next test shows, so 0.25 proves that the
        // value really came from the file.
        curveOf(curve)->allocation_t = 0.25;
        QDomDocument document;
        const QDomElement element = write(curve, c.compressed, document);
        EXPECT_EQ(element.attribute("compressed") == "1", c.compressed);
        const vxGraphics copy = readBack(element);
        ASSERT_TRUE(copy) << c.compressed;
        const CurveData *read = curveOf(copy);
        ASSERT_EQ(read->nodes.size(), 4) << c.compressed;
        EXPECT_EQ(read->nodes[0].x, c.x) << c.compressed;
        EXPECT_EQ(read->nodes[0].state, c.state) << c.compressed;
        EXPECT_EQ(read->nodes[2].point(), QPointF(20, 5));
        EXPECT_EQ(read->nodes[2].state, C);
        EXPECT_EQ(read->allocation_t, 0.25);
        EXPECT_FALSE(read->closed);
        EXPECT_EQ(read->pen, QColor(10, 20, 30));
        // The format stores 0xAARRGGBB, so the alpha comes back.
        EXPECT_EQ(read->brush, QColor(200, 100, 50, 128)) << c.compressed;
        EXPECT_EQ(read->segmentCount, 1);
    }
}

TEST(CurveFileFormats, AttributesAsWritten)
{
    // The third node repeats the first on a curve already marked closed, and the brush is fully
    // transparent. Both are special cases: the repeat is gone after reading, and the brush is left
    // out of the attributes yet comes back as the same transparent colour.
    const vxGraphics curve = CurveData::fromNodes({{0, 0, A}, {1, 0, A}, {0, 0, A}}, true,
                                                  Qt::black, QColor(0, 0, 0, 0));
    QDomDocument document;
    const QDomElement element = write(curve, false, document);
    EXPECT_EQ(element.attribute("closed"), "1");
    // Colours are stored as unsigned decimal text, so opaque black, 0xFF000000, is expected as
    // 4278190080 and not as a negative number.
    EXPECT_EQ(element.attribute("pen_color"), QString::number(0xFF000000u));
    EXPECT_FALSE(element.hasAttribute("brush_color"));
    EXPECT_EQ(element.attribute("allocation_t"), "0.5");
    // Plain nodes are elements that can be counted, so no count is written. The compressed and
    // packed forms need one to check the block against.
    EXPECT_FALSE(element.hasAttribute("nodes_cnt"));
    const vxGraphics copy = readBack(element);
    ASSERT_TRUE(copy);
    EXPECT_EQ(curveOf(copy)->brush, QColor(0, 0, 0, 0));
    EXPECT_EQ(curveOf(copy)->nodes.size(), 2); // the closing repeat is dropped on reading
}

TEST(CurveFileFormats, HandWrittenElements)
{
    // The nodes and pen fields matter only in rows that read successfully, because a failed read
    // leaves no curve to look at. The xml field is a bare pointer, so the strings built below have
    // to outlive the table.
    struct Case
    {
        const char *name;
        const char *xml;
        bool ok;
        int nodes;
        QColor pen;
    };
    // Each node takes 24 bytes: two fields of eight and two of four. Two nodes therefore make a
    // block of 48 bytes before deflating. qCompress also puts the expanded length in front of its
    // output, so a deflated block announces a size of its own besides nodes_cnt.
    const QByteArray twoNodes = qCompress(QByteArray::fromHex("000000000000f03f"
                                                              "0000000000000040"
                                                              "01000000"
                                                              "00000000"
                                                              "0000000000000840"
                                                              "0000000000001040"
                                                              "01000000"
                                                              "00000000"))
                                    .toBase64();
    const std::string two = twoNodes.toStdString();
    // Packed without deflating, as undo snapshots keep node lists.
    const QByteArray packedNodes = QByteArray::fromHex("000000000000f03f"
                                                       "0000000000000040"
                                                       "01000000"
                                                       "00000000"
                                                       "0000000000000840"
                                                       "0000000000001040"
                                                       "01000000"
                                                       "00000000")
                                       .toBase64();
    // Packed blocks have to match their count exactly. The same 48 bytes are offered with a count
    // of 2, which fits, a count of 3, which would need 72 bytes, and a count of 1, which would
    // need only 24; the last two must be refused.
    const std::string packedTwo = "<Curve compressed='2' nodes_cnt='2'><Nodes><![CDATA[" +
                                  packedNodes.toStdString() + "]]></Nodes></Curve>";
    const std::string packedThree = "<Curve compressed='2' nodes_cnt='3'><Nodes><![CDATA[" +
                                    packedNodes.toStdString() + "]]></Nodes></Curve>";
    const std::string packedOne = "<Curve compressed='2' nodes_cnt='1'><Nodes><![CDATA[" +
                                  packedNodes.toStdString() + "]]></Nodes></Curve>";
    const std::string compressedTwo =
        "<Curve compressed='1' nodes_cnt='2'><Nodes><![CDATA[" + two + "]]></Nodes></Curve>";
    // Five nodes would need 120 bytes while the block inflates to 48, so the read has to fail
    // instead of returning the two nodes that are there.
    const std::string compressedFive =
        "<Curve compressed='1' nodes_cnt='5'><Nodes><![CDATA[" + two + "]]></Nodes></Curve>";
    // The pen value 4294901760 is 0xFFFF0000, opaque red. In the huge count row, 2000000000 nodes
    // of 24 bytes come to 48000000000 bytes, more than 32 bits can hold, so the count has to be
    // rejected without trusting a 32-bit product or reserving that much memory.
    const Case cases[] = {
        {"no pen colour reads opaque black", "<Curve><Nodes/></Curve>", true, 0, Qt::black},
        {"comment between nodes is not a node",
         "<Curve pen_color='4294901760'><Nodes><Node x='1' y='2' state='1'/><!-- c -->"
         "<Node x='3' y='4' state='1'/></Nodes></Curve>",
         true, 2, Qt::red},
        {"compressed", compressedTwo.c_str(), true, 2, Qt::black},
        {"count larger than the data", compressedFive.c_str(), false, 0, Qt::black},
        {"huge count", "<Curve compressed='1' nodes_cnt='2000000000'><Nodes>AAAA</Nodes></Curve>",
         false, 0, Qt::black},
        {"negative count", "<Curve compressed='1' nodes_cnt='-3'><Nodes/></Curve>", false, 0,
         Qt::black},
        {"bad base64", "<Curve compressed='1' nodes_cnt='1'><Nodes>!!!!</Nodes></Curve>", false, 0,
         Qt::black},
        {"packed", packedTwo.c_str(), true, 2, Qt::black},
        {"packed block shorter than its count", packedThree.c_str(), false, 0, Qt::black},
        {"packed block longer than its count", packedOne.c_str(), false, 0, Qt::black},
        {"announced size lies",
         "<Curve compressed='1' nodes_cnt='1'><Nodes>/////3ic</Nodes></Curve>", false, 0,
         Qt::black},
    };
    for (const Case &c : cases) {
        QDomDocument document;
        // Every row must be well-formed XML, so that a refusal further down comes from the curve
        // reader and not from the XML parser.
        ASSERT_TRUE(document.setContent(QByteArray(c.xml))) << c.name;
        bool ok = false;
        const vxGraphics curve = readBack(document.documentElement(), &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        // Rows that are meant to fail end here, after their result has been checked. Going on
        // would dereference a null handle.
        if (!curve)
            continue;
        EXPECT_EQ(curveOf(curve)->nodes.size(), c.nodes) << c.name;
        EXPECT_EQ(curveOf(curve)->pen, c.pen) << c.name;
        if (c.nodes == 2) {
            EXPECT_EQ(curveOf(curve)->nodes[1].point(), QPointF(3, 4)) << c.name;
        }
    }
}

TEST(CurveFileFormats, WidthFunctionTravelsOnlyWhenEnabled)
{
    // Skips the test, instead of failing it, when the factory gives no object for this id.
    if (!createGraphicsObject(0x01002400u))
        GTEST_SKIP() << "the object factory does not make curves yet";
    for (const bool enabled : {true, false}) {
        const vxGraphics curve =
            CurveData::fromPoints({{0, 0}, {10, 0}}, false, Qt::black, QColor(0, 0, 0, 0));
        curveOf(curve)->setWidthFunction(
            CurveData::fromPoints({{0, 1}, {0, 2}}, false, Qt::black, Qt::black));
        // The source keeps its width function in both rounds and only the flag changes. With the
        // flag off, the copy must come back without any width function, while the plain width of
        // 2.5 has to survive either way.
        curveOf(curve)->enbl_width_func = enabled;
        curveOf(curve)->setWidth(2.5);
        QDomDocument document;
        const vxGraphics copy = readBack(write(curve, true, document));
        ASSERT_TRUE(copy);
        EXPECT_EQ(curveOf(copy)->width(), 2.5);
        EXPECT_EQ(curveOf(copy)->enbl_width_func, enabled);
        EXPECT_EQ(curveOf(copy)->hasWidthFunction(), enabled);
        if (enabled) {
            EXPECT_EQ(curveOf(curveOf(copy)->widthFunction())->nodes[1].point(), QPointF(0, 2));
        }
    }
}

// Curves of a few shapes: none, one and many nodes, with and without a width function.
QVector<vxGraphics> preparedCases()
{
    // The order matters, because later tests pick curves by position: index 2 is the long curve
    // and index 3 the stroke with a width function. Each call builds new curves, so a test may
    // change the ones it received without affecting another run.
    QVector<vxGraphics> curves;
    curves << CurveData::fromNodes({}, false, Qt::black, QColor(0, 0, 0, 0));
    curves << CurveData::fromNodes({{1.5, -2.25, A}}, false, Qt::red, QColor(0, 0, 0, 0));
    QVector<QPointF> points;
    for (int i = 0; i < 3000; ++i)
        points << QPointF(i * 0.37, std::sin(i * 0.01) * 50.0);
    curves << CurveData::fromPoints(points, true, Qt::blue, Qt::green);
    const vxGraphics stroke = CurveData::fromPoints({{0, 0}, {10, 0}}, false, Qt::black,
                                                    QColor(0, 0, 0, 0));
    curveOf(stroke)->setWidthFunction(
        CurveData::fromPoints({{0, 1}, {0.5, 3}, {1, 2}}, false, Qt::black, Qt::black));
    curves << stroke;
    return curves;
}

// The deflated text of the curves written through one context, each under its own element.
QString deflatedText(const QVector<vxGraphics> &curves, bool prepared, bool changeAfter)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    XmlIoContext context;
    context.compressCurves = 1;
    // Given a null context, the object serves as the unprepared baseline. It is declared after the
    // context it points to, so it is destroyed first.
    PreparedNodeBlocks blocks(prepared ? &context : nullptr);
    if (prepared) {
        // A width function is a curve with a node block of its own, so it has to be listed beside
        // its owner to be prepared as well.
        QVector<vxGraphics> all = curves;
        for (const vxGraphics &curve : curves) {
            if (curveOf(curve)->hasWidthFunction())
                all << curveOf(curve)->widthFunction();
        }
        blocks.deflate(all);
    }
    // Adds a node after the blocks were made, so the block prepared for the last curve no longer
    // matches its nodes. The writer has to notice and deflate again, or the text would differ from
    // the baseline. The handles are shared, so this changes the caller's curve too.
    if (changeAfter)
        curveOf(curves.last())->nodes << CurveNode(20, 5, A);
    for (const vxGraphics &curve : curves) {
        QDomElement element = document.createElement(QStringLiteral("Curve"));
        curve->writeXml(element, document, &context);
        root.appendChild(element);
    }
    // The width functions' serials are each run's own.
    return document.toString(1).remove(QRegularExpression(QStringLiteral(" object_id=\"\\d+\"")));
}

} // namespace

// Both runs get freshly built curves, because the variant that changes a curve would otherwise add
// its node twice. The expected count of 5 is the four curves, the empty one included, plus the
// single width function.
TEST(PreparedNodeBlocks, DeflatedAheadTheTextIsTheTextWrittenCurveByCurve)
{
    for (const bool changeAfter : {false, true}) {
        SCOPED_TRACE(changeAfter ? "a curve changed after" : "curves as prepared");
        const QString plain = deflatedText(preparedCases(), false, changeAfter);
        EXPECT_EQ(deflatedText(preparedCases(), true, changeAfter), plain);
        EXPECT_EQ(plain.count(QStringLiteral("compressed=\"1\"")), 5);
    }
}

// Blocks deflated while the curves are written: whatever was given, in how many calls, written
// once, twice or not at all, the text is the one written without any block prepared.
TEST(PreparedNodeBlocks, DeflatedWhileWritingTheTextIsTheTextWrittenCurveByCurve)
{
    // The positions in the finished list are what the mixes below refer to: 0 to 3 are the
    // prepared cases, 4 and 5 the strokes sharing one width function, and 6 to 53 the long curves.
    QVector<vxGraphics> curves = preparedCases();
    const vxGraphics sharedWidths =
        CurveData::fromPoints({{0, 2}, {0.25, 1}, {1, 4}}, false, Qt::black, Qt::black);
    for (int i = 0; i < 2; ++i) {
        const vxGraphics stroke = CurveData::fromPoints({{0, i * 3.0}, {7, 1}, {9, i * 0.5}}, false,
                                                        Qt::black, QColor(0, 0, 0, 0));
        curveOf(stroke)->setWidthFunction(sharedWidths);
        curves << stroke;
    }
    // Long enough that the writing catches up with the blocks still being made.
    for (int c = 0; c < 48; ++c) {
        QVector<QPointF> points;
        for (int i = 0; i < 2000; ++i)
            points << QPointF(i * 0.11 + c, std::cos(i * 0.003 * (c + 1)) * 20.0);
        curves << CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
    }
    // Lists each curve followed by its width function, without removing duplicates. For {4, 5} the
    // result has four entries, two of which are the same shared width function, so one call can
    // hold the same curve twice.
    const auto withWidths = [&](const QVector<int> &indices) {
        QVector<vxGraphics> out;
        for (const int i : indices) {
            out << curves.at(i);
            if (curveOf(curves.at(i))->hasWidthFunction())
                out << curveOf(curves.at(i))->widthFunction();
        }
        return out;
    };
    QVector<int> everyCurve;
    for (int i = 0; i < curves.size(); ++i)
        everyCurve << i;

    // What is written and what is given ahead are independent, so a mix can write curves that were
    // never prepared and prepare curves that are never written.
    struct Mix
    {
        const char *name;
        QVector<int> written;
        QVector<QVector<int>> calls; // the curves of each deflateAhead, with their width functions
    };
    // Repeats are the delicate part. Curve 2 is given twice and written twice, while curve 9 is
    // given once and written twice, so its second writing must produce the same text as the first.
    // Curve 12 is given in two separate calls.
    const QVector<Mix> mixes = {
        {"every curve in one call", everyCurve, {everyCurve}},
        {"a curve written twice and given twice", {2, 3, 2, 9, 9}, {{2, 2, 3, 9}}},
        {"two curves sharing a width function", {4, 5, 3}, {{4, 5}, {5, 3}}},
        {"given over several calls, some never", everyCurve, {{5, 40, 12}, {1, 2, 12}, {30}}},
        {"given and mostly never written", {1, 7}, {everyCurve}},
        {"nothing given", {0, 2, 4}, {{}}},
    };
    for (const Mix &mix : mixes) {
        SCOPED_TRACE(mix.name);
        // Runs the whole writing with or without preparation over the same curves, which neither
        // run changes. Nothing waits between deflateAhead and the writing loop, so a curve may be
        // reached while its block is still being made.
        const auto text = [&](bool prepared) {
            QDomDocument document;
            QDomElement root = document.createElement(QStringLiteral("r"));
            document.appendChild(root);
            XmlIoContext context;
            context.compressCurves = 1;
            PreparedNodeBlocks blocks(prepared ? &context : nullptr);
            if (prepared) {
                for (const QVector<int> &call : mix.calls)
                    blocks.deflateAhead(withWidths(call));
            }
            for (const int i : mix.written) {
                QDomElement element = document.createElement(QStringLiteral("Curve"));
                curves.at(i)->writeXml(element, document, &context);
                root.appendChild(element);
            }
            return document.toString(1).remove(
                QRegularExpression(QStringLiteral(" object_id=\"\\d+\"")));
        };
        const QString plain = text(false);
        // Guards against an empty result: two texts that both lack the curves would compare equal
        // and pass. It is a lower bound because width functions may add elements beyond the curves
        // listed.
        EXPECT_GE(plain.count(QStringLiteral("<Curve ")), mix.written.size());
        EXPECT_EQ(text(true), plain);
    }
}

TEST(PreparedNodeBlocks, InflatedAheadEveryCurveReadsAsItWouldAlone)
{
    // Starts from text written without preparation and then appends four awkward elements. The
    // final order is 0 to 3 for the prepared cases, 4 for the count that is too large, 5 for the
    // split block, 6 for the packed one and 7 for plain nodes.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(deflatedText(preparedCases(), false, false)));
    QDomElement root = document.documentElement();
    // Blocks the prepared read must give up on or leave to the curve: a count the block cannot
    // fill, a block in two sections, one packed without deflating, one of plain nodes.
    const auto copyOfLongCurve = [&](const char *name) {
        // Deep-copies the third element, the long curve, and appends the copy, so the positions of
        // the earlier elements do not move. The returned QDomElement refers to the copy in the
        // tree, so what the caller changes on it ends up in the document.
        QDomElement e = root.firstChildElement().nextSiblingElement().nextSiblingElement()
                            .cloneNode(true).toElement();
        e.setAttribute(QStringLiteral("caption"), QLatin1String(name));
        root.appendChild(e);
        return e;
    };
    // The long curve is closed but its first and last points differ, so no closing repeat is
    // dropped on reading and the count taken here is also the count expected back.
    const int longCount = curveOf(preparedCases().at(2))->nodeCount();
    copyOfLongCurve("count beyond the block")
        .setAttribute(QStringLiteral("nodes_cnt"), longCount + 1);
    {
        QDomElement split = copyOfLongCurve("two sections");
        QDomElement nodes = split.firstChildElement(QStringLiteral("Nodes"));
        // The text has to be fetched before its node is removed. Joined again, the two sections
        // hold the same characters as before, so reading the curve alone still succeeds.
        const QString text = nodes.text();
        nodes.removeChild(nodes.firstChild());
        nodes.appendChild(document.createCDATASection(text.left(100)));
        nodes.appendChild(document.createCDATASection(text.mid(100)));
    }
    for (const int packing : {2, 0}) {
        XmlIoContext context;
        context.compressCurves = quint8(packing);
        QDomElement e = document.createElement(QStringLiteral("Curve"));
        preparedCases().at(2)->writeXml(e, document, &context);
        root.appendChild(e);
    }

    // Reads all children in order and records both the outcome and the nodes left in the curve,
    // even after a failed read, so the two runs are compared on failures as well. The nodes of a
    // width function are added to its owner's list, which lets one comparison cover both.
    const auto readAll = [&](bool prepared) {
        XmlIoContext context;
        PreparedNodeBlocks blocks(prepared ? &context : nullptr);
        if (prepared)
            blocks.inflate({root});
        QVector<QPair<bool, CurveNodeList>> results;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            vxGraphics curve(new CurveData);
            const bool read = curve->readXml(e, &context);
            CurveNodeList nodes = curveOf(curve)->nodes;
            if (curveOf(curve)->hasWidthFunction())
                nodes += curveOf(curveOf(curve)->widthFunction())->nodes;
            results.append({read, nodes});
        }
        return results;
    };
    // The unprepared read is checked against known results first. Otherwise the comparison below
    // could pass with both runs wrong in the same way.
    const auto alone = readAll(false);
    ASSERT_EQ(alone.size(), 8);
    EXPECT_FALSE(alone.at(4).first); // the count beyond the block
    EXPECT_TRUE(alone.at(5).first);
    EXPECT_EQ(alone.at(5).second.size(), longCount);
    EXPECT_EQ(alone.at(6).second.size(), longCount);
    EXPECT_EQ(alone.at(3).second.size(), 5); // two nodes and their width function's three
    const auto prepared = readAll(true);
    ASSERT_EQ(prepared.size(), alone.size());
    for (int i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(prepared.at(i).first, alone.at(i).first) << i;
        EXPECT_TRUE(prepared.at(i).second == alone.at(i).second) << i;
    }
}

namespace {

// A stream of one curve record holding the given node records, version 104002.
class StreamWriter
{
public:
    // Numbers go out in little-endian order whatever the machine running the test uses.
    void i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f32(float v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    // Takes ten bytes in the stream: an eight-byte double followed by two zero bytes. It is not an
    // extended-precision number, so the reader gets the double's full value from the first eight.
    void f80(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data.append(b, 8);
        data.append(2, '\0');
    }
    void u8(quint8 v) { data.append(char(v)); }
    QByteArray data;
};

// Records carry these numbers, and the table that curveStream appends ties each number to a class
// name. The two uses have to agree, or a record would be taken for another class.
enum StreamClass {
    LineClass = 501,
    XyClass = 502,
    BzClass = 503,
    SplClass = 504,
    GroupClass = 505
};

// Builds the stream front to back: signature, header, curve record, node records, then the class
// table. The count is written as given and never checked against what the callback writes, which
// is how the bad streams claim more nodes than they hold.
QByteArray curveStream(const std::function<void(StreamWriter &)> &nodes, qint32 count)
{
    StreamWriter w;
    w.data = QByteArray("ACSTREAM");
    w.i32(0);
    w.i32(0); // class-table offset, patched below
    // The version is stored with its length in front: byte 25 holds 8 and the eight characters
    // fill bytes 26 to 33. Replacing as many bytes as are inserted keeps the header at 88.
    QByteArray header(88, '\0');
    const QByteArray version("VS104002");
    header[25] = char(version.size());
    header.replace(26, version.size(), version);
    w.data.append(header);
    w.i32(LineClass);
    w.i32(-1);
    w.i32(0); // caption
    // The last of the six numbers is the one that comes back as the curve's width, 1.5; the others
    // stay zero.
    for (int i = 0; i < 6; ++i)
        w.f80(i == 5 ? 1.5 : 0.0);
    w.i32(0x00FF00); // pen 0xRRGGBB
    w.i32(0x0000FF); // brush
    w.u8(1);         // enbl_width_func
    w.i32(0);        // no width function
    w.u8(0), w.u8(0), w.u8(0);
    w.u8(0); // open
    w.i32(count);
    nodes(w);
    // Must be taken before the table is appended, since the current size is where the table
    // begins. The slot to patch is at byte 12, after the eight signature bytes and one four-byte
    // number.
    const qint32 tableOffset = w.data.size();
    qToLittleEndian(tableOffset, w.data.data() + 12);
    const std::pair<const char *, int> table[] = {{"TLine", LineClass},
                                                  {"TNodeXY", XyClass},
                                                  {"TBzNode", BzClass},
                                                  {"TSplNode", SplClass},
                                                  {"TGraphGroup", GroupClass}};
    // This count has to equal the number of rows in the table above. Each entry is a length byte,
    // the name without a terminator, and the class number.
    w.i32(5);
    for (const auto &entry : table) {
        w.u8(quint8(strlen(entry.first)));
        w.data.append(entry.first);
        w.i32(entry.second);
    }
    return w.data;
}

// Writes one node followed by its two control points, both one unit above it. On reading, the
// controls come before their own node in the curve, so they shape the piece that arrives at it.
void bzNode(StreamWriter &w, float x, float y, float c1x, float c2x)
{
    w.i32(BzClass), w.i32(-1), w.u8(0), w.f32(x), w.f32(y);
    for (const float cx : {c1x, c2x}) {
        w.i32(XyClass), w.i32(-2), w.u8(0), w.f32(cx), w.f32(y + 1);
    }
}

// Returns false when either the header or the object cannot be read. The table size is filled in
// only once the header has been accepted, so callers should give it a starting value.
bool readCurveStream(const QByteArray &bytes, vxGraphics &curve, int *tableSize = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    if (!reader.readHeader())
        return false;
    const bool read = reader.readObject(curve);
    if (tableSize)
        *tableSize = reader.objectTable().size();
    return read;
}

TEST(CurveFileFormats, OlderStreamNodes)
{
    // The creators belong to the reader class, not to one reader, so they have to be set before
    // the first stream is read and stay in force until the end of the test clears them.
    const int xyIndex = ObjStreamReader::legacyClassIndex("TNodeXY");
    const int lineIndex = ObjStreamReader::legacyClassIndex("TLine");
    ObjStreamReader::setLegacyCreator(xyIndex, [] { return NodeXYData::create(); });
    ObjStreamReader::setLegacyCreator(lineIndex, [] { return CurveData::create(); });

    vxGraphics curve;
    // Three nodes with two controls each would make nine, and the first node's pair has no piece
    // to shape, which leaves seven. The controls at x = 3 and 7 therefore land at positions 1 and
    // 2, ahead of the node at x = 10.
    const QByteArray bz = curveStream(
        [](StreamWriter &w) {
            bzNode(w, 0, 0, -5, -6);
            bzNode(w, 10, 0, 3, 7);
            bzNode(w, 20, 0, 13, 17);
        },
        3);
    ASSERT_TRUE(readCurveStream(bz, curve));
    CurveData *read = curveOf(curve);
    ASSERT_EQ(read->nodes.size(), 7); // 3n − 2: the first node's controls are dropped
    EXPECT_EQ(read->nodes[0].state, A);
    EXPECT_EQ(read->nodes[1], CurveNode(3, 1, C));
    EXPECT_EQ(read->nodes[2], CurveNode(7, 1, C));
    EXPECT_EQ(read->nodes[3], CurveNode(10, 0, A));
    EXPECT_EQ(read->segmentCount, 2);
    EXPECT_EQ(read->width(), 1.5);
    EXPECT_EQ(read->pen, QColor(0, 255, 0));
    EXPECT_EQ(read->brush, QColor(0, 0, 255));

    // Mixes two node classes in one curve. The second record has four more numbers, which the
    // reader has to step over; reading 99 as part of a node would spoil the point expected at (3,
    // 4).
    const QByteArray mixed = curveStream(
        [](StreamWriter &w) {
            w.i32(XyClass), w.i32(-1), w.u8(0), w.f32(1), w.f32(2);
            w.i32(SplClass), w.i32(-1), w.u8(0), w.f32(3), w.f32(4);
            for (int i = 0; i < 4; ++i)
                w.f32(99);
        },
        2);
    int tableSize = 0;
    ASSERT_TRUE(readCurveStream(mixed, curve, &tableSize));
    ASSERT_EQ(curveOf(curve)->nodes.size(), 2);
    // The curve and one entry for each node record of index -1, so that back-references after
    // the curve keep their numbering.
    EXPECT_EQ(tableSize, 3);
    EXPECT_EQ(curveOf(curve)->nodes[1], CurveNode(3, 4, NodeKind::Spline));

    struct Bad
    {
        const char *name;
        QByteArray bytes;
    };
    // In the first row only one node is present and the class table follows it, so the reader has
    // to give up instead of taking table bytes for nodes. In the last row the class is listed in
    // the table, yet it is no kind of node and must be refused.
    const Bad bad[] = {
        {"count larger than the data",
         curveStream([](StreamWriter &w) { bzNode(w, 0, 0, 1, 2); }, 1000000)},
        {"negative count", curveStream([](StreamWriter &) {}, -1)},
        {"another class among the nodes",
         curveStream([](StreamWriter &w) { w.i32(GroupClass), w.i32(-1), w.i32(0); }, 1)},
    };
    for (const Bad &b : bad) {
        vxGraphics result;
        EXPECT_FALSE(readCurveStream(b.bytes, result)) << b.name;
    }
    ObjStreamReader::setLegacyCreator(xyIndex, nullptr);
    ObjStreamReader::setLegacyCreator(lineIndex, nullptr);
}

} // namespace

} // namespace CurveFileFormatsTestFile
