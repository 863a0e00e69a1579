/*
 * Feeds the formula-drawn template kinds numbers that make no geometric sense and checks that each
 * generation still ends, leaving no more source nodes than one shared bound. The inputs come in
 * through four doors: parameters read from XML or set on the fields, the context's interval
 * multiplier, the rect, and the Peano depth. Three of the tests go through generateOn, which
 * prepares and generates a fresh object on a rectangular form and returns node count and time; the
 * rect test drives the template itself. Times are recorded as test properties and not asserted, so
 * a slow machine fails nothing.
 */
#include "templates/CircleStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include "model/ObjectFactory.h"
#include "strokes/StrokesRenderContext.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QElapsedTimer>

using namespace formulakinds;

// Files carry any double for the parameters and any int for the depth, and a group's interval
// multiplier may leave no spacing. Every generation ends with a bounded number of nodes.
namespace {

// The most nodes any kind's generation may leave (the Peano motif's budget is the largest; the
// circle kind's ten thousand circles come next, at about 1.5 million).
constexpr qint64 NodeBound = PeanoStrokesTemplateData::MaxMotifNodes + 1000;

const double wild[] = {notANumber, inf, -inf, 1e300, -1e300, 0.0, -1.0, 1e-300};

// What one generation left behind; ms covers prepare and generate but not the counting of nodes.
struct Generated
{
    qint64 nodes = 0;
    qint64 ms = 0;
};

// Runs prepare before generate, as the templates expect, with the form on this stack frame, so the
// context must not outlive the call. A template still marked baseDirty afterwards fails the test:
// generation has to settle even when the input gives it nothing sensible to draw.
Generated generateOn(const vxGraphics &object, const QRectF &rect, double intervalMul)
{
    RectForm form(rect);
    StrokesRenderContext context;
    context.form = &form.form;
    context.intervalMul = intervalMul;
    auto *t = StrokesTemplateData::fromHandle(object);
    QElapsedTimer timer;
    timer.start();
    t->prepare(context);
    t->generate(context);
    Generated g;
    g.ms = timer.elapsed();
    g.nodes = sourceNodeCount(*t);
    EXPECT_FALSE(t->baseDirty);
    return g;
}

} // namespace

TEST(FormulaKindsBadInput, EveryParameterTakesAnyDoubleAndGenerationStaysBounded)
{
    // The test casts each object to LinearStrokesTemplateData without a check, so a code added
    // here must build a class derived from it.
    const quint32 codes[] = {0x01001102u, 0x01001103u, 0x01001105u, 0x01001104u};
    // One list serves all the codes, so a kind is also handed attributes that belong to others.
    // With 8 values that makes 4 x 11 x 8 = 352 runs, and 88 more for the automatic mode of
    // 0x01001104.
    const char *const fields[] = {"angle",     "interval",        "vert_disp",
                                  "dispersion", "amplitude_start", "amplitude_end",
                                  "period",     "phase",           "cx",
                                  "cy",         "r0"};
    qint64 slowest = 0;
    for (quint32 code : codes) {
        for (const char *field : fields) {
            for (double value : wild) {
                for (bool automatic : {false, true}) {
                    if (automatic && code != 0x01001104u)
                        continue;
                    // A new object for each combination keeps one wild value from carrying over
                    // into the next run.
                    const vxGraphics object = createGraphicsObject(code);
                    // As a file sets it: the attribute written, then read.
                    QDomDocument doc;
                    QDomElement e = doc.createElement(QStringLiteral("T"));
                    // Writing the object out first gives the element its ordinary attributes, so
                    // that just the one under test is out of the ordinary.
                    object->writeXml(e, doc, nullptr);
                    // Seventeen significant digits carry any finite double through text unchanged;
                    // the others are written as nan, inf and -inf.
                    e.setAttribute(QString::fromLatin1(field),
                                   QString::number(value, 'g', 17));
                    e.setAttribute(QStringLiteral("auto"), automatic ? 1 : 0);
                    ASSERT_TRUE(object->readXml(e, nullptr));
                    // And as a property edit may (the setters take what they are given).
                    auto *t = static_cast<LinearStrokesTemplateData *>(
                        StrokesTemplateData::fromHandle(object));
                    // Set on the field directly, the value reaches generation even where readXml
                    // would have replaced it.
                    if (QLatin1String(field) == QLatin1String("vert_disp"))
                        t->vert_disp = value;
                    if (QLatin1String(field) == QLatin1String("dispersion"))
                        t->dispersion = value;
                    const Generated g = generateOn(object, QRectF(0, 0, 200, 200), 1.0);
                    EXPECT_LE(g.nodes, NodeBound) << code << " " << field << " " << value;
                    slowest = std::max(slowest, g.ms);
                }
            }
        }
    }
    RecordProperty("slowest_ms", int(slowest));
}

TEST(FormulaKindsBadInput, GroupMultiplierWithoutSpacingStaysBounded)
{
    const quint32 codes[] = {0x01001102u, 0x01001103u, 0x01001105u, 0x01001104u, 0x01001108u};
    const double multipliers[] = {0.0, -1.0, -0.0025, notANumber, 1e-12, 1e300, -inf};
    qint64 slowest = 0;
    for (quint32 code : codes) {
        for (bool automatic : {false, true}) {
            for (double mul : multipliers) {
                const vxGraphics object = createGraphicsObject(code);
                if (automatic) {
                    if (code != 0x01001104u)
                        continue;
                    // Automatic mode is switched on through the property here, where the parameter
                    // test sets it through the XML attribute.
                    object->setIntProperty(RadialStrokesTemplateData::AutoId, 1);
                }
                // The A4 page: the largest rect the benchmarks draw in.
                const Generated g = generateOn(object, QRectF(0, 0, 595, 842), mul);
                EXPECT_LE(g.nodes, NodeBound) << code << " " << mul;
                slowest = std::max(slowest, g.ms);
            }
        }
    }
    RecordProperty("slowest_ms", int(slowest));
}

TEST(FormulaKindsBadInput, RectsWithoutExtentGiveNothingOrLittle)
{
    const quint32 codes[] = {0x01001102u, 0x01001103u, 0x01001105u, 0x01001104u, 0x01001108u};
    const QRectF rects[] = {QRectF(0, 0, 0, 0), QRectF(0, 0, inf, 10),
                            QRectF(0, 0, notANumber, notANumber), QRectF(0, 0, 1e300, 1e300),
                            QRectF(0, 0, 1e-9, 1e-9)};
    for (quint32 code : codes) {
        for (const QRectF &rect : rects) {
            const vxGraphics object = createGraphicsObject(code);
            auto *t = StrokesTemplateData::fromHandle(object);
            // The rect is given to the template itself and no form is put in the context. Zero
            // nodes also meets the bound, so an empty result passes.
            t->setTemplateRect(rect);
            StrokesRenderContext context;
            t->prepare(context);
            t->generate(context);
            EXPECT_LE(sourceNodeCount(*t), NodeBound) << code << " " << rect.width();
        }
    }
}

TEST(FormulaKindsBadInput, PeanoDepthFromAFileIsHeldToItsRange)
{
    // Every depth here lies outside 3 to 10, from just beyond either end (2 and 11) to the limits
    // of a 32-bit int.
    for (const char *depth : {"-2147483648", "-1", "0", "1", "2", "11", "20", "2147483647"}) {
        const vxGraphics object = PeanoStrokesTemplateData::create();
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QStringLiteral("<PeanoStrokesTmpl peano_depth=\"%1\"/>")
                                       .arg(QLatin1String(depth))));
        ASSERT_TRUE(object->readXml(doc.documentElement(), nullptr));
        // Any depth within the range passes; which end a value lands on is not pinned down.
        const int held = PeanoStrokesTemplateData::of(object)->peanoDepth;
        EXPECT_TRUE(held >= 3 && held <= 10) << depth;
        generateOn(object, QRectF(0, 0, 200, 200), 1.0);
        // The stroke count follows from the depth actually held, 4 to the power held - 1: 16 for
        // depth 3 and 262144 for depth 10. It is read from the curves that generateOn has just
        // made, so that call must come first and use the same rect.
        EXPECT_EQ(joinedStrokes(*PeanoStrokesTemplateData::of(object), QRectF(0, 0, 200, 200))
                      .size(),
                  1 << (2 * (held - 1)))
            << depth;
    }
}
