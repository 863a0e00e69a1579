#include "templates/HalftoneStrokesTemplateData.h"

#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "tests/templates/FormulaKindsFixture.h"
#include "tests/templates/HalftoneFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>

// Older streams: the halftone record follows the base template's record and starts with the
// cell-shape group as an object of its own.
using namespace formulakinds;

namespace {

// A class number the reader has no name for reads as a plain group.
constexpr qint32 GroupClass = 40;
// Named by the class table of an earlier file (classTable below).
constexpr qint32 LineClass = 41;
constexpr qint32 NodeClass = 42;

// One cell shape as an older stream holds it: a curve record of corner nodes.
struct StreamShape
{
    QVector<QPointF> corners;
    bool closed;
    qint32 pen; // 0xRRGGBB
};

struct HalftoneRecord
{
    double base[4];
    double cellSize;
    qint32 rotation;
    qint32 parity;
    qint32 morphing;
    qint32 rotationMode;
};

void float32(StreamBytes &s, float v)
{
    quint32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    s.int32(qint32(bits));
}

// A file holding no objects, only the class table that names the curve and node classes: the
// readers made after it know those class numbers, as they do after reading an older project.
QByteArray classTable()
{
    StreamBytes s;
    s.bytes = QByteArray("ACSTREAM");
    s.int32(0);
    s.int32(0); // where the table starts, set below
    QByteArray header(88, '\0');
    const QByteArray version("VS104002");
    header[25] = char(version.size());
    header.replace(26, version.size(), version);
    s.bytes.append(header);
    const qint32 offset = s.bytes.size();
    std::memcpy(s.bytes.data() + 12, &offset, 4);
    const std::pair<QByteArray, qint32> table[] = {{"TLine", LineClass}, {"TNodeXY", NodeClass}};
    s.int32(2);
    for (const auto &entry : table) {
        s.byte(quint8(entry.first.size()));
        s.bytes.append(entry.first);
        s.int32(entry.second);
    }
    return s.bytes;
}

void nameShapeClasses()
{
    QByteArray bytes = classTable();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ObjStreamReader reader(&buffer);
    ASSERT_TRUE(reader.readHeader());
}

// The base record, the group object with the shapes, then the halftone's fields with their
// unused slots holding values that would show if they were read into a field.
QByteArray streamOf(const HalftoneRecord &r, const QVector<StreamShape> &shapes = {})
{
    StreamBytes s;
    s.baseTemplateRecord();
    s.int32(GroupClass);
    s.int32(-1); // a new object
    s.int32(shapes.size());
    for (const StreamShape &shape : shapes) {
        s.int32(LineClass);
        s.int32(-1);
        for (int i = 0; i < 6; ++i)
            s.real(i == 5 ? 0.25 : 0.0); // the last is the line width
        s.int32(shape.pen);
        s.byte(0);  // no width function
        s.int32(0); // none follows
        s.byte(shape.closed ? 1 : 0);
        s.int32(shape.corners.size());
        for (const QPointF &p : shape.corners) {
            s.int32(NodeClass);
            s.int32(-2); // a node record read in place
            s.byte(0);
            float32(s, float(p.x()));
            float32(s, float(p.y()));
        }
    }
    for (double v : r.base)
        s.real(v);
    s.real(r.cellSize);
    s.int32(r.rotation);
    s.int32(r.parity);
    s.int32(r.morphing);
    for (int i = 0; i < 3; ++i)
        s.real(555.0);
    s.int32(r.rotationMode);
    s.int32(-8);
    s.int32(-8);
    s.bytes.append(3, '\1');
    return s.bytes;
}

class HalftoneStream : public ::testing::Test
{
protected:
    // Class numbers are named by each stream's table; none is named here.
    void SetUp() override { ObjStreamReader::clearClassTranslation(); }
};

} // namespace

TEST_F(HalftoneStream, RecordFollowsTheBaseRecordAndTheShapeGroup)
{
    const vxGraphics object = HalftoneStrokesTemplateData::create();
    auto *t = HalftoneStrokesTemplateData::of(object);
    const vxGraphics groupBefore = HalftoneStrokesTemplateData::cellShapes(object);
    bool atEnd = false;
    ASSERT_TRUE(readInto(object, streamOf({{1.5, 2.5, 3.5, 4.5}, 2.25, 12, 2, 0, 3}), &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(t->base_x0, 1.5);
    EXPECT_EQ(t->base_y0, 2.5);
    EXPECT_EQ(t->base_x1, 3.5);
    EXPECT_EQ(t->base_y1, 4.5);
    // One size for both sides of the cell.
    EXPECT_EQ(t->cell_size, 2.25);
    EXPECT_EQ(t->cell_height, 2.25);
    EXPECT_EQ(t->rotation_mul, 12);
    EXPECT_EQ(t->parity, 2);
    EXPECT_EQ(t->morphing_mode, 0);
    EXPECT_EQ(t->rotation_mode, 3);
    EXPECT_EQ(t->color & 0xffffffu, 0x123456u);
    // The group read from the stream replaced the template's own.
    const vxGraphics group = HalftoneStrokesTemplateData::cellShapes(object);
    ASSERT_TRUE(groupOf(group));
    EXPECT_TRUE(group != groupBefore);
    EXPECT_EQ(groupOf(group)->childCount(), 0);
    object->dispose();
}

// The shapes inside the record's group become the cell shapes: closed whatever the stream says,
// in the order written, and the cells of a render are made of them.
TEST_F(HalftoneStream, ShapesInTheGroupBecomeTheCellShapes)
{
    nameShapeClasses();
    const QVector<StreamShape> shapes = {
        {{{0, 0}, {1, 0}, {0.5, 1}}, false, 0x00ff00},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0x0000ff},
    };
    HalftoneFixtures::Scene scene(QRectF(0, 0, 100, 60), HalftoneFixtures::uniform(QSize(100, 60), 64),
                                  {});
    ASSERT_TRUE(readInto(scene.templ, streamOf({{0, 0, 0, 0}, 1.0, 0, 2, 0, 0}, shapes)));
    const GraphicsGroupData *group = groupOf(HalftoneStrokesTemplateData::cellShapes(scene.templ));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const vxGraphics child = HalftoneStrokesTemplateData::groupChildAt(
            HalftoneStrokesTemplateData::cellShapes(scene.templ), i);
        ASSERT_TRUE(isCurve(child)) << i;
        const CurveData *curve = child.as<CurveData>();
        EXPECT_TRUE(curve->closed) << i;
        EXPECT_EQ(curve->penColor().rgb() & 0xffffffu, quint32(shapes[i].pen)) << i;
        ASSERT_EQ(curve->nodes.size(), shapes[i].corners.size()) << i;
        for (int k = 0; k < curve->nodes.size(); ++k)
            EXPECT_EQ(curve->nodes[k].point(), shapes[i].corners[k]) << i << " " << k;
    }
    EXPECT_FALSE(HalftoneStrokesTemplateData::of(scene.templ)->canMorph());

    // Grey 64 is level 64 of 0 … 255: the first of two shapes, in every cell of the layout.
    scene.render();
    const auto cells = scene.cells();
    ASSERT_EQ(cells->count(), 735);
    for (int i = 0; i < cells->count(); ++i) {
        QTransform placement;
        const vxGraphics shape = cells->placed(i, placement);
        ASSERT_TRUE(isCurve(shape)) << i;
        ASSERT_EQ(shape.as<CurveData>()->nodes.size(), 3) << i;
    }
}

// A cell size that is no number would make the grid's column count undefined.
TEST_F(HalftoneStream, CellSizeThatIsNoNumberReadsAsOneMillimetre)
{
    const vxGraphics object = HalftoneStrokesTemplateData::create();
    auto *t = HalftoneStrokesTemplateData::of(object);
    ASSERT_TRUE(readInto(object, streamOf({{0, 0, 0, 0}, notANumber, 0, 0, 1, 0})));
    EXPECT_EQ(t->cell_size, 1.0);
    EXPECT_EQ(t->cell_height, 1.0);
    object->dispose();
}

TEST_F(HalftoneStream, EveryCutOfTheRecordFails)
{
    // Without shapes, and with a shape whose nodes the cut may split.
    const QVector<StreamShape> square = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0}};
    for (const QVector<StreamShape> &shapes : {QVector<StreamShape>(), square}) {
        const QByteArray whole = streamOf({{1, 2, 3, 4}, 2.0, 5, 1, 1, 2}, shapes);
        for (int length = 0; length < whole.size(); length += 5) {
            ObjStreamReader::clearClassTranslation();
            nameShapeClasses();
            const vxGraphics object = HalftoneStrokesTemplateData::create();
            EXPECT_FALSE(readInto(object, whole.left(length))) << shapes.size() << " " << length;
            object->dispose();
        }
        nameShapeClasses();
        const vxGraphics object = HalftoneStrokesTemplateData::create();
        EXPECT_TRUE(readInto(object, whole)) << shapes.size();
        EXPECT_EQ(groupOf(HalftoneStrokesTemplateData::cellShapes(object))->childCount(),
                  shapes.size());
        object->dispose();
    }
}
