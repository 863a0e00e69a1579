#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/TracedAreaTemplateData.h"

#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TracingStreamTestFile {

// Older streams: the traced-area and outlines kinds write the same record after the base
// template's record.
using namespace formulakinds;

namespace {

struct Record
{
    double base[4];
    qint32 detailing;
    qint32 smoothness;
    qint32 clearing;
    quint8 maskGen;
};

// The record after the base: the four base doubles, detailing, smoothness, clearing level, an
// unused int, three unused doubles, three unused ints, the mask flag and three unused flags. The
// unused slots hold values that would show if they were read into a field.
QByteArray streamOf(const Record &r)
{
    StreamBytes s;
    s.baseTemplateRecord();
    for (double v : r.base)
        s.real(v);
    s.int32(r.detailing);
    s.int32(r.smoothness);
    s.int32(r.clearing);
    s.int32(-99);
    for (int i = 0; i < 3; ++i)
        s.real(777.0);
    for (int i = 0; i < 3; ++i)
        s.int32(-5);
    s.byte(r.maskGen);
    s.bytes.append(3, '\1');
    return s.bytes;
}

struct Read
{
    double base[4];
    qint32 detailing;
    qint32 smoothness;
    qint32 clearing;
    bool maskGen;
};

template <class T> Read fieldsOf(const T &t)
{
    return {{t.base_x0, t.base_y0, t.base_x1, t.base_y1},
            t.detailing,
            t.smoothness,
            t.clearing_level,
            t.mask_gen};
}

Read fieldsOf(const vxGraphics &object)
{
    if (auto *traced = dynamic_cast<TracedAreaTemplateData *>(object.data()))
        return fieldsOf(*traced);
    return fieldsOf(*dynamic_cast<AutoWireFrameStrokesTemplateData *>(object.data()));
}

const quint32 TracingCodes[] = {TracedAreaTemplateData::Code,
                                AutoWireFrameStrokesTemplateData::Code};

} // namespace

TEST(TracingKindsStream, RecordFollowsTheBaseRecordAndSkipsItsUnusedSlots)
{
    const Record record{{1.5, -2.0, 30.0, 40.25}, 77, 3, 2, 1};
    for (quint32 code : TracingCodes) {
        const vxGraphics object = createGraphicsObject(code);
        ASSERT_TRUE(object) << code;
        bool atEnd = false;
        ASSERT_TRUE(readInto(object, streamOf(record), &atEnd)) << code;
        EXPECT_TRUE(atEnd) << code;
        const Read read = fieldsOf(object);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(read.base[i], record.base[i]) << code << " " << i;
        EXPECT_EQ(read.detailing, 77) << code;
        EXPECT_EQ(read.smoothness, 3) << code;
        EXPECT_EQ(read.clearing, 2) << code;
        EXPECT_TRUE(read.maskGen) << code;
        // The base record's colour reached the template: the record was read where it starts.
        EXPECT_EQ(StrokesTemplateData::fromHandle(object)->color & 0xffffffu, 0x123456u) << code;
        object->dispose();
    }
}

// The stream knows nothing of the outlines' type, depth, scatter and angle: they keep what a
// new template has.
TEST(TracingKindsStream, OutlinesKeepTheirOwnFieldsTheStreamDoesNotHold)
{
    const vxGraphics made = AutoWireFrameStrokesTemplateData::create();
    const auto *fresh = dynamic_cast<AutoWireFrameStrokesTemplateData *>(made.data());
    const vxGraphics object = AutoWireFrameStrokesTemplateData::create();
    auto *t = dynamic_cast<AutoWireFrameStrokesTemplateData *>(object.data());
    ASSERT_TRUE(readInto(object, streamOf({{0, 0, 1, 1}, 5, 6, 7, 0})));
    EXPECT_EQ(t->outline_type, fresh->outline_type);
    EXPECT_EQ(t->depth, fresh->depth);
    EXPECT_EQ(t->dispersion, fresh->dispersion);
    EXPECT_EQ(t->angle, fresh->angle);
    EXPECT_FALSE(t->mask_gen);
    object->dispose();
    made->dispose();
}

// A base corner that is no number would reach the frame of the trace: it reads as 0.
TEST(TracingKindsStream, BaseCornersThatAreNoNumberReadAsZero)
{
    for (quint32 code : TracingCodes) {
        const vxGraphics object = createGraphicsObject(code);
        ASSERT_TRUE(readInto(
            object,
            streamOf(
                {{notANumber, std::numeric_limits<double>::infinity(), 3.0, 4.0}, 1, 1, 1, 0})));
        const Read read = fieldsOf(object);
        EXPECT_EQ(read.base[0], 0.0) << code;
        EXPECT_EQ(read.base[1], 0.0) << code;
        EXPECT_EQ(read.base[2], 3.0) << code;
        EXPECT_EQ(read.base[3], 4.0) << code;
        object->dispose();
    }
}

TEST(TracingKindsStream, EveryCutOfTheRecordFails)
{
    const QByteArray whole = streamOf({{1, 2, 3, 4}, 5, 6, 7, 1});
    for (quint32 code : TracingCodes) {
        for (int length = 0; length < whole.size(); length += 5) {
            const vxGraphics object = createGraphicsObject(code);
            EXPECT_FALSE(readInto(object, whole.left(length))) << code << " " << length;
            object->dispose();
        }
    }
}

} // namespace TracingStreamTestFile
