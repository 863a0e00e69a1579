#include "templates/FreeStrokesTemplateData.h"

#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"
#include "project/DocumentKinds.h"
#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"
#include "tests/templates/StreamCurveRecords.h"

#include <gtest/gtest.h>

// Older streams: the free template's record follows the base template's record; streams up to
// version 104002 hold the drawn curves as a group object inside it.
using namespace formulakinds;
using streamcurves::StreamCurve;

namespace {

struct FreeRecord
{
    bool dotted;
    bool width;
    qint32 colorMode;
    qint32 channelMask;
    bool channelInvert;
    qint32 channelMode;
};

// The base record (whose channel mode is 1), the two flags, the group of drawn curves, the
// colour fields and the skipped bytes, which hold values that would show if they were read.
QByteArray streamOf(const FreeRecord &r, const QVector<StreamCurve> &curves)
{
    StreamBytes s;
    s.baseTemplateRecord();
    s.byte(r.dotted ? 1 : 0);
    s.byte(r.width ? 1 : 0);
    streamcurves::groupOfCurves(s, curves);
    s.int32(r.colorMode);
    s.int32(r.channelMask);
    s.byte(r.channelInvert ? 1 : 0);
    s.int32(r.channelMode);
    s.bytes.append(3, '\7');
    s.bytes.append(4, '\7'); // the drawn-curves kind's own four
    return s.bytes;
}

const QVector<StreamCurve> TwoCurvesAndADot = {
    {{{0.1, 0.3}, {0.5, 0.35}, {0.9, 0.3}}, false, 0x00ff00},
    {{{0.5, 0.5}}, false, 0x0000ff},
    {{{0.1, 0.7}, {0.9, 0.7}}, false, 0xff0000},
};

class FreeStrokesStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentKinds();
        ObjStreamReader::clearClassTranslation();
        ASSERT_TRUE(streamcurves::nameCurveClasses());
    }
};

} // namespace

// The curves of the record's group become the drawn curves, in order and parented to the
// template, without the one of a single node; the colour fields take only values they can hold.
TEST_F(FreeStrokesStream, RecordGroupBecomesTheDrawnCurves)
{
    // An older stream names the kind by its class name.
    const vxGraphics object = ObjStreamReader::createLegacyObject(
        ObjStreamReader::legacyClassIndex(QStringLiteral("TFreeCurveStrokesTemplate")));
    ASSERT_TRUE(FreeStrokesTemplateData::isFreeCurveTemplate(object));
    FreeStrokesTemplateData &t = *FreeStrokesTemplateData::of(object);
    bool atEnd = false;
    ASSERT_TRUE(
        readInto(object, streamOf({true, false, 2, 0x70, true, 7}, TwoCurvesAndADot), &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(t.enbl_dotted);
    EXPECT_FALSE(t.enbl_width);
    EXPECT_EQ(t.color_mode, 2);
    EXPECT_EQ(t.channel_mask, 0x70u);
    EXPECT_TRUE(t.channel_invert);
    // 7 is no channel mode: the base record's stays.
    EXPECT_EQ(t.channel_mode, 1);
    EXPECT_EQ(t.color & 0xffffffu, 0x123456u);
    const QVector<vxGraphics> curves = t.templateCurveList();
    ASSERT_EQ(curves.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const StreamCurve &written = TwoCurvesAndADot[i == 0 ? 0 : 2];
        const CurveData *c = curves[i].as<CurveData>();
        EXPECT_EQ(c->parent(), object) << i;
        ASSERT_EQ(c->nodes.size(), written.corners.size()) << i;
        for (int k = 0; k < c->nodes.size(); ++k) {
            EXPECT_NEAR(c->nodes[k].x, written.corners[k].x(), 1e-6) << i << " " << k;
            EXPECT_NEAR(c->nodes[k].y, written.corners[k].y(), 1e-6) << i << " " << k;
        }
    }
    object->dispose();
}

// The record's group is also the template's group of generated curves: the drawn curves read from
// it still become one stroke each after a pass has emptied that group, pass after pass.
TEST_F(FreeStrokesStream, CurvesReadBecomeOneStrokeEachPassAfterPass)
{
    const vxGraphics object = FreeCurveStrokesTemplateData::create();
    ASSERT_TRUE(readInto(object, streamOf({false, true, 0, 0, false, 0}, TwoCurvesAndADot)));
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    FreeMeshData::fromHandle(mesh)->appendChild(object);
    FormCalculator form;
    form.copyFrom(*FreeMeshData::formCalculator(mesh));
    StrokesRenderContext context;
    context.form = &form;
    FreeStrokesTemplateData &t = *FreeStrokesTemplateData::of(object);
    for (int pass = 0; pass < 2; ++pass) {
        t.generateBase(context);
        const QVector<vxGraphics> strokes = groupOf(t.sourceCurves())->childList();
        ASSERT_EQ(strokes.size(), 2) << pass;
        EXPECT_NEAR(strokes[0].as<CurveData>()->nodes.first().point().x(), 10.0, 1e-4) << pass;
        EXPECT_NEAR(strokes[1].as<CurveData>()->nodes.first().point().y(), 70.0, 1e-4) << pass;
        EXPECT_EQ(t.templateCurveList().size(), 2) << pass;
    }
    mesh->dispose();
}

TEST_F(FreeStrokesStream, EveryCutOfTheRecordFails)
{
    const QByteArray whole = streamOf({true, true, 1, 3, false, 2}, TwoCurvesAndADot);
    for (int length = 0; length < whole.size(); length += 3) {
        ObjStreamReader::clearClassTranslation();
        ASSERT_TRUE(streamcurves::nameCurveClasses());
        const vxGraphics object = FreeCurveStrokesTemplateData::create();
        EXPECT_FALSE(readInto(object, whole.left(length))) << length;
        object->dispose();
    }
}
