// Values no user would type, read from files: every kind drawn from numbers ends its render with a
// bounded number of mapped nodes and in bounded time, and says in the log when it stopped short.
// The times asserted here only tell a hang from a slow machine; the speed itself is measured in
// bench/.
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/MappedNodeBudget.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"
#include "templates/TracedAreaTemplateData.h"
#include "tests/support/LogCapture.h"

#include "bench/AbsurdValuePages.h"
#include "bench/FreeStrokesPage.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace AbsurdValuePages;

namespace {

const QRectF A4(0, 0, 595, 842);
// Far above what a bounded render takes on a loaded machine, far below what the unbounded ones
// took (13 to 66 seconds).
constexpr qint64 HangMs = 12000;

qint64 mappedNodes(const vxGraphics &templ)
{
    qint64 count = 0;
    const auto *t = StrokesTemplateData::fromHandle(templ);
    const vxGraphics curves = t->sourceCurves();
    if (!curves)
        return 0;
    for (const vxGraphics &c : curves.as<GraphicsGroupData>()->childList())
        count += c.as<CurveData>()->nodes.size();
    return count;
}

struct Rendered
{
    qint64 nodes = 0;
    qint64 ms = 0;
    bool cutSaid = false;
    int cutLines = 0;
};

// Renders the template alone on an A4 mesh over a grey picture, as the render thread does.
Rendered renderOnA4(const vxGraphics &templ)
{
    const vxGraphics mesh = FreeMeshData::create(A4);
    QImage grey(60, 84, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    FreeMeshData::fromHandle(mesh)->setSourcePicture(PictData::create(grey, 0.1, 0.1));
    FreeMeshData::fromHandle(mesh)->appendChild(templ);
    LogCapture log;
    StrokesRenderContext context;
    QElapsedTimer timer;
    timer.start();
    FreeMeshData::fromHandle(mesh)->render(context);
    Rendered r;
    r.ms = timer.elapsed();
    r.nodes = mappedNodes(templ);
    for (const QString &line : log.lines) {
        if (line.contains(QStringLiteral("stop at")))
            ++r.cutLines;
    }
    r.cutSaid = r.cutLines > 0;
    mesh->dispose();
    return r;
}

// A template of the kind with one attribute set as a file sets it.
vxGraphics fromFile(quint32 code, const char *field, double value)
{
    const vxGraphics object = createGraphicsObject(code);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("T"));
    object->writeXml(e, doc, nullptr);
    e.setAttribute(QString::fromLatin1(field), QString::number(value, 'g', 17));
    EXPECT_TRUE(object->readXml(e, nullptr));
    return object;
}

vxGraphics freeKind(int typeConv, double interval, const QVector<vxGraphics> &curves)
{
    const vxGraphics made = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(made);
    t->type_conv = typeConv;
    t->interval = interval;
    t->addTemplateCurves(curves);
    return made;
}

} // namespace

TEST(AbsurdValues, EveryKindStaysWithinItsMappedNodesAndTime)
{
    using Make = std::function<vxGraphics()>;
    const struct
    {
        const char *what;
        Make make;
    } cases[] = {
        {"spiral, spacing 0",
         [] { return fromFile(SpiralStrokesTemplateData::Code, "interval", 0); }},
        {"spiral, spacing -1",
         [] { return fromFile(SpiralStrokesTemplateData::Code, "interval", -1); }},
        {"spiral, spacing 1e-300",
         [] { return fromFile(SpiralStrokesTemplateData::Code, "interval", 1e-300); }},
        {"wave, period 1e9",
         [] { return fromFile(SigmoidStrokesTemplateData::Code, "period", 1e9); }},
        {"wave, period 1e300",
         [] { return fromFile(SigmoidStrokesTemplateData::Code, "period", 1e300); }},
        {"wave, spacing 0",
         [] { return fromFile(SigmoidStrokesTemplateData::Code, "interval", 0); }},
        {"circles, spacing 0",
         [] { return fromFile(CircleStrokesTemplateData::Code, "interval", 0); }},
        {"rays, spacing 1e-300",
         [] { return fromFile(RadialStrokesTemplateData::Code, "interval", 1e-300); }},
        {"lines, spacing 0",
         [] { return fromFile(LinearStrokesTemplateData::Code, "interval", 0); }},
        {"Peano, depth 2147483647",
         [] { return fromFile(PeanoStrokesTemplateData::Code, "peano_depth", 2147483647.0); }},
        {"morph, spacing 1e-5", [] { return freeKind(1, 1e-5, FreeStrokesPage::twoGuides()); }},
        {"morph across a page, spacing 1e-5",
         [] {
             return freeKind(
                 1, 1e-5,
                 {FreeStrokesPage::sCurve(0.02, 0.01), FreeStrokesPage::sCurve(0.98, 0.01)});
         }},
        {"square contours around a million nodes",
         [] { return freeKind(3, 2.83, {millionNodeCurve()}); }},
        {"round contours around a million nodes",
         [] { return freeKind(5, 2.83, {millionNodeCurve()}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered r = renderOnA4(c.make());
        EXPECT_LE(r.nodes, MappedNodeBudget::MaxPerTemplate);
        EXPECT_GT(r.nodes, 0);
        EXPECT_LT(r.ms, HangMs);
        // Stopped short or not, the log says it at most once.
        EXPECT_LE(r.cutLines, 1);
        RecordProperty(std::string(c.what) + " ms", int(r.ms));
        RecordProperty(std::string(c.what) + " nodes", int(r.nodes));
    }
}

// What a user draws on an A4 page at the spacings the settings allow renders whole: the bound
// never cuts it short.
TEST(AbsurdValues, TypedValuesOnAPageRenderWhole)
{
    using Make = std::function<vxGraphics()>;
    const struct
    {
        const char *what;
        Make make;
    } cases[] = {
        {"spiral, 1 mm",
         [] { return fromFile(SpiralStrokesTemplateData::Code, "interval", 2.83); }},
        {"wave, 0.5 mm",
         [] { return fromFile(SigmoidStrokesTemplateData::Code, "interval", 1.415); }},
        {"wave, 3 periods", [] { return fromFile(SigmoidStrokesTemplateData::Code, "period", 3); }},
        {"morph, 1 mm", [] { return freeKind(1, 2.83, FreeStrokesPage::twoGuides()); }},
        {"contours, 1 mm", [] { return freeKind(3, 2.83, FreeStrokesPage::fiveDrawings()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered r = renderOnA4(c.make());
        EXPECT_GT(r.nodes, 0);
        EXPECT_FALSE(r.cutSaid);
    }
}

// A 1.8 KB free-curve file found by the XML fuzz target: one node at y = 76499 of the unit square
// asked a morph for twenty million points (66 seconds and 370 MB). Rendered as the target renders
// it: the template on a small mesh, then its group over a small picture.
TEST(AbsurdValues, AFarNodeOfADrawnCurveMorphsWithinTheBound)
{
    QFile file(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/xml/free_morph_far_node.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(file.readAll()));
    vxGraphics templ;
    {
        XmlIoContext context;
        templ = readGraphicsObject(document.documentElement(), &context);
    }
    ASSERT_TRUE(FreeStrokesTemplateData::of(templ));

    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 64, 64));
    FreeMeshData::fromHandle(mesh)->appendChild(templ);
    StrokesRenderContext context;
    context.requestFlags = 1;
    QElapsedTimer timer;
    timer.start();
    FreeMeshData::fromHandle(mesh)->render(context);
    EXPECT_LT(timer.elapsed(), HangMs);
    EXPECT_LE(mappedNodes(templ), MappedNodeBudget::MaxPerTemplate);
    mesh->dispose();
}

namespace {

// Renders the template alone on a mesh over `picture`, its pixels a point each, as the render
// thread does.
Rendered renderOver(const vxGraphics &templ, const QImage &picture)
{
    const QRectF page(0, 0, picture.width(), picture.height());
    const vxGraphics mesh = FreeMeshData::create(page);
    FreeMeshData::fromHandle(mesh)->setSourcePicture(PictData::create(picture, 1.0, 1.0));
    FreeMeshData::fromHandle(mesh)->appendChild(templ);
    LogCapture log;
    StrokesRenderContext context;
    QElapsedTimer timer;
    timer.start();
    FreeMeshData::fromHandle(mesh)->render(context);
    Rendered r;
    r.ms = timer.elapsed();
    r.nodes = mappedNodes(templ);
    for (const QString &line : log.lines) {
        if (line.contains(QStringLiteral("stop at")))
            ++r.cutLines;
    }
    r.cutSaid = r.cutLines > 0;
    mesh->dispose();
    return r;
}

vxGraphics outlines(int type, double detailing)
{
    const vxGraphics t = fromFile(ClassIds::OutlinesTemplate, "detailing", detailing);
    AutoWireFrameStrokesTemplateData::of(t)->outline_type = type;
    return t;
}

} // namespace

// The kinds that trace a picture: the mapped nodes within the bound, whatever the picture and
// the values from the file.
TEST(AbsurdValues, TracingKindsStayWithinTheirMappedNodesAndTime)
{
    const QImage a4Photo = photoPicture(2480, 3508);
    const QImage a4Noise = noisePicture(2480, 3508);
    const QImage strip = noisePicture(20000, 20);
    const auto tracedAreas = [] {
        const vxGraphics t = TracedAreaTemplateData::create();
        TracedAreaTemplateData::of(t)->setContinuityLimits(128, 255);
        return t;
    };
    const struct
    {
        const char *what;
        std::function<vxGraphics()> make;
        const QImage &picture;
    } cases[] = {
        {"walks, detailing 100000", [] { return outlines(0, 100000); }, a4Photo},
        {"walks over noise", [] { return outlines(0, 90); }, a4Noise},
        {"walks over a strip of noise", [] { return outlines(0, 90); }, strip},
        {"levels, detailing 100", [] { return outlines(1, 100); }, a4Photo},
        {"levels, detailing 100000", [] { return outlines(1, 100000); }, a4Photo},
        {"levels over noise", [] { return outlines(1, 100); }, a4Noise},
        {"levels over a strip of noise", [] { return outlines(1, 100); }, strip},
        {"traced areas over noise", tracedAreas, a4Noise},
        {"traced areas over a strip of noise", tracedAreas, strip},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered r = renderOver(c.make(), c.picture);
        EXPECT_LE(r.nodes, MappedNodeBudget::MaxPerTemplate);
        EXPECT_GT(r.nodes, 0);
        EXPECT_LT(r.ms, HangMs);
        EXPECT_LE(r.cutLines, 1);
        RecordProperty(std::string(c.what) + " ms", int(r.ms));
        RecordProperty(std::string(c.what) + " nodes", int(r.nodes));
        std::printf("%s: %lld ms, %lld nodes\n", c.what, r.ms, r.nodes);
    }
}
