#include "templates/HalftoneStrokesTemplateData.h"

#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>

// Older streams: the halftone record follows the base template's record and starts with the
// cell-shape group as an object of its own.
using namespace formulakinds;

namespace {

// A class number the reader has no name for reads as a plain group.
constexpr qint32 GroupClass = 40;

struct HalftoneRecord
{
    double base[4];
    double cellSize;
    qint32 rotation;
    qint32 parity;
    qint32 morphing;
    qint32 rotationMode;
};

// The base record, an empty group object, then the halftone's fields with their unused slots
// holding values that would show if they were read into a field.
QByteArray streamOf(const HalftoneRecord &r)
{
    StreamBytes s;
    s.baseTemplateRecord();
    s.int32(GroupClass);
    s.int32(-1); // a new object
    s.int32(0);  // no shapes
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
    const QByteArray whole = streamOf({{1, 2, 3, 4}, 2.0, 5, 1, 1, 2});
    for (int length = 0; length < whole.size(); length += 5) {
        ObjStreamReader::clearClassTranslation();
        const vxGraphics object = HalftoneStrokesTemplateData::create();
        EXPECT_FALSE(readInto(object, whole.left(length))) << length;
        object->dispose();
    }
}
