#include "templates/HalftoneStrokesTemplateData.h"

#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "tests/templates/FormulaKindsFixture.h"
#include "tests/templates/HalftoneFixtures.h"
#include "tests/templates/StreamCurveRecords.h"

#include <gtest/gtest.h>

#include <QBuffer>

// Older streams: the halftone record follows the base template's record and starts with the
// cell-shape group as an object of its own.
using namespace formulakinds;

namespace {

using streamcurves::StreamCurve;

struct HalftoneRecord
{
    double base[4];
    double cellSize;
    qint32 rotation;
    qint32 parity;
    qint32 morphing;
    qint32 rotationMode;
};

// The base record, the group object with the shapes, then the halftone's fields with their
// unused slots holding values that would show if they were read into a field.
QByteArray streamOf(const HalftoneRecord &r, const QVector<StreamCurve> &shapes = {})
{
    StreamBytes s;
    s.baseTemplateRecord();
    streamcurves::groupOfCurves(s, shapes);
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
    ASSERT_TRUE(streamcurves::nameCurveClasses());
    const QVector<StreamCurve> shapes = {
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
    const QVector<StreamCurve> square = {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0}};
    for (const QVector<StreamCurve> &shapes : {QVector<StreamCurve>(), square}) {
        const QByteArray whole = streamOf({{1, 2, 3, 4}, 2.0, 5, 1, 1, 2}, shapes);
        for (int length = 0; length < whole.size(); length += 5) {
            ObjStreamReader::clearClassTranslation();
            ASSERT_TRUE(streamcurves::nameCurveClasses());
            const vxGraphics object = HalftoneStrokesTemplateData::create();
            EXPECT_FALSE(readInto(object, whole.left(length))) << shapes.size() << " " << length;
            object->dispose();
        }
        ASSERT_TRUE(streamcurves::nameCurveClasses());
        const vxGraphics object = HalftoneStrokesTemplateData::create();
        EXPECT_TRUE(readInto(object, whole)) << shapes.size();
        EXPECT_EQ(groupOf(HalftoneStrokesTemplateData::cellShapes(object))->childCount(),
                  shapes.size());
        object->dispose();
    }
}
