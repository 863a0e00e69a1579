/*
 * Checks a template that fills a rect with parallel strokes: its editable parameters, its XML and
 * stream records, and the geometry of the lines it generates. Typically a test creates a fresh
 * object behind a vxGraphics handle, sets fields directly, calls one step and reads the result
 * back. Generated curves are held in unit coordinates, so linesInRect scales them to the rect
 * before positions are compared. Loading can leave an interval that is no spacing; prepare repairs
 * it, while generateLines has its own fallback and line limit. The dirty flags and updateState
 * show whether a change was noticed.
 */
#include "templates/LinearStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "model/ObjStreamReader.h"
#include "strokes/FormCalculator.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDomDocument>

#include <cmath>
#include <cstring>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace LinearStrokesTemplateTestFile {

namespace {

using Linear = LinearStrokesTemplateData;

// A NaN fails each ordered comparison, so a check such as value <= 0 does not catch it; infinity
// passes a check for being positive. Both therefore appear next to 0 and negative values in the
// tables below.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Puts the object in the state of a finished update, so that a flag found set afterwards comes
// from the call under test. The returned pointer is borrowed: the handle must outlive it.
Linear *settled(const vxGraphics &object)
{
    Linear *t = Linear::of(object);
    t->baseDirty = t->basreliefDirty = t->continuityDirty = t->thicknessDirty = t->colorDirty =
        false;
    t->updateState = UpdateClean;
    return t;
}

// The generated lines in template-rect coordinates (the source curves end in the unit square).
QVector<QLineF> linesInRect(const Linear &t, const QRectF &rect)
{
    QVector<QLineF> lines;
    const auto *group = t.sourceCurves().as<GraphicsGroupData>();
    for (const vxGraphics &c : group->childList()) {
        const auto *curve = c.as<CurveData>();
        EXPECT_EQ(curve->nodes.size(), 2);
        // EXPECT_EQ only records the failure and goes on, so this check keeps at(0) and at(1)
        // inside the list. A skipped curve makes the result shorter than the group.
        if (curve->nodes.size() != 2)
            continue;
        // Undoes the scaling to the unit square: in a rect of 100 by 47 at the origin, the node
        // (0.5, 0.2) maps back to (50, 9.4).
        auto back = [&rect](const CurveNode &n) {
            return QPointF(rect.left() + n.x * rect.width(), rect.top() + n.y * rect.height());
        };
        lines.append(QLineF(back(curve->nodes.at(0)), back(curve->nodes.at(1))));
    }
    return lines;
}

// Projects p onto the segment and clamps the position u to its ends. For p = (13, 4) and a segment
// from (0, 0) to (10, 0), u is 1.3, clamped to 1, and the distance to (10, 0) is 5. A segment
// without length uses u = 0, which avoids dividing by zero and measures to its single point.
double distanceToSegment(const QPointF &p, const QLineF &l)
{
    const QPointF d = l.p2() - l.p1();
    const double len2 = QPointF::dotProduct(d, d);
    double u = len2 > 0 ? QPointF::dotProduct(p - l.p1(), d) / len2 : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    const QPointF q = l.p1() + u * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Measures to the pieces as they end, so it also notices a line that stops too early. An empty
// list gives infinity, which fails the upper bounds the tests put on it.
double nearestLine(const QPointF &p, const QVector<QLineF> &lines)
{
    double best = inf;
    for (const QLineF &l : lines)
        best = std::min(best, distanceToSegment(p, l));
    return best;
}

// Treats each piece as endless, which tests the spacing alone. The cross product of direction and
// offset, divided by the length, is the perpendicular distance: direction (10, 0) and offset (3,
// 4) give 40 / 10 = 4.
double nearestInfiniteLine(const QPointF &p, const QVector<QLineF> &lines)
{
    double best = inf;
    for (const QLineF &l : lines) {
        // A piece that only touches a corner can shrink to a point; it has no direction, and the
        // division below would blow up.
        if (l.length() < 1e-9)
            continue;
        const QPointF d = l.p2() - l.p1();
        const QPointF r = p - l.p1();
        best = std::min(best, std::abs(d.x() * r.y() - d.y() * r.x()) / l.length());
    }
    return best;
}

// Distance to the nearest of the four side lines. For a point already known to lie in the rect, 0
// means that it lies on the edge.
double distanceToBorder(const QPointF &p, const QRectF &r)
{
    return std::min(std::min(std::abs(p.x() - r.left()), std::abs(p.x() - r.right())),
                    std::min(std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom())));
}

// Appends the element only after it is filled, so that doc.toString() then holds the whole record.
// The caller passes the document in because it has to live as long as the element is used.
QDomElement written(const vxGraphics &object, QDomDocument &doc)
{
    QDomElement e = doc.createElement(QStringLiteral("LinearStrokesTmpl"));
    object->writeXml(e, doc, nullptr);
    doc.appendChild(e);
    return e;
}

QDomElement parsed(QDomDocument &doc, const QString &text)
{
    EXPECT_TRUE(doc.setContent(text));
    return doc.documentElement();
}

// Little-endian stream bytes: doubles in ten-byte slots.
struct StreamBytes
{
    QByteArray bytes;
    // Low byte first: 0x123456 becomes 56 34 12 00. The cast to unsigned keeps the shift well
    // defined for negative values, so -7 becomes f9 ff ff ff.
    void int32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((quint32(v) >> (8 * i)) & 0xff));
    }
    // Copies the bit pattern with memcpy, writes its eight bytes low byte first and pads with two
    // zero bytes. 1.5 becomes six zero bytes, f8, 3f, then the padding. Without the padding each
    // later field would be read two bytes too early.
    void real(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xff));
        bytes.append(2, '\0');
    }
};

} // namespace

TEST(LinearStrokesTemplate, StartsWithTheKindsDefaults)
{
    const vxGraphics object = Linear::create();
    const Linear *t = Linear::of(object);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->classId(), 0x01001101u);
    EXPECT_EQ(t->caption, QStringLiteral("Linear"));
    EXPECT_EQ(t->passMask, 0x3f);
    EXPECT_EQ(t->color, 0u);
    EXPECT_EQ(t->angle, 0.0);
    EXPECT_EQ(t->interval, 2.83);
    EXPECT_EQ(t->vert_disp, 0.0);
    EXPECT_EQ(t->dispersion, 0.0);

    // A new instance starts from the defaults of the kind too; the handle receives the raw
    // pointer, so the test has nothing to delete.
    const vxGraphics fresh(t->newInstance());
    ASSERT_NE(Linear::of(fresh), nullptr);
    EXPECT_EQ(Linear::of(fresh)->interval, 2.83);
}

TEST(LinearStrokesTemplate, IntervalIsEditedInMillimetresAndStoredInPoints)
{
    const vxGraphics object = Linear::create();
    Linear *t = settled(object);
    // One millimetre counts as 2.83 points, so the default interval of 2.83 reads as 1 in the
    // editor. The getter divides by the same factor, which is why the second check gives back 1.0.
    t->setDoubleProperty(Linear::IntervalId, 1.0);
    EXPECT_DOUBLE_EQ(t->interval, 2.83);
    EXPECT_DOUBLE_EQ(t->doubleProperty(Linear::IntervalId, -1.0), 1.0);

    t->setDoubleProperty(Linear::IntervalId, 2.0);
    EXPECT_DOUBLE_EQ(t->interval, 5.66);
    EXPECT_TRUE(t->baseDirty);
    EXPECT_EQ(t->updateState, UpdateChanged);
}

TEST(LinearStrokesTemplate, IntervalThatIsNoSpacingIsIgnored)
{
    const double rejected[] = {0.0, -1.0, -0.0001, notANumber, inf, -inf};
    for (double value : rejected) {
        const vxGraphics object = Linear::create();
        Linear *t = settled(object);
        // Starts from a value other than the default, so that a setter falling back to 2.83 would
        // be noticed as well as one that stores the bad value.
        t->interval = 5.66;
        t->setDoubleProperty(Linear::IntervalId, value);
        EXPECT_EQ(t->interval, 5.66) << value;
        // A rejected value must not cause an update either: neither the flags nor updateState
        // move.
        EXPECT_FALSE(t->dirtyFlags().any()) << value;
        EXPECT_EQ(t->updateState, UpdateClean) << value;
    }
}

TEST(LinearStrokesTemplate, ParametersInvalidateTheBaseCurvesOnlyWhenTheyChange)
{
    struct Case
    {
        quint32 id;
        // The pointer to member lets one loop drive three ids and still look at the field behind
        // each of them.
        double Linear::*field;
    };
    const Case cases[] = {{Linear::AngleId, &Linear::angle},
                          {Linear::MiddleId, &Linear::vert_disp},
                          {Linear::DispersionId, &Linear::dispersion}};
    for (const Case &c : cases) {
        const vxGraphics object = Linear::create();
        Linear *t = settled(object);
        t->setDoubleProperty(c.id, 12.5);
        EXPECT_EQ(t->*c.field, 12.5) << c.id;
        // Unlike the interval, these parameters pass through without a change of unit: 12.5 is
        // stored and read as 12.5.
        EXPECT_DOUBLE_EQ(t->doubleProperty(c.id, 0.0), 12.5) << c.id;
        EXPECT_TRUE(t->baseDirty) << c.id;
        // New base curves need their colour set again, so the change reaches colorDirty as well as
        // baseDirty.
        EXPECT_TRUE(t->colorDirty) << c.id;

        // Clears the flags and sets the same 12.5 again, which must count as no change.
        settled(object);
        t->setDoubleProperty(c.id, 12.5);
        EXPECT_FALSE(t->dirtyFlags().any()) << c.id;

        // An unordered comparison is a change, so a NaN always reaches the field.
        t->setDoubleProperty(c.id, notANumber);
        EXPECT_TRUE(std::isnan(t->*c.field)) << c.id;
        settled(object);
        // The field already holds a NaN here, yet NaN differs from itself, so setting it again
        // still marks the base curves dirty.
        t->setDoubleProperty(c.id, notANumber);
        EXPECT_TRUE(t->baseDirty) << c.id;
    }
}

TEST(LinearStrokesTemplate, OtherIdsAndBoundRequestsGoToTheBase)
{
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    // No bound is stored per object: the caller's default answers.
    EXPECT_EQ(t->doubleProperty(0x31000001u, 0.25), 0.25);
    // These ids are a parameter id plus 0x20000000 or 0x40000000: 0x51000001 is 0x11000001 +
    // 0x40000000. The answer is the passed 99.0 and not the stored value of the parameter.
    EXPECT_EQ(t->doubleProperty(0x51000001u, 99.0), 99.0);
    EXPECT_EQ(t->doubleProperty(0x11000003u + 0x20000000u, -3.0), -3.0);

    t->setDoubleProperty(0x13020013u, 0.7); // base width, a base parameter
    EXPECT_EQ(t->base_width, 0.7);
    EXPECT_EQ(t->interval, 2.83);
}

TEST(LinearStrokesTemplate, ListsItsParametersUnlessItIsAStrokesClone)
{
    const vxGraphics object = Linear::create();
    const QList<int> groups = {0x2010000, 0x2020000, 0x2030000, 0x2040000,
                               0x2050000, 0x2060000, 0x2070000, 0x2080000};
    // The order counts as well as the content: QList compares position by position, the groups
    // come first, and the four parameters do not follow the order of their ids.
    const QList<int> parameters = {0x11000002, 0x11000001, 0x11000004, 0x11000003};
    EXPECT_EQ(Linear::of(object)->propertyIds(), groups + parameters);

    // A clone keeps the groups and drops the template's own four parameters, so its list ends
    // where they would start.
    const vxGraphics clone = Linear::of(object)->makeStrokesClone();
    ASSERT_NE(Linear::of(clone), nullptr);
    EXPECT_TRUE(Linear::of(clone)->is_clone_strokes);
    EXPECT_EQ(Linear::of(clone)->propertyIds(), groups);
}

TEST(LinearStrokesTemplate, SignatureWeighsEveryParameter)
{
    const vxGraphics a = Linear::create();
    const vxGraphics b = Linear::create();
    Linear *ta = Linear::of(a);
    Linear *tb = Linear::of(b);
    // The type part wraps in 32 bits; the default interval adds 28300.
    EXPECT_EQ(ta->parameterSignature(), 1508303104ull + 28300ull);

    // The angle and offset are set alike on both objects, so each difference below comes from the
    // one field that is changed next.
    ta->angle = tb->angle = 30.0;
    ta->vert_disp = tb->vert_disp = 25.0;
    EXPECT_EQ(ta->parameterSignature(), tb->parameterSignature());
    tb->dispersion = 0.01;
    // A step of 0.01 in dispersion counts as 1, the smallest step the signature can show, while
    // the offset going from 25 to 26 adds 1000. The interval weighs 10000: 2.83 gives the 28300
    // above.
    EXPECT_EQ(tb->parameterSignature() - ta->parameterSignature(), 1ull);
    tb->dispersion = 0.0;
    tb->interval = 2.84;
    EXPECT_NE(tb->parameterSignature(), ta->parameterSignature());
    tb->interval = 2.83;
    tb->vert_disp = 26.0;
    EXPECT_EQ(tb->parameterSignature() - ta->parameterSignature(), 1000ull);

    // Values beyond the 64-bit range have a defined signature: the type part.
    tb->angle = 1e300;
    // One value out of range drops the whole sum, the share of the interval included. The type
    // part itself is what 0x01001101 times 100000000 leaves modulo 2^32.
    EXPECT_EQ(tb->parameterSignature(), 1508303104ull);
    tb->angle = notANumber;
    EXPECT_EQ(tb->parameterSignature(), 1508303104ull);
}

TEST(LinearStrokesTemplate, XmlRoundTripKeepsTheParameters)
{
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    t->angle = -37.25;
    t->interval = 4.5;
    t->vert_disp = 50.0;
    t->dispersion = 0.125;
    // 0.3 has no exact binary form, unlike the four values above, so it comes back equal only if
    // enough digits are written. It also shows that the base's fields travel in the same element.
    t->base_width = 0.3;

    QDomDocument doc;
    const QDomElement e = written(object, doc);
    EXPECT_EQ(e.attribute(QStringLiteral("interval")).toDouble(), 4.5);

    QDomDocument reparsed;
    const vxGraphics copy = Linear::create();
    // Goes through the text and a second document, so that what is compared has been formatted and
    // parsed and not merely handed over as a tree.
    ASSERT_TRUE(copy->readXml(parsed(reparsed, doc.toString()), nullptr));
    const Linear *c = Linear::of(copy);
    EXPECT_EQ(c->angle, -37.25);
    EXPECT_EQ(c->interval, 4.5);
    EXPECT_EQ(c->vert_disp, 50.0);
    EXPECT_EQ(c->dispersion, 0.125);
    EXPECT_EQ(c->base_width, 0.3);
}

TEST(LinearStrokesTemplate, XmlReadsDefaultsAndDamagedNumbers)
{
    struct Case
    {
        const char *attributes;
        double angle, interval, middle, dispersion;
    };
    const Case cases[] = {
        {"", 0.0, 2.83, 0.0, 0.0},
        {"angle=\"15\" interval=\"7\"", 15.0, 7.0, 0.0, 0.0},
        // Text that is not a number reads as 0, which prepare repairs for the interval.
        {"angle=\"x\" interval=\"abc\" vert_disp=\"\" dispersion=\"1e\"", 0.0, 0.0, 0.0, 0.0},
        // Non-finite values would survive every later step: they read as the defaults.
        {"angle=\"nan\" interval=\"inf\" vert_disp=\"-inf\" dispersion=\"nan\"", 0.0, 2.83, 0.0,
         0.0},
        {"interval=\"-3\"", 0.0, -3.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        const vxGraphics object = Linear::create();
        Linear *t = Linear::of(object);
        // Fills three fields with 9 first: an attribute that is absent must overwrite them with 0
        // and not leave the old value standing.
        t->angle = t->vert_disp = t->dispersion = 9.0;
        QDomDocument doc;
        const QString text = QStringLiteral("<LinearStrokesTmpl %1/>").arg(c.attributes);
        ASSERT_TRUE(t->readXml(parsed(doc, text), nullptr)) << c.attributes;
        EXPECT_EQ(t->angle, c.angle) << c.attributes;
        // A finite interval is taken as it is written, even 0 or -3; reading does not judge
        // whether it is a spacing. That is why prepare has to run before the value is used.
        EXPECT_EQ(t->interval, c.interval) << c.attributes;
        EXPECT_EQ(t->vert_disp, c.middle) << c.attributes;
        EXPECT_EQ(t->dispersion, c.dispersion) << c.attributes;
        EXPECT_TRUE(t->baseDirty) << c.attributes;
    }
}

TEST(LinearStrokesTemplate, PrepareRepairsAMissingSpacing)
{
    // Pairs of the interval before and after prepare. A small spacing such as 0.5 is kept: only
    // zero, negative and non-finite values are replaced by the default.
    const double values[][2] = {{0.0, 2.83}, {-4.0, 2.83}, {notANumber, 2.83},
                                {inf, 2.83}, {0.5, 0.5},   {10.0, 10.0}};
    for (const auto &v : values) {
        const vxGraphics object = Linear::create();
        Linear *t = Linear::of(object);
        t->interval = v[0];
        StrokesRenderContext context;
        t->prepare(context);
        EXPECT_EQ(t->interval, v[1]) << v[0];
    }
}

TEST(LinearStrokesTemplate, StreamRecordFollowsTheBaseRecord)
{
    StreamBytes s;
    s.int32(0); // the group part: no children
    // The base template record as the early versions wrote it: no source curves, no optional
    // block.
    s.bytes.append(2, '\0'); // enbl_dotted, enbl_width
    s.int32(0);              // color_mode
    s.int32(0);              // channel_mask
    s.bytes.append(1, '\0'); // channel_invert
    s.int32(1);              // channel_mode
    s.int32(0x123456);       // color
    s.int32(0);              // uplimit
    s.bytes.append(3, '\0'); // the three inversions
    s.real(1.5);             // multiplier
    s.bytes.append(3, '\0'); // static_stroke, null_in_cut, tails
    for (int i = 0; i < 5; ++i)
        s.real(0.5); // base width and the four dash lengths
    s.int32(0);      // white_down_limit
    for (int i = 0; i < 5; ++i)
        s.real(0.0);         // a skipped double and the template rect
    s.bytes.append(3, '\0'); // no optional block, two skipped flags
    // The linear part begins here with the angle and the interval. Then come three bytes and six
    // integers that no checked field takes, the offset, the dispersion and one more double. The
    // fillers 1, -7 and 123 differ from the expected values, so a reader that loses its place
    // shows up in the fields.
    s.real(12.0);
    s.real(5.5);
    s.bytes.append(3, '\1');
    for (int i = 0; i < 6; ++i)
        s.int32(-7);
    s.real(40.0);
    s.real(0.75);
    s.real(123.0);

    // The buffer works on s.bytes itself, so the bytes have to stay alive and unchanged while the
    // reader uses it.
    QBuffer whole(&s.bytes);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ObjStreamReader reader(&whole);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    ASSERT_TRUE(t->readStream(reader));
    EXPECT_EQ(t->multiplier, 1.5);
    // The record holds the colour without alpha; reading makes it opaque, so 0x123456 becomes
    // 0xff123456.
    EXPECT_EQ(t->color, 0xff123456u);
    EXPECT_EQ(t->angle, 12.0);
    EXPECT_EQ(t->interval, 5.5);
    EXPECT_EQ(t->vert_disp, 40.0);
    EXPECT_EQ(t->dispersion, 0.75);
    // Proves that the trailing double was consumed as well. If it were left over, the next object
    // in a longer stream would start ten bytes too early.
    EXPECT_TRUE(whole.atEnd());

    // Every cut of the record fails and leaves the fields as they were.
    for (int length = 0; length < s.bytes.size(); length += 7) {
        QByteArray cut = s.bytes.left(length);
        QBuffer buffer(&cut);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader shortReader(&buffer);
        const vxGraphics other = Linear::create();
        Linear *o = Linear::of(other);
        // The record has 227 bytes, so the last cut, at 224, falls inside the final double. By
        // then the angle, interval and offset have been complete for a while, yet the object must
        // still show its defaults: the fields may only be set once the whole record has been read.
        EXPECT_FALSE(o->readStream(shortReader)) << length;
        EXPECT_EQ(o->angle, 0.0) << length;
        EXPECT_EQ(o->interval, 2.83) << length;
        EXPECT_EQ(o->vert_disp, 0.0) << length;
    }
}

TEST(LinearStrokesTemplate, HorizontalLinesLieOnMultiplesOfTheSpacing)
{
    const QRectF rect(0, 0, 100, 47);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    // The colour has no alpha here, yet the curves must be drawn opaque, as the pen check at the
    // end shows.
    t->color = 0x00123456u;
    t->generateLines(rect, 10.0, 0.0);

    EXPECT_EQ(t->templateRect(), rect);
    EXPECT_FALSE(t->baseDirty);
    // Fresh curves settle baseDirty but leave the later steps to do, so the flags for continuity
    // and colour stay set.
    EXPECT_TRUE(t->continuityDirty);
    EXPECT_TRUE(t->colorDirty);

    const QVector<QLineF> lines = linesInRect(*t, rect);
    ASSERT_EQ(lines.size(), 5); // y = 0, 10, 20, 30, 40
    for (int k = 0; k < lines.size(); ++k) {
        EXPECT_NEAR(lines[k].y1(), 10.0 * k, 1e-9);
        EXPECT_NEAR(lines[k].y2(), 10.0 * k, 1e-9);
        EXPECT_NEAR(std::min(lines[k].x1(), lines[k].x2()), 0.0, 1e-9);
        EXPECT_NEAR(std::max(lines[k].x1(), lines[k].x2()), 100.0, 1e-9);
    }
    const auto *first = t->sourceCurves().as<GraphicsGroupData>()->childAt(0).as<CurveData>();
    EXPECT_EQ(first->penColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(first->penColor().alpha(), 255);
}

TEST(LinearStrokesTemplate, MiddleOffsetShiftsEveryLine)
{
    const QRectF rect(0, 0, 100, 47);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    // The offset is a percentage of the spacing: 50 percent of 10 moves each line down by 5. The
    // line at 45 still fits into the height of 47.
    t->vert_disp = 50.0;
    t->generateLines(rect, 10.0, 0.0);
    const QVector<QLineF> lines = linesInRect(*t, rect);
    ASSERT_EQ(lines.size(), 5); // y = 5, 15, 25, 35, 45
    for (int k = 0; k < lines.size(); ++k)
        EXPECT_NEAR(lines[k].y1(), 5.0 + 10.0 * k, 1e-9);
}

TEST(LinearStrokesTemplate, SourceCurvesEndInTheUnitSquare)
{
    const QRectF rect(0, 0, 80, 30);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    // A spacing and an angle that do not divide the rect evenly give many clipped ends; scaling by
    // width and height must still keep them between 0 and 1.
    t->generateLines(rect, 3.0, 33.0);
    const auto *group = t->sourceCurves().as<GraphicsGroupData>();
    ASSERT_GT(group->childCount(), 0);
    for (const vxGraphics &c : group->childList()) {
        for (const CurveNode &n : c.as<CurveData>()->nodes) {
            EXPECT_GE(n.x, -1e-9);
            EXPECT_LE(n.x, 1 + 1e-9);
            EXPECT_GE(n.y, -1e-9);
            EXPECT_LE(n.y, 1 + 1e-9);
        }
    }
}

TEST(LinearStrokesTemplate, RotatedLinesReachEveryCornerAndPoint)
{
    const QRectF rect(0, 0, 60, 25);
    const double spacing = 4.0;
    const double angles[] = {0.0, 17.0, 45.0, 90.0, 135.0, 180.0, 200.0, -60.0, 271.0, 3600.0};
    for (double degrees : angles) {
        for (double middle : {0.0, 30.0}) {
            const vxGraphics object = Linear::create();
            Linear *t = Linear::of(object);
            t->vert_disp = middle;
            t->generateLines(rect, spacing, degrees);
            const QVector<QLineF> lines = linesInRect(*t, rect);
            ASSERT_FALSE(lines.isEmpty()) << degrees;
            for (const QLineF &l : lines) {
                // Each piece is a stretch of one direction: a rotation by -degrees.
                const double expected = std::fmod(std::fmod(degrees, 180.0) + 180.0, 180.0);
                // Lines have no sense of direction, so angles are compared modulo 180: -60 is
                // expected as 120, and 271 as 91.
                const double direction = std::fmod(l.angle(), 180.0);
                const double turn = std::abs(direction - expected);
                // Rounding can turn a direction of 0 into almost 180, so a difference near 180
                // also counts as equal. Pieces shorter than 1e-6 have no dependable direction and
                // pass.
                EXPECT_TRUE(l.length() < 1e-6 || turn < 1e-6 || std::abs(turn - 180) < 1e-6)
                    << degrees << " " << l.angle();
            }
            // Every piece runs from edge to edge of the rect.
            for (const QLineF &l : lines) {
                for (const QPointF &p : {l.p1(), l.p2()})
                    EXPECT_LT(distanceToBorder(p, rect), 1e-9) << degrees << " " << middle;
            }
            // Neighbouring lines lie `spacing` apart: no point half a spacing inside the rect is
            // further than half of it from a line, and each corner is within one spacing.
            for (int ix = 0; ix <= 12; ++ix) {
                for (int iy = 0; iy <= 5; ++iy) {
                    // A grid of 13 by 6 points from (2, 2) to (58, 23), which keeps half the
                    // spacing of 4 clear of each edge of the 60 by 25 rect.
                    const QPointF p(2 + 56 * ix / 12.0, 2 + 21 * iy / 5.0);
                    EXPECT_LE(nearestInfiniteLine(p, lines), spacing / 2 + 1e-6)
                        << degrees << " " << middle << " at " << p.x() << "," << p.y();
                }
            }
            for (const QPointF &corner :
                 {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
                EXPECT_LE(nearestLine(corner, lines), spacing + 1e-6)
                    << degrees << " " << middle << " at " << corner.x() << "," << corner.y();
            }
        }
    }
}

TEST(LinearStrokesTemplate, NinetyDegreesGivesVerticalLines)
{
    const QRectF rect(0, 0, 20, 50);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    t->generateLines(rect, 5.0, 90.0);
    const QVector<QLineF> lines = linesInRect(*t, rect);
    ASSERT_EQ(lines.size(), 5); // x = 0, 5, 10, 15, 20
    QVector<double> xs;
    for (const QLineF &l : lines) {
        EXPECT_NEAR(l.x1(), l.x2(), 1e-9);
        EXPECT_NEAR(std::abs(l.y2() - l.y1()), 50.0, 1e-9);
        xs.append(l.x1());
    }
    // Sorting frees the check from the order in which the lines are generated. The last line lies
    // exactly on the right edge and must not be lost to rounding.
    std::sort(xs.begin(), xs.end());
    for (int k = 0; k < xs.size(); ++k)
        EXPECT_NEAR(xs[k], 5.0 * k, 1e-9);
}

TEST(LinearStrokesTemplate, SpacingWithoutValueFallsBackAndEndsBounded)
{
    // Spacings 0, negative and NaN use 0.1: over a height of 1.05 that is 11 lines.
    const double fallback[] = {0.0, -2.0, notANumber, -inf};
    for (double spacing : fallback) {
        const vxGraphics object = Linear::create();
        Linear *t = Linear::of(object);
        // The height of 1.05 ends midway between two multiples of 0.1, so rounding cannot add or
        // drop a line: they lie at 0, 0.1 and so on up to 1.0.
        t->generateLines(QRectF(0, 0, 3, 1.05), spacing, 0.0);
        EXPECT_EQ(t->sourceCurves().as<GraphicsGroupData>()->childCount(), 11) << spacing;
    }

    // A vanishing spacing widens to a bounded count that still covers the rect.
    const QRectF rect(0, 0, 1000, 1000);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    t->generateLines(rect, 1e-300, 30.0);
    const QVector<QLineF> lines = linesInRect(*t, rect);
    EXPECT_LE(lines.size(), 2 * Linear::MaxLinesPerSide + 1);
    EXPECT_GT(lines.size(), 100);
    // The widest gap allowed once the line limit takes over. Corners are held to one gap and inner
    // points to half of it, as for ordinary spacings.
    const double widened = 2.0 * 1000 / Linear::MaxLinesPerSide;
    for (const QPointF &p :
         {QPointF(0, 0), QPointF(1000, 0), QPointF(0, 1000), QPointF(1000, 1000)})
        EXPECT_LE(nearestLine(p, lines), widened + 1e-6);
    for (const QPointF &p : {QPointF(500, 333), QPointF(1, 999), QPointF(999, 2)})
        EXPECT_LE(nearestInfiniteLine(p, lines), widened / 2 + 1e-6);
}

TEST(LinearStrokesTemplate, RectWithoutExtentOrOffsetWithoutValueEndsBounded)
{
    struct Case
    {
        QRectF rect;
        double spacing;
        double middle;
        double angle;
    };
    const Case cases[] = {
        {QRectF(0, 0, inf, 10), 1.0, 0.0, 0.0},
        {QRectF(0, 0, notANumber, notANumber), 1.0, 0.0, 0.0},
        {QRectF(0, 0, 10, 10), inf, 0.0, 0.0},
        {QRectF(0, 0, 10, 10), 1.0, notANumber, 0.0},
        {QRectF(0, 0, 10, 10), 1.0, inf, 0.0},
        {QRectF(0, 0, 10, 10), 1.0, 0.0, notANumber},
        {QRectF(0, 0, 0, 0), 1.0, 0.0, 0.0},
        {QRectF(0, 0, -5, -5), 1.0, 0.0, 0.0},
        {QRectF(0, 0, 1e300, 1e300), 1.0, 0.0, 10.0},
    };
    for (const Case &c : cases) {
        const vxGraphics object = Linear::create();
        Linear *t = Linear::of(object);
        t->vert_disp = c.middle;
        t->generateLines(c.rect, c.spacing, c.angle);
        // Only the bound is checked, since some of these inputs have no sensible picture. What
        // matters is that the loop ends and that the step counts as done.
        EXPECT_LE(t->sourceCurves().as<GraphicsGroupData>()->childCount(),
                  2 * Linear::MaxLinesPerSide + 1);
        EXPECT_FALSE(t->baseDirty);
    }
}

TEST(LinearStrokesTemplate, DispersionScattersLineEndsInsideTheRect)
{
    const QRectF rect(0, 0, 50, 50);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    t->dispersion = 2.0;
    t->generateLines(rect, 5.0, 0.0);
    const QVector<QLineF> lines = linesInRect(*t, rect);
    // Evenly spaced lines would number 11, from y = 0 to 50. The check is looser because scattered
    // ends can put a line near an edge outside the rect.
    ASSERT_GT(lines.size(), 5);
    int tilted = 0;
    for (const QLineF &l : lines) {
        if (std::abs(l.y1() - l.y2()) > 1e-9)
            ++tilted;
        for (const QPointF &p : {l.p1(), l.p2()}) {
            EXPECT_GE(p.x(), -1e-9);
            EXPECT_LE(p.x(), 50 + 1e-9);
            EXPECT_GE(p.y(), -1e-9);
            EXPECT_LE(p.y(), 50 + 1e-9);
        }
    }
    EXPECT_GT(tilted, 0);
}

TEST(LinearStrokesTemplate, GenerateAppliesTheGroupsMultipliers)
{
    const QRectF rect(0, 0, 40, 40);
    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    t->interval = 4.0;
    t->setTemplateRect(rect);
    StrokesRenderContext context;
    // The group's factors act on the template's own values: 4 times 2.5 gives a spacing of 10, and
    // 0 plus 90 degrees gives vertical lines.
    context.intervalMul = 2.5;
    context.rotationMul = 90.0;
    t->generate(context);
    const QVector<QLineF> lines = linesInRect(*t, rect);
    ASSERT_EQ(lines.size(), 5); // x = 0, 10, 20, 30, 40
    for (const QLineF &l : lines)
        EXPECT_NEAR(l.x1(), l.x2(), 1e-9);

    // A group multiplier of 0 leaves no spacing: the fallback 0.1 applies.
    t->sourceCurves().as<GraphicsGroupData>()->clear();
    // The group was emptied first, so the 11 curves counted below come from this second run alone.
    context.intervalMul = 0.0;
    context.rotationMul = 0.0;
    t->setTemplateRect(QRectF(0, 0, 2, 1.05));
    t->generate(context);
    EXPECT_EQ(t->sourceCurves().as<GraphicsGroupData>()->childCount(), 11);
}

TEST(LinearStrokesTemplate, ClipKeepsThePartInsideTheRect)
{
    const QRectF rect(0, 0, 10, 10);
    struct Case
    {
        QLineF line;
        bool hits;
        QLineF inside;
    };
    // Lines along an edge count as hits, and the direction of the line is kept. The slanted case
    // runs along x + y = 15: it enters at (5, 10), where y is 10, and leaves at (10, 5), where x
    // is 10.
    const Case cases[] = {
        {QLineF(-5, 5, 15, 5), true, QLineF(0, 5, 10, 5)},
        {QLineF(2, 2, 8, 3), true, QLineF(2, 2, 8, 3)},
        {QLineF(-5, -5, 15, 15), true, QLineF(0, 0, 10, 10)},
        {QLineF(-5, 0, 15, 0), true, QLineF(0, 0, 10, 0)},
        {QLineF(-5, 11, 15, 11), false, QLineF()},
        {QLineF(12, -5, 12, 15), false, QLineF()},
        {QLineF(-5, 20, 20, -5), true, QLineF(5, 10, 10, 5)},
        {QLineF(notANumber, 0, 5, 5), false, QLineF()},
    };
    for (const Case &c : cases) {
        QLineF inside;
        ASSERT_EQ(Linear::clipLine(c.line, rect, inside), c.hits) << c.line.x1();
        if (!c.hits)
            continue;
        EXPECT_NEAR(inside.x1(), c.inside.x1(), 1e-9);
        EXPECT_NEAR(inside.y1(), c.inside.y1(), 1e-9);
        EXPECT_NEAR(inside.x2(), c.inside.x2(), 1e-9);
        EXPECT_NEAR(inside.y2(), c.inside.y2(), 1e-9);
    }
}

TEST(LinearStrokesTemplate, SidesAreMeasuredWithoutTheirExtensions)
{
    // With a and b at zero only the linear terms remain, so the segment runs from d to c + d.
    auto line = [](QPointF from, QPointF to) {
        CubicSegment s;
        s.a = s.b = QPointF();
        s.c = to - from;
        s.d = from;
        s.kind = CubicSegment::Line;
        return s;
    };
    // Extension segments of length 1000 at both ends must not count.
    const CubicSegmentList top = {line({-1000, 0}, {0, 0}), line({0, 0}, {30, 0}),
                                  line({30, 0}, {60, 0}), line({60, 0}, {1060, 0})};
    const CubicSegmentList bottom = {line({-1000, 40}, {0, 40}), line({0, 40}, {40, 40}),
                                     line({40, 40}, {1040, 40})};
    const CubicSegmentList left = {line({0, -1000}, {0, 0}), line({0, 0}, {0, 40}),
                                   line({0, 40}, {0, 1040})};
    // With two segments both count as extensions, which leaves no side in between and a length of
    // 0.
    const CubicSegmentList shortSide = {line({0, 0}, {0, 40}), line({0, 40}, {0, 80})};
    EXPECT_DOUBLE_EQ(Linear::sideLength(top), 60.0);
    EXPECT_DOUBLE_EQ(Linear::sideLength(shortSide), 0.0);
    EXPECT_DOUBLE_EQ(Linear::sideLength({}), 0.0);
    // Width and height are the means of opposite sides: (60 + 40) / 2 = 50 and (40 + 40) / 2 = 40.
    // With the short side as one column the height falls to (40 + 0) / 2 = 20.
    EXPECT_EQ(Linear::rectFromSides(top, bottom, left, left), QRectF(0, 0, 50, 40));
    EXPECT_EQ(Linear::rectFromSides(top, bottom, left, shortSide), QRectF(0, 0, 50, 20));
}

TEST(LinearStrokesTemplate, GenerateMeasuresTheRectAlongTheFormsSides)
{
    auto edge = [](QPointF from, QPointF to) {
        return CurveData::fromLine(QLineF(from, to), Qt::black, Qt::transparent);
    };
    // A trapezoid: rows of 100 and 120, columns of 40 and sqrt(20² + 40²).
    FormCalculator form;
    form.rowEdges = {edge({0, 0}, {100, 0}), edge({0, 40}, {120, 40})};
    form.columnEdges = {edge({0, 0}, {0, 40}), edge({100, 0}, {120, 40})};
    form.rows = form.columns = 1;

    const vxGraphics object = Linear::create();
    Linear *t = Linear::of(object);
    // A rect that must disappear altogether: measuring the form replaces its position as well as
    // its size.
    t->setTemplateRect(QRectF(5, 5, 1, 1));
    StrokesRenderContext context;
    context.form = &form;
    t->generate(context);
    const double height = (40.0 + std::hypot(20.0, 40.0)) / 2.0;
    EXPECT_NEAR(t->templateRect().left(), 0.0, 1e-12);
    EXPECT_NEAR(t->templateRect().top(), 0.0, 1e-12);
    EXPECT_NEAR(t->templateRect().width(), 110.0, 1e-9);
    EXPECT_NEAR(t->templateRect().height(), height, 1e-9);
    // The height is about 42.36 and holds 14 whole intervals of 2.83, which makes 15 lines with
    // the one at 0.
    EXPECT_EQ(linesInRect(*t, t->templateRect()).size(), int(height / 2.83) + 1);

    // A form without edges leaves the rect the template has.
    FormCalculator empty;
    context.form = &empty;
    t->sourceCurves().as<GraphicsGroupData>()->clear();
    t->setTemplateRect(QRectF(0, 0, 30, 10));
    t->generate(context);
    EXPECT_EQ(t->templateRect(), QRectF(0, 0, 30, 10));
    EXPECT_EQ(linesInRect(*t, t->templateRect()).size(), 4); // y = 0, 2.83, 5.66, 8.49
}

} // namespace LinearStrokesTemplateTestFile
