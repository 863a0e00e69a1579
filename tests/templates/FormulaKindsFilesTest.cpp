/*
 * Checks how five kinds of strokes templates are made, listed, signed and stored, with the `kinds`
 * table as the single source of expected values. Most tests walk that table, make each object by
 * its class code and compare ids, captions, property lists, signatures or XML with the row. The
 * stream test instead builds byte records with the fixture's StreamBytes, in the order base
 * template, linear family, own fields, and reads them back. Adding a row puts a new kind through
 * every table test at once.
 */
#include "templates/CircleStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"

#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"
#include "project/ProjectFileWriter.h"
#include "tests/templates/FormulaKindsFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

using namespace formulakinds;

namespace {

// This run of ids sits unbroken in each kind's property list and is the whole list of a strokes
// clone. It must stay defined above `kinds`, because that table is filled during static
// initialization through with(), which reads it.
const QList<int> GroupCodes = {0x2010000, 0x2020000, 0x2030000, 0x2040000,
                               0x2050000, 0x2060000, 0x2070000, 0x2080000};

// One row of expected answers. A `typePart` of 0 marks a kind whose signature is simply its class
// code, and the signature test skips such rows.
struct Kind
{
    quint32 code;
    const char *element;
    const char *legacyName;
    const char *defaultCaption;
    const char *ownCaption;
    quint64 typePart; // of the signature
    QList<int> parameters; // the list of a template that is no strokes clone
};

// Puts the group ids between the two lists. The tests compare lists in order, so the side an id
// stands on matters: with({}, {0x11000039}) gives nine ids with the parameter last.
QList<int> with(QList<int> before, QList<int> after)
{
    return before + GroupCodes + after;
}

// The names differ within a row on purpose of the checks: the first kind has the default caption
// "Sigmoid" but a new object carries "Wave", and the last has an empty caption of its own. The
// older class names are lookup keys, so their spelling must stay as it is.
const Kind kinds[] = {
    {0x01001102u, "SigmoidStrokesTmpl", "TSigmoidStrokesTemplate", "Sigmoid", "Wave",
     3198129152ull,
     with({}, {0x11000002, 0x11000001, 0x11000004, 0x11000003, 0x11000005, 0x11000006,
               0x11000007, 0x11000008})},
    {0x01001103u, "CircleStrokesTmpl", "TCircleStrokesTemplate", "Circle", "Circle",
     4198129152ull, with({0x11000009, 0x1100000a}, {0x11000001, 0x11000004, 0x11000003})},
    {0x01001105u, "SpiralStrokesTmpl", "TSpiralStrokesTemplate", "Spiral", "Spiral",
     1903161856ull, with({0x11000009}, {0x11000001, 0x11000004, 0x11000003, 0x1100000a})},
    {0x01001104u, "RadialStrokesTmpl", "TRadialStrokesTemplate", "Radial", "Radial",
     903161856ull,
     with({0x11000009, 0x1100000a},
          {0x11000001, 0x11000004, 0x11000003, 0x1100000b, 0x1100000c, 0x1100000d})},
    {0x01001108u, "PeanoStrokesTmpl", "TPianoStrokesTemplate", "Peano", "", 0,
     with({}, {0x11000039})},
};

// Every parameter of the kind away from its default, through the property ids.
void setOddValues(const vxGraphics &object)
{
    object->setDoubleProperty(0x11000001, 1.7);
    object->setDoubleProperty(0x11000002, 12.5);
    object->setDoubleProperty(0x11000003, 20.0);
    object->setDoubleProperty(0x11000004, 0.25);
    // The low hex digit makes each value distinct: 0x11000005 gets 1 + 5 * 0.5 = 3.5 and
    // 0x1100000b gets 6.5. Two parameters swapped between writer and reader would therefore show
    // in the XML.
    for (quint32 id : {0x11000005u, 0x11000006u, 0x11000007u, 0x11000008u, 0x11000009u,
                       0x1100000au, 0x1100000bu})
        object->setDoubleProperty(id, 1.0 + (id & 0xf) * 0.5);
    object->setIntProperty(0x1100000c, 1);
    object->setIntProperty(0x1100000d, 1);
    object->setDoubleProperty(0x11000039, 7.0);
}

} // namespace

TEST(FormulaKinds, FactoryMakesEachKindByCodeAndByOlderClassName)
{
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.element);
        const vxGraphics byCode = createGraphicsObject(k.code);
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the rows after
        // it go unchecked in that run.
        ASSERT_TRUE(byCode);
        EXPECT_EQ(byCode->classId(), k.code);
        EXPECT_EQ(byCode->caption, QString::fromLatin1(k.ownCaption));
        EXPECT_EQ(typeName(k.code), QString::fromLatin1(k.element));
        EXPECT_EQ(defaultCaption(k.code), QString::fromLatin1(k.defaultCaption));
        const vxGraphics instance(byCode->newInstance());
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->classId(), k.code);

        const int index = ObjStreamReader::legacyClassIndex(QString::fromLatin1(k.legacyName));
        // The lookup answers an index, so a negative one has to stop the test before it is used to
        // create an object.
        ASSERT_GE(index, 0);
        const vxGraphics byName = ObjStreamReader::createLegacyObject(index);
        ASSERT_TRUE(byName);
        EXPECT_EQ(byName->classId(), k.code);
    }
}

TEST(FormulaKinds, PropertyListsFollowTheKindsOrder)
{
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.element);
        const vxGraphics object = createGraphicsObject(k.code);
        EXPECT_EQ(StrokesTemplateData::fromHandle(object)->propertyIds(), k.parameters);
        // A strokes clone takes its curves from its source: the engraving groups alone.
        const vxGraphics clone = StrokesTemplateData::fromHandle(object)->makeStrokesClone();
        ASSERT_TRUE(clone);
        // QList equality also covers order and length, so a single parameter id left in the
        // clone's list fails here.
        EXPECT_EQ(StrokesTemplateData::fromHandle(clone)->propertyIds(), GroupCodes);
    }
}

TEST(FormulaKinds, SignaturesStartAtTheKindsTypePartAndWeighEveryParameter)
{
    for (const Kind &k : kinds) {
        if (k.typePart == 0)
            continue; // the Peano kind answers its type code
        SCOPED_TRACE(k.element);
        const vxGraphics object = createGraphicsObject(k.code);
        // The cast is unchecked. A row with a nonzero type part therefore has to be a kind derived
        // from LinearStrokesTemplateData.
        auto *t = static_cast<LinearStrokesTemplateData *>(StrokesTemplateData::fromHandle(object));
        // Only the interval is not 0 by default for the circle, spiral and radial kinds.
        t->angle = t->vert_disp = t->dispersion = 0.0;
        t->interval = 0.0;
        // Only the first kind has these four extra terms; they are cleared too, so that nothing
        // but the type part is left in the sum.
        if (auto *w = SigmoidStrokesTemplateData::of(object))
            w->amplitude_start = w->amplitude_end = w->period = w->phase = 0.0;
        EXPECT_EQ(t->parameterSignature(), k.typePart);
        // Parameters add to the type part with weights of their own. An interval of 2.0 adds
        // 20000000 and a dispersion of 0.01 adds 1000, so the first kind goes from 3198129152 to
        // 3218130152.
        t->interval = 2.0;
        EXPECT_EQ(t->parameterSignature(), k.typePart + 20000000ull);
        t->dispersion = 0.01;
        EXPECT_EQ(t->parameterSignature(), k.typePart + 20000000ull + 1000ull);
        // A sum beyond the 64-bit range leaves the type part.
        t->angle = 1e300;
        // Interval and dispersion are still set here, yet their 20001000 is gone as well: an
        // overflow drops the whole sum, not just the term that caused it.
        EXPECT_EQ(t->parameterSignature(), k.typePart);
    }
    const vxGraphics circle = CircleStrokesTemplateData::create();
    const vxGraphics spiral = SpiralStrokesTemplateData::create();
    // Both objects are at their defaults here, so this guards against two kinds being taken for
    // one another when nothing has been edited.
    EXPECT_NE(circle.as<StrokesTemplateData>()->parameterSignature(),
              spiral.as<StrokesTemplateData>()->parameterSignature());
    const vxGraphics peano = PeanoStrokesTemplateData::create();
    EXPECT_EQ(peano.as<StrokesTemplateData>()->parameterSignature(), 0x01001108u);
}

TEST(FormulaKinds, XmlRoundTripLeavesEveryAttributeAsItWas)
{
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.element);
        const vxGraphics object = createGraphicsObject(k.code);
        setOddValues(object);
        object->caption = QStringLiteral("odd");
        // Taken after the last change to the object, as this text is the reference that the copy
        // is compared with.
        const QString first = canonicalObjectXml(object);
        // The class code is written in decimal: 0x01001102 appears as type="16781570".
        EXPECT_TRUE(first.contains(QStringLiteral("type=\"%1\"").arg(k.code)))
            << first.toStdString();

        QDomDocument doc;
        QDomElement element;
        XmlIoContext writeContext;
        writeGraphicsObject(object, element, QString::fromLatin1(k.element), doc, &writeContext);
        doc.appendChild(element);
        // Reading gets a fresh context, so the copy can rest only on what the element holds and
        // not on state left over from writing.
        XmlIoContext readContext;
        const vxGraphics copy = readGraphicsObject(doc.documentElement(), &readContext);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->classId(), k.code);
        // Comparing the canonical text covers each written attribute without naming it, so a new
        // attribute is tested as soon as it is written.
        EXPECT_EQ(canonicalObjectXml(copy), first);
    }
}

// Older streams: the kind's record follows the linear family's record.
TEST(FormulaKinds, OlderStreamRecordsFollowTheLinearRecord)
{
    {
        StreamBytes s;
        s.baseTemplateRecord();
        s.linearRecord(30.0, 4.0, 10.0, 0.5);
        // Four different values in the order start amplitude, end amplitude, period, phase; a
        // reader that took them in another order would fail the checks below.
        for (double v : {12.0, 3.0, 2.5, 90.0})
            s.real(v);
        // Four more bytes close the record. No field is checked against them, but the reader has
        // to consume them or atEnd() below is false.
        s.bytes.append(4, '\1');
        QBuffer buffer(&s.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader reader(&buffer);
        const vxGraphics object = SigmoidStrokesTemplateData::create();
        const auto *t = SigmoidStrokesTemplateData::of(object);
        ASSERT_TRUE(object.as<GraphicsBaseData>()->readStream(reader));
        EXPECT_TRUE(buffer.atEnd());
        EXPECT_EQ(t->angle, 30.0);
        EXPECT_EQ(t->interval, 4.0);
        EXPECT_EQ(t->amplitude_start, 12.0);
        EXPECT_EQ(t->amplitude_end, 3.0);
        EXPECT_EQ(t->period, 2.5);
        EXPECT_EQ(t->phase, 90.0);
    }
    // These two kinds share one record layout, a centre after the linear part, and both are read
    // back through CircleStrokesTemplateData.
    for (quint32 code : {0x01001103u, 0x01001105u}) {
        StreamBytes s;
        s.baseTemplateRecord();
        s.linearRecord(0.0, 5.0, 0.0, 0.0);
        s.real(-4.0);
        s.real(notANumber); // reads as the default
        QBuffer buffer(&s.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader reader(&buffer);
        const vxGraphics object = createGraphicsObject(code);
        ASSERT_TRUE(object.as<GraphicsBaseData>()->readStream(reader)) << code;
        EXPECT_TRUE(buffer.atEnd());
        EXPECT_EQ(CircleStrokesTemplateData::of(object)->cx, -4.0);
        EXPECT_EQ(CircleStrokesTemplateData::of(object)->cy, 0.0);
        EXPECT_EQ(CircleStrokesTemplateData::of(object)->interval, 5.0);
    }
    {
        StreamBytes s;
        s.baseTemplateRecord();
        s.linearRecord(0.0, 5.0, 0.0, 0.0);
        s.real(1.0);
        s.real(2.0);
        s.real(3.0);
        // Flags are whole bytes and need not be 0 or 1: the 2 has to read as true. The final 9
        // lands in no checked field but must still be consumed.
        s.byte(2);
        s.byte(0);
        s.byte(9);
        QBuffer buffer(&s.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ObjStreamReader reader(&buffer);
        const vxGraphics object = RadialStrokesTemplateData::create();
        const auto *t = RadialStrokesTemplateData::of(object);
        ASSERT_TRUE(object.as<GraphicsBaseData>()->readStream(reader));
        EXPECT_TRUE(buffer.atEnd());
        EXPECT_EQ(t->cx, 1.0);
        EXPECT_EQ(t->cy, 2.0);
        EXPECT_EQ(t->r0, 3.0);
        EXPECT_TRUE(t->autoMode);
        EXPECT_FALSE(t->auto_rnd);

        // Each cut of the record fails.
        for (int length = 0; length < s.bytes.size(); length += 9) {
            // The full record is 150 base bytes, 77 linear bytes and 33 of its own, 260 in all.
            // Steps of 9 end at 252, inside the third double's ten-byte slot, so the cuts fall in
            // all three parts and at varying offsets within fields.
            QByteArray cut = s.bytes.left(length);
            QBuffer shortBuffer(&cut);
            ASSERT_TRUE(shortBuffer.open(QIODevice::ReadOnly));
            ObjStreamReader shortReader(&shortBuffer);
            // A new object for each cut keeps fields filled by an earlier partial read out of the
            // next one.
            const vxGraphics other = RadialStrokesTemplateData::create();
            EXPECT_FALSE(other.as<GraphicsBaseData>()->readStream(shortReader)) << length;
        }
    }
}
