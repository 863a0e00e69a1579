#include "templates/SigmoidStrokesTemplateData.h"

#include "model/vEnvironment.h"
#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSettings>
#include <QTransform>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace WaveTemplateTestFile {

using namespace formulakinds;
using Wave = SigmoidStrokesTemplateData;

namespace {

const QRectF Square(0, 0, 200, 200);

// The wave: spacing 20 pt, amplitudes 10 and 10, two wave lengths over the extent.
vxGraphics squareWave(double start = 10.0, double end = 10.0)
{
    const vxGraphics object = Wave::create();
    Wave *t = Wave::of(object);
    t->interval = 20.0;
    t->amplitude_start = start;
    t->amplitude_end = end;
    t->period = 2.0;
    t->phase = 0.0;
    t->angle = 0.0;
    return object;
}

// Where node k (1..12) of wave j of the line at local height y0 lies in the rect, by the
// closed form: x = -2M + j g + g k / 12, y = y0 + A sin(k pi / 6), turned about the rect's
// centre by -degrees.
QPointF waveNode(double extent, double waveLength, double y0, double amplitude, int j, int k,
                 double degrees)
{
    QTransform toRect;
    toRect.translate(Square.center().x(), Square.center().y());
    toRect.rotate(-degrees);
    return toRect.map(QPointF(-2.0 * extent + j * waveLength + waveLength * k / 12.0,
                              y0 + amplitude * std::sin(k * M_PI / 6.0)));
}

bool onBorder(const QPointF &p, const QRectF &r)
{
    return std::min({std::abs(p.x() - r.left()), std::abs(p.x() - r.right()),
                     std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom())}) < 1e-3;
}

// The piece whose inner nodes lie on the line at local height y0 (amplitude A): every node
// inside the rect matches a node of the closed form, to the rounding of the clipping and of the
// way into the unit square and back (nodes lie 9 pt apart); -1 when no piece does.
int matchingPiece(const QVector<QVector<QPointF>> &curves, double extent, double waveLength,
                  double y0, double amplitude, int *matched)
{
    for (int c = 0; c < curves.size(); ++c) {
        int hits = 0;
        bool all = true;
        for (const QPointF &p : curves[c]) {
            if (onBorder(p, Square))
                continue;
            bool found = false;
            for (int j = 0; j < 12 && !found; ++j) {
                for (int k = 1; k <= 12 && !found; ++k) {
                    const QPointF q = waveNode(extent, waveLength, y0, amplitude, j, k, 0.1);
                    found = std::hypot(p.x() - q.x(), p.y() - q.y()) < 3e-3;
                }
            }
            all = all && found;
            hits += found ? 1 : 0;
        }
        if (all && hits > 0) {
            *matched = hits;
            return c;
        }
    }
    return -1;
}

} // namespace

TEST(WaveTemplate, WavesOnASquareMeshFollowTheClosedForm)
{
    const vxGraphics object = squareWave();
    Wave *t = Wave::of(object);
    RectForm form(Square);
    StrokesRenderContext context;
    context.form = &form.form;
    t->generate(context);
    EXPECT_EQ(t->templateRect(), Square);

    // M = max(200, 200 + 10 + 10) = 220, wave length 110; lines at 20 i, i = -11 ... 11.
    const auto curves = curvesInRect(*t, Square);
    for (int i = -4; i <= 4; ++i) {
        int matched = 0;
        const int c = matchingPiece(curves, 220.0, 110.0, 20.0 * i, 10.0, &matched);
        ASSERT_GE(c, 0) << i;
        // Whole: from the left edge to the right one, about two wave lengths of nodes.
        double left = 1e9, right = -1e9, low = 1e9, high = -1e9;
        for (const QPointF &p : curves[c]) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
        EXPECT_NEAR(left, 0.0, 1e-6) << i;
        EXPECT_NEAR(right, 200.0, 1e-6) << i;
        EXPECT_GE(matched, 20) << i;
        // Centred on 100 + 20 i and 20 pt peak to peak; the 0.1 degree slant adds 0.35 pt.
        EXPECT_NEAR((low + high) / 2.0, 100.0 + 20.0 * i, 0.2) << i;
        EXPECT_NEAR(high - low, 20.0, 0.4) << i;
    }
    // Lines i = +-5 swing over the edges and i = +-6 and beyond miss the rect: nine whole lines,
    // two that leave pieces, nothing else.
    int whole = 0;
    for (const auto &curve : curves) {
        double left = 1e9, right = -1e9;
        for (const QPointF &p : curve) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
        whole += (left < 1e-6 && right > 200 - 1e-6) ? 1 : 0;
    }
    EXPECT_EQ(whole, 9);
}

TEST(WaveTemplate, AmplitudeGradesFromTheFirstLineToTheLast)
{
    const vxGraphics object = squareWave(30.0, 0.0);
    Wave *t = Wave::of(object);
    t->generateWaves(Square, 20.0, 0.0);
    // M = 230: lines i = -11 ... 11 (span 22), line t = i + 11 swings 30 (1 - t / 22); lines -3
    // to 4 stay whole inside the rect.
    const auto curves = curvesInRect(*t, Square);
    for (int i = -3; i <= 4; ++i) {
        const double amplitude = 30.0 * (1.0 - (i + 11) / 22.0);
        int matched = 0;
        EXPECT_GE(matchingPiece(curves, 230.0, 115.0, 20.0 * i, amplitude, &matched), 0) << i;
    }
    int matched = 0;
    EXPECT_GE(matchingPiece(curves, 230.0, 115.0, 0.0, 15.0, &matched), 0);
}

TEST(WaveTemplate, JitterRestartsWithEveryGeneration)
{
    const vxGraphics object = squareWave();
    Wave *t = Wave::of(object);
    t->dispersion = 4.0;
    t->generateWaves(Square, 20.0, 25.0);
    const auto first = curvesInRect(*t, Square, false);
    t->sourceCurves().as<GraphicsGroupData>()->clear();
    t->generateWaves(Square, 20.0, 25.0);
    EXPECT_EQ(curvesInRect(*t, Square, false), first);

    // The jitter moves the nodes off the undisturbed waves.
    const vxGraphics plain = squareWave();
    Wave::of(plain)->generateWaves(Square, 20.0, 25.0);
    EXPECT_NE(curvesInRect(*Wave::of(plain), Square, false), first);
}

TEST(WaveTemplate, NoDirectionIsDrawnAtATenthOfADegree)
{
    auto nodes = [](double degrees) {
        const vxGraphics object = squareWave();
        Wave::of(object)->generateWaves(Square, 20.0, degrees);
        return curvesInRect(*Wave::of(object), Square, false);
    };
    EXPECT_EQ(nodes(0.0), nodes(0.1));
    EXPECT_NE(nodes(180.0), nodes(180.1));
}

TEST(WaveTemplate, PeriodWithoutLengthIsRepairedAndKept)
{
    for (double bad : {0.0, -3.0, notANumber}) {
        const vxGraphics object = squareWave();
        Wave *t = Wave::of(object);
        t->period = bad;
        t->generateWaves(Square, 20.0, 0.0);
        EXPECT_EQ(t->period, Wave::SmallestPeriod) << bad;
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("SigmoidStrokesTmpl"));
        t->writeXml(e, doc, nullptr);
        EXPECT_EQ(e.attribute(QStringLiteral("period")).toDouble(), 0.01) << bad;
    }
}

TEST(WaveTemplate, NewTemplatesTakeTheLastUsedValuesAndFilesTheirOwn)
{
    {
        const vxGraphics fresh = Wave::create();
        const Wave *t = Wave::of(fresh);
        EXPECT_EQ(t->amplitude_start, 30.0);
        EXPECT_EQ(t->amplitude_end, 30.0);
        EXPECT_EQ(t->period, 3.0);
        EXPECT_EQ(t->phase, 0.0);
        EXPECT_EQ(t->caption, QStringLiteral("Wave"));
        EXPECT_EQ(t->interval, 2.83);
    }
    vEnvironment::storeDouble(Wave::PeriodId, 7.0);
    vEnvironment::storeDouble(Wave::AmplitudeStartId, 12.5);
    vEnvironment::storeDouble(Wave::AmplitudeEndId, 2.5);
    vEnvironment::storeDouble(Wave::PhaseId, 45.0);
    const vxGraphics object = Wave::create();
    Wave *t = Wave::of(object);
    const vxGraphics instance(t->newInstance());
    for (const Wave *w : {t, Wave::of(instance)}) {
        EXPECT_EQ(w->period, 7.0);
        EXPECT_EQ(w->amplitude_start, 12.5);
        EXPECT_EQ(w->amplitude_end, 2.5);
        EXPECT_EQ(w->phase, 45.0);
    }
    QSettings store(QStringLiteral("tessarin_config"), QString());
    for (quint32 id : {Wave::PeriodId, Wave::AmplitudeStartId, Wave::AmplitudeEndId, Wave::PhaseId})
        store.remove(QString::number(id));

    // A file without the attributes meant the values of the versions that wrote none.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<SigmoidStrokesTmpl interval=\"4\"/>")));
    ASSERT_TRUE(t->readXml(doc.documentElement(), nullptr));
    EXPECT_EQ(t->amplitude_start, 10.0);
    EXPECT_EQ(t->amplitude_end, 0.0);
    EXPECT_EQ(t->period, 1.0);
    EXPECT_EQ(t->phase, 0.0);
    EXPECT_EQ(t->interval, 4.0);
}

TEST(WaveTemplate, ParametersAreReadWrittenAndInvalidateOnChange)
{
    const quint32 ids[] = {Wave::AmplitudeStartId, Wave::AmplitudeEndId, Wave::PeriodId,
                           Wave::PhaseId};
    for (quint32 id : ids) {
        const vxGraphics object = squareWave();
        Wave *t = Wave::of(object);
        t->baseDirty = false;
        t->setDoubleProperty(id, 4.25);
        EXPECT_EQ(t->doubleProperty(id, -1.0), 4.25) << id;
        EXPECT_TRUE(t->baseDirty) << id;
        t->baseDirty = false;
        t->setDoubleProperty(id, 4.25);
        EXPECT_FALSE(t->baseDirty) << id;
    }
    // The linear family's own parameters still answer.
    const vxGraphics object = squareWave();
    Wave::of(object)->setDoubleProperty(Wave::IntervalId, 2.0);
    EXPECT_DOUBLE_EQ(Wave::of(object)->interval, 5.66);
}

} // namespace WaveTemplateTestFile
