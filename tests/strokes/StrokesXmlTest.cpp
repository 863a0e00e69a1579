/*
 * Checks that strokes templates and strokes groups survive saving to XML and loading again, and
 * that sparse, odd or damaged elements still give defined values. The helpers write an object
 * under a document, usually turn that document into text and parse it again, then read the result
 * into a separate object for comparison. XmlIoContext carries the write options one way and, on
 * reading, a map from object ids to ready-made objects, which must be filled before the read
 * starts. Hand-written elements sit in two tables, each run by one loop that gives every case a
 * new object and a new context.
 */
#include "TestTemplate.h"
#include "tests/support/TestArtifacts.h"

#include "curves/CurveData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>

#include <cmath>

namespace {

// Writes an object into a fresh document; with a context, as the object layer does.
QDomElement writeElement(const vxGraphics &object, XmlIoContext *context, QDomDocument &doc)
{
    // Stays a null element until one of the two branches assigns it, so neither branch may be left
    // without setting it.
    QDomElement element;
    if (context)
        writeGraphicsObject(object, element, QStringLiteral("Object"), doc, context);
    else {
        // Without a context the object layer is bypassed, so the element has to be made here
        // before writeXml() can add to it.
        element = doc.createElement(QStringLiteral("Object"));
        object->writeXml(element, doc, nullptr);
    }
    // Makes the element the root of the document. The readers start from documentElement(), which
    // would be null without this step. The returned QDomElement refers to the same node, so a test
    // that changes attributes through it changes the document too.
    doc.appendChild(element);
    return element;
}

// Reads the element into a new test template, also through a text round trip so that only
// what survives the file counts.
vxGraphics readTemplate(const QDomDocument &doc, XmlIoContext *context = nullptr,
                        vxGraphics into = TestTemplate::create())
{
    // The helper uses EXPECT, not ASSERT, because gtest's ASSERT macros can only return from void
    // functions. A failed parse is therefore reported and the read still runs.
    QDomDocument reparsed;
    EXPECT_TRUE(reparsed.setContent(doc.toString()));
    XmlIoContext own;
    // A caller's context is used if there is one, otherwise a local one with default options. The
    // object read into is the one passed in, so values set on it beforehand can influence the
    // result, as the null_in_cut test needs.
    EXPECT_TRUE(into->readXml(reparsed.documentElement(), context ? context : &own));
    return into;
}

// Builds a 3 by 2 picture of one uniform colour. Since the pixels are all equal, comparing pixel
// (0, 0) is enough to recognise the picture after a round trip.
vxGraphics smallPicture(QRgb colour)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(colour);
    return PictData::create(image, 2.0, 2.0);
}

// Every attribute of the template base at a value other than its default.
void fillDistinct(StrokesTemplateData &t)
{
    // A new template attribute needs a line here and one in expectSameParameters(); with only the
    // second, two untouched defaults would compare equal and prove little. The doubles are
    // compared exactly later, and a value such as 0.35 has no exact binary form, so the text must
    // keep enough digits to parse back to the same double.
    t.enbl_dotted = true;
    t.enbl_width = false;
    t.color_mode = 2;
    t.channel_mask = 0xdeadbeefu;
    t.channel_invert = true;
    t.channel_mode = 3;
    t.color = 0xff102030u;
    t.uplimit = 11;
    t.downlimit = 222;
    t.invert_cont = true;
    t.invert_wdth = true;
    t.invert_dotted = true;
    t.multiplier = 2.75;
    t.static_stroke = true;
    t.curve_cup = 1;
    t.thick_cup = 2;
    // Uses 0 and not -1, because with -1 the attribute is not written at all and could not be
    // compared after a round trip.
    t.null_in_cut = 0;
    t.base_width = 0.35;
    t.black_max_len = 1.5;
    t.black_min_constlen = 0.25;
    t.white_max_len = 2.5;
    t.white_min_const_len = 0.125;
    t.white_down_limit = 99;
    t.setTemplateRect(QRectF(10, 20, 100, 50));
    t.null_tails_count = 3.5;
    t.random_continuity = false;
    t.enbl_basrelief = true;
    t.bsrf_rise = 0.75;
    t.bsrf_smoothness = 6;
    t.bsrf_random = 0.5;
    t.bsrf_front = 1;
    t.width_mode = 2;
    t.smooth_width = 7;
    t.min_length = 0.5;
    t.is_edge = true;
    t.edge_global = false;
    t.edged_dashes = true;
    t.edged_strokes = true;
    t.dashes_orientation = 1;
    t.edge_mul = 1.25;
    t.page_b = 4;
    t.crossed_dir = 3;
    t.length_black = 55.5;
    t.length_white = 12.5;
    t.wrinkles_enbl = false;
}

// Compares two templates field by field. The macro pastes its argument after the dot, so it takes
// accessor calls such as templateRect() as well as plain fields, and it prints the field's text on
// a mismatch. EXPECT lets one run report every differing field instead of stopping at the first.
void expectSameParameters(const StrokesTemplateData &a, const StrokesTemplateData &b)
{
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(enbl_dotted);
    SAME(enbl_width);
    SAME(color_mode);
    SAME(channel_mask);
    SAME(channel_invert);
    SAME(channel_mode);
    SAME(color);
    SAME(uplimit);
    SAME(downlimit);
    SAME(invert_cont);
    SAME(invert_wdth);
    SAME(invert_dotted);
    SAME(multiplier);
    SAME(static_stroke);
    SAME(curve_cup);
    SAME(thick_cup);
    SAME(null_in_cut);
    SAME(base_width);
    SAME(black_max_len);
    SAME(black_min_constlen);
    SAME(white_max_len);
    SAME(white_min_const_len);
    SAME(white_down_limit);
    SAME(templateRect());
    SAME(null_tails_count);
    SAME(random_continuity);
    SAME(enbl_basrelief);
    SAME(bsrf_rise);
    SAME(bsrf_smoothness);
    SAME(bsrf_random);
    SAME(bsrf_front);
    SAME(width_mode);
    SAME(smooth_width);
    SAME(min_length);
    SAME(is_edge);
    SAME(edge_global);
    SAME(edged_dashes);
    SAME(edged_strokes);
    SAME(dashes_orientation);
    SAME(edge_mul);
    SAME(page_b);
    SAME(crossed_dir);
    SAME(length_black);
    SAME(length_white);
    SAME(wrinkles_enbl);
    SAME(caption);
    SAME(visible);
    SAME(locked);
#undef SAME
}

// Round trips a template with its parameters and its four sampling pictures set. The caption and
// the lock are set here because fillDistinct() leaves them alone. The four pictures are different
// greys (00, 40, 80 and c0 per channel), so a picture stored under another one's name would show
// up as a wrong pixel.
TEST(TemplateXml, EveryAttributeRoundTrips)
{
    const vxGraphics original = TestTemplate::create();
    StrokesTemplateData &t = *TestTemplate::of(original);
    fillDistinct(t);
    t.caption = QStringLiteral("Lines");
    t.locked = true;
    t.continuity_pict = smallPicture(0xff000000u);
    t.thickness_pict = smallPicture(0xff404040u);
    t.dashes_pict = smallPicture(0xff808080u);
    t.basrelief_pict = smallPicture(0xffc0c0c0u);

    QDomDocument doc;
    XmlIoContext context;
    writeElement(original, &context, doc);
    const vxGraphics copy = readTemplate(doc);
    const StrokesTemplateData &c = *TestTemplate::of(copy);
    expectSameParameters(t, c);

    // Pictures come back as pictures of their own with the same pixels.
    const std::pair<vxGraphics, vxGraphics> pictures[] = {{t.continuity_pict, c.continuity_pict},
                                                          {t.thickness_pict, c.thickness_pict},
                                                          {t.dashes_pict, c.dashes_pict},
                                                          {t.basrelief_pict, c.basrelief_pict}};
    for (const auto &p : pictures) {
        // Stops before the pixel comparison if a picture was not read, since there would be no
        // image to look at.
        ASSERT_TRUE(p.second);
        // Handles are compared by identity here: an equal handle would mean that the copy shares
        // the original's picture instead of owning one.
        EXPECT_NE(p.first, p.second);
        EXPECT_EQ(PictData::image(p.second).pixel(0, 0), PictData::image(p.first).pixel(0, 0));
    }
    // A read template is generated again.
    EXPECT_TRUE(c.baseDirty);
    EXPECT_TRUE(c.continuityDirty);
    EXPECT_TRUE(c.rebuildDrawing);
}

// Two ways of asking for no pictures must both leave the element out: pass 0 writes with no
// context at all, pass 1 with a context whose writePictures is 0. The round trip above shows the
// opposite case, where a default context does write them.
TEST(TemplateXml, PicturesNeedTheContextOption)
{
    const vxGraphics original = TestTemplate::create();
    TestTemplate::of(original)->dashes_pict = smallPicture(0xff000000u);
    for (int withContext = 0; withContext < 2; ++withContext) {
        QDomDocument doc;
        XmlIoContext context;
        context.writePictures = 0;
        const QDomElement e = writeElement(original, withContext ? &context : nullptr, doc);
        EXPECT_TRUE(e.firstChildElement(QStringLiteral("dashes_pict")).isNull());
    }
}

// Gives the template a stroke, a base curve and a transform, then writes it without a context. The
// stroke and the curve must be absent from the element, while the transform must still be there.
// The copy therefore has translation (3, 4) but no strokes and no curves, and baseDirty tells that
// its base has to be generated again.
TEST(TemplateXml, WithoutContextNothingRenderedIsWritten)
{
    const vxGraphics original = TestTemplate::create();
    StrokesTemplateData &t = *TestTemplate::of(original);
    t.append(GraphicsGroupData::create()); // a stroke
    t.sourceCurves().as<GraphicsGroupData>()->append(GraphicsGroupData::create());
    t.changeTransform(QTransform::fromTranslate(3, 4));

    QDomDocument doc;
    const QDomElement e = writeElement(original, nullptr, doc);
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("Rendered")).isNull());
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("source_curves")).isNull());
    EXPECT_FALSE(e.firstChildElement(QStringLiteral("Transform")).isNull());

    const vxGraphics copy = readTemplate(doc);
    const StrokesTemplateData &c = *TestTemplate::of(copy);
    EXPECT_EQ(c.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_EQ(c.sourceCurves().as<GraphicsGroupData>()->childCount(), 0);
    EXPECT_EQ(c.strokesCount(), 0);
    EXPECT_TRUE(c.baseDirty);
}

// Counterpart of the test above: with writeRendered set, the strokes go into a Rendered element
// with its own Objects and Transform, and the base curves go into source_curves beside it, as a
// direct child of the template's element.
TEST(TemplateXml, RenderedWritesTheStrokesAndTheBaseCurves)
{
    const vxGraphics original = TestTemplate::create();
    StrokesTemplateData &t = *TestTemplate::of(original);
    t.changeTransform(QTransform::fromTranslate(1, 2));
    t.sourceCurves().as<GraphicsGroupData>()->append(GraphicsGroupData::create());
    t.sourceCurves().as<GraphicsGroupData>()->append(GraphicsGroupData::create());

    QDomDocument doc;
    XmlIoContext context;
    context.writeRendered = 1;
    // Starts at 0 so that a compression setting left behind by the writer would be visible
    // afterwards. The empty optionStack checks the same thing from the other side: each saved set
    // of options was taken off again.
    context.compressCurves = 0;
    const QDomElement e = writeElement(original, &context, doc);
    // The options are back as they were, the strokes were written compressed.
    EXPECT_EQ(context.compressCurves, 0);
    EXPECT_TRUE(context.optionStack.isEmpty());
    const QDomElement rendered = e.firstChildElement(QStringLiteral("Rendered"));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_FALSE(rendered.firstChildElement(QStringLiteral("Objects")).isNull());
    EXPECT_FALSE(rendered.firstChildElement(QStringLiteral("Transform")).isNull());
    EXPECT_FALSE(e.firstChildElement(QStringLiteral("source_curves")).isNull());

    const vxGraphics copy = readTemplate(doc);
    const StrokesTemplateData &c = *TestTemplate::of(copy);
    EXPECT_EQ(c.transform(), QTransform::fromTranslate(1, 2));
    ASSERT_TRUE(c.sourceCurves());
    // Two curves were appended and two must come back, but in a group of the copy's own; sharing
    // the original's group would let a change in one template reach the other.
    EXPECT_NE(c.sourceCurves(), t.sourceCurves());
    EXPECT_EQ(c.sourceCurves().as<GraphicsGroupData>()->childCount(), 2);
    copy->dispose();
}

// The value -1 marks null_in_cut as not applicable, and it is kept by the object, not by the file:
// the attribute is simply not written. A reader meeting no attribute normally takes 1, as the
// first hand-written case shows, so the -1 must already be set on the receiving template before
// readXml() runs. That is why this test prepares its own target instead of letting readTemplate()
// create one.
TEST(TemplateXml, NullInCutNotApplicableStaysOff)
{
    const vxGraphics original = TestTemplate::create();
    TestTemplate::of(original)->null_in_cut = -1;
    QDomDocument doc;
    const QDomElement e = writeElement(original, nullptr, doc);
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("null_in_cut")));
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("page_b")));

    const vxGraphics kind = TestTemplate::create();
    TestTemplate::of(kind)->null_in_cut = -1;
    readTemplate(doc, nullptr, kind);
    EXPECT_EQ(TestTemplate::of(kind)->null_in_cut, -1);
    EXPECT_EQ(TestTemplate::of(kind)->page_b, 0);
}

// Hand-written elements with what older files and other writers leave out.
struct FileCase
{
    // Shown by SCOPED_TRACE when a check fails, since the cases share one test body.
    const char *name;
    const char *xml;
    // Runs on the template after the read. An ASSERT inside it leaves only this function, so the
    // loop goes on to the next case.
    std::function<void(const StrokesTemplateData &)> check;
};

// Types are written in decimal: 16777472 is 0x01000100, the group class id that the source curves
// case below compares with, and 16777728 is 0x01000200, used where a picture is meant.
const FileCase fileCases[] = {
    {"missing attributes take the read defaults", "<T type='16781808'/>",
     [](const StrokesTemplateData &t) {
         // These are the values for attributes that are absent, and they are not simply zero:
         // white lengths fall back to 0.1 but black_max_len to 0.0. Several cases further down
         // expect the same numbers for rejected input, so changing a read default means changing
         // those cases too.
         EXPECT_EQ(t.multiplier, 1.0);
         EXPECT_EQ(t.white_max_len, 0.1);
         EXPECT_EQ(t.white_min_const_len, 0.1);
         EXPECT_EQ(t.black_max_len, 0.0);
         EXPECT_EQ(t.channel_mode, 1);
         EXPECT_EQ(t.downlimit, 0);
         EXPECT_EQ(t.bsrf_smoothness, 4);
         EXPECT_EQ(t.smooth_width, 0);
         EXPECT_EQ(t.length_black, 30.0);
         EXPECT_EQ(t.length_white, 10.0);
         EXPECT_TRUE(t.edge_global);
         EXPECT_TRUE(t.enbl_width);
         EXPECT_FALSE(t.random_continuity);
         EXPECT_TRUE(t.wrinkles_enbl);
         EXPECT_EQ(t.null_in_cut, 1);
     }},
    {"older tails flag off", "<T null_tails='0' null_tails_count='3'/>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_tails_count, 0.0); }},
    {"older tails flag on", "<T null_tails='1' null_tails_count='3'/>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.null_tails_count, 3.0); }},
    {"template rect", "<T cb_l='10' cb_t='20' cb_r='110' cb_b='70'/>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.templateRect(), QRectF(10, 20, 100, 50)); }},
    {"dash orientation is a truncated double", "<T dashes_orientation='2.9'/>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.dashes_orientation, 2); }},
    {"unparsable numbers read as zero", "<T uplimit='abc' multiplier='x' color='-1'/>",
     [](const StrokesTemplateData &t) {
         // Unparsable text is treated differently from a missing attribute: multiplier='x' gives
         // 0.0, whereas no multiplier gives 1.0. The colour is unsigned, so '-1' counts as
         // unparsable and gives 0, not 0xffffffff.
         EXPECT_EQ(t.uplimit, 0);
         EXPECT_EQ(t.multiplier, 0.0);
         EXPECT_EQ(t.color, 0u);
     }},
    // Out-of-range values: the attribute's read default, never a value the passes choke on.
    {"non-finite numbers",
     "<T multiplier='nan' base_width='inf' bsrf_rise='-inf' cb_r='1e999' "
     "length_black='nan' dashes_orientation='1e300'/>",
     [](const StrokesTemplateData &t) {
         // Here 'nan' does parse as a double, so it is the check for finite values that turns it
         // into the read default 1.0, unlike the 'x' above, which ends as 0.0.
         EXPECT_EQ(t.multiplier, 1.0);
         EXPECT_EQ(t.base_width, 0.0);
         EXPECT_EQ(t.bsrf_rise, 1.0);
         EXPECT_EQ(t.templateRect(), QRectF());
         EXPECT_EQ(t.length_black, 30.0);
         // 1e300 is finite, so it passes that check and is clamped to the largest 32-bit int
         // instead of taking a default. Converting such a double to int without clamping is
         // undefined in C++.
         EXPECT_EQ(t.dashes_orientation, 2147483647);
     }},
    {"negative dash lengths", "<T black_max_len='-1' white_min_const_len='-0.5'/>",
     [](const StrokesTemplateData &t) {
         // Each length falls back to its own read default, so two negative inputs end as two
         // different numbers, 0.0 and 0.1.
         EXPECT_EQ(t.black_max_len, 0.0);
         EXPECT_EQ(t.white_min_const_len, 0.1);
     }},
    {"huge smoothing windows", "<T smooth_width='2000000000' bsrf_smoothness='-7'/>",
     [](const StrokesTemplateData &t) {
         // 2000000000 still fits a 32-bit int, whose maximum is 2147483647, so it is a range limit
         // that rejects it and not a failed conversion.
         EXPECT_EQ(t.smooth_width, 0);
         EXPECT_EQ(t.bsrf_smoothness, 4);
     }},
    {"unknown thickness response", "<T width_mode='9'/>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.width_mode, 0); }},
    {"integer overflow", "<T uplimit='99999999999' channel_mask='99999999999'/>",
     [](const StrokesTemplateData &t) {
         // 99999999999 is beyond both the signed and the unsigned 32-bit range, so the conversion
         // itself fails and gives 0.
         EXPECT_EQ(t.uplimit, 0);
         EXPECT_EQ(t.channel_mask, 0u);
     }},
    {"a sampling picture that is a group", "<T><continuity_pict type='16777472'/></T>",
     [](const StrokesTemplateData &t) { EXPECT_FALSE(t.continuity_pict); }},
    {"source curves that are a picture", "<T><source_curves type='16777728'/></T>",
     [](const StrokesTemplateData &t) {
         // A child of the wrong kind must not take the place of the base curves. The template
         // still has to hold a group afterwards, because other code calls as<GraphicsGroupData>()
         // on this handle.
         ASSERT_TRUE(t.sourceCurves());
         EXPECT_EQ(t.sourceCurves()->classId(), 0x01000100u);
     }},
    {"source curves of an unknown type", "<T><source_curves type='99'/></T>",
     [](const StrokesTemplateData &t) { EXPECT_TRUE(t.sourceCurves()); }},
    {"clone whose source is not a template",
     "<T is_clone_strokes='true'><SourceStrokes type='16777472'/></T>",
     [](const StrokesTemplateData &t) {
         // The flag and the source go together: when the source is refused, the clone flag is
         // cleared as well, so the template does not claim to be a clone with nothing behind it.
         EXPECT_FALSE(t.is_clone_strokes);
         EXPECT_FALSE(t.sourceStrokes());
     }},
    {"rendered strokes that are not curves",
     "<T><Rendered type='16781808'><Objects><GraphGroup type='16777472'/></Objects></Rendered></T>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.strokesCount(), 0); }},
    {"an empty rendered element reads the element itself", "<T caption='outer'><Rendered/></T>",
     [](const StrokesTemplateData &t) { EXPECT_EQ(t.caption, QStringLiteral("outer")); }},
};

// Runs the table above. Template and context are created inside the loop, so neither attributes
// nor remembered objects pass from one case to the next. Each of these reads must succeed, however
// odd the values are; bad input changes the result, not the return value.
TEST(TemplateXml, HandWrittenElements)
{
    for (const FileCase &c : fileCases) {
        SCOPED_TRACE(c.name);
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QString::fromLatin1(c.xml)));
        const vxGraphics t = TestTemplate::create();
        XmlIoContext context;
        EXPECT_TRUE(t->readXml(doc.documentElement(), &context));
        c.check(*TestTemplate::of(t));
    }
}

// Places the clone ahead of its source, so on reading the source is first met through the clone
// and only later as a child of the group. Both mentions must lead to one object, otherwise the
// clone would follow a private copy and miss changes to the real source.
TEST(TemplateXml, ClonesKeepTheirSourceShared)
{
    // A group holding a clone before its source, both kept under their ids.
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics source = TestTemplate::create();
    TestTemplate::of(source)->multiplier = 4.0;
    const vxGraphics clone = TestTemplate::of(source)->makeStrokesClone();
    group.as<StrokesGroupData>()->appendChild(clone);
    group.as<StrokesGroupData>()->appendChild(source);

    QDomDocument doc;
    XmlIoContext context;
    writeElement(group, &context, doc);
    EXPECT_TRUE(doc.toString().contains(QStringLiteral("is_clone_strokes=\"true\"")));

    // Test kinds are not in the type table: the read context is given objects for their ids.
    XmlIoContext readContext;
    // The keys must be the ids that were written, since the reader finds the prepared templates by
    // them. The ids are taken after the write here; the group test below collects them before its
    // write and uses ensureObjectId() for that.
    readContext.objects.insert(clone->objectId(), TestTemplate::create());
    readContext.objects.insert(source->objectId(), TestTemplate::create());
    const vxGraphics copy(new StrokesGroupData);
    ASSERT_TRUE(copy->readXml(doc.documentElement(), &readContext));
    const StrokesGroupData &g = *copy.as<StrokesGroupData>();
    ASSERT_EQ(g.childCount(), 2);
    const StrokesTemplateData *c = StrokesTemplateData::fromHandle(g.childAt(0));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->is_clone_strokes);
    // Compares handles, so an equal but separate template would fail. The multiplier of 4.0 on the
    // next line shows that the shared object also received the source's own attributes.
    EXPECT_EQ(c->sourceStrokes(), g.childAt(1));
    EXPECT_EQ(TestTemplate::of(g.childAt(1))->multiplier, 4.0);
    group->dispose();
    copy->dispose();
}

// Group ------------------------------------------------------------------------------------------

vxGraphics roundTripGroup(const vxGraphics &group, XmlIoContext &writeContext,
                          XmlIoContext &readContext, bool *ok = nullptr)
{
    // Writing and reading use separate contexts, so what the writer remembers cannot help the
    // reader; the caller can put prepared objects into the read context first. The caller also
    // disposes of the returned group.
    QDomDocument doc;
    writeElement(group, &writeContext, doc);
    QDomDocument reparsed;
    EXPECT_TRUE(reparsed.setContent(doc.toString()));
    const vxGraphics copy(new StrokesGroupData);
    const bool read = copy->readXml(reparsed.documentElement(), &readContext);
    // With ok given, the caller judges the result of the read; without it, a failed read is
    // reported as a test failure here.
    if (ok)
        *ok = read;
    else
        EXPECT_TRUE(read);
    return copy;
}

// Round trips a group with its settings, mask map, source picture and three templates. The numbers
// are picked to differ from the read defaults seen in the table below, for instance interval_mul
// 1.5 against 1.0, so an attribute that was dropped cannot pass unnoticed.
TEST(StrokesGroupXml, AttributesMaskAndTemplatesRoundTrip)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    g.caption = QStringLiteral("Strokes");
    g.dpi = 150;
    g.interval_mul = 1.5;
    g.thickness_mul = 0.75;
    g.rotation_mul = 12.5;
    g.enbl_move = false;
    g.mask_enabled = true;
    g.invert_mask = true;
    g.tolerance = 7;
    g.transsparency = 40;
    g.is_transparent = true;
    g.joined_mask = false;
    g.mask_resolution_dpi = 300;
    // The fractions make the integer storage visible: x 1.4 becomes 1 and y 2.6 becomes 3, so the
    // copy cannot simply equal this rectangle.
    g.mask_map_rect = QRectF(1.4, 2.6, 30.2, 40.7);
    QImage map(5, 4, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    // One black pixel off the diagonal of a white, non-square map: swapped axes or a mirrored
    // image would move it away from (2, 1).
    map.setPixel(2, 1, 0xff000000u);
    g.maskMap = map;
    const vxGraphics picture = smallPicture(0xff336699u);
    g.setSourcePicture(picture);
    // The multipliers double as position marks. The loop at the end expects 0.5 + i for child i,
    // which holds only if the order is kept; these values are exact in binary, so EXPECT_EQ is
    // suitable.
    for (double m : {0.5, 1.5, 2.5}) {
        const vxGraphics t = TestTemplate::create();
        TestTemplate::of(t)->multiplier = m;
        g.appendChild(t);
    }

    XmlIoContext writeContext;
    XmlIoContext readContext;
    // Test kinds are not in the type table: the read context is given objects for their ids.
    for (const vxGraphics &child : g.childList())
        readContext.objects.insert(child->ensureObjectId(), TestTemplate::create());
    const vxGraphics copy = roundTripGroup(handle, writeContext, readContext);
    const StrokesGroupData &c = *copy.as<StrokesGroupData>();

    EXPECT_EQ(c.caption, g.caption);
    EXPECT_EQ(c.interval_mul, 1.5);
    EXPECT_EQ(c.thickness_mul, 0.75);
    EXPECT_EQ(c.rotation_mul, 12.5);
    EXPECT_FALSE(c.enbl_move);
    EXPECT_TRUE(c.mask_enabled);
    EXPECT_TRUE(c.invert_mask);
    EXPECT_EQ(c.tolerance, 7);
    EXPECT_EQ(c.transsparency, 40);
    EXPECT_TRUE(c.is_transparent);
    EXPECT_FALSE(c.joined_mask);
    EXPECT_EQ(c.mask_resolution_dpi, 300);
    // Stored as the integer rectangle.
    EXPECT_EQ(c.mask_map_rect, QRectF(QRectF(1.4, 2.6, 30.2, 40.7).toRect()));
    EXPECT_EQ(c.maskMap.size(), map.size());
    EXPECT_EQ(c.maskMap.pixel(2, 1), 0xff000000u);
    EXPECT_EQ(c.maskMap.pixel(0, 0), 0xffffffffu);
    EXPECT_TRUE(c.maskDirty);
    EXPECT_FALSE(c.mask_changed); // a transparent mask needs no new overlay
    ASSERT_TRUE(c.ownSourcePicture());
    EXPECT_EQ(PictData::image(c.ownSourcePicture()).pixel(0, 0), 0xff336699u);
    // The resolution is compared with that of the picture that was read, not with the 150 set
    // above. Without a source picture it reads as 0.0, which the next test checks.
    EXPECT_EQ(c.dpi, double(PictData::dpi(c.ownSourcePicture())));
    EXPECT_TRUE(c.renderComplete);

    ASSERT_EQ(c.childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TestTemplate::of(c.childAt(i))->multiplier, 0.5 + i);
        // Children must point to the new group; the prepared templates had no link to it before
        // the read.
        EXPECT_EQ(TestTemplate::of(c.childAt(i))->parent(), copy);
    }
    handle->dispose();
    copy->dispose();
}

// A fresh group writes no element or attribute for a mask it does not have. The second half reads
// that bare element straight from the document, without going through text, and expects an opaque
// mask and no resolution.
TEST(StrokesGroupXml, WithoutMaskMapNoMaskDataIsWrittenAndReadsOpaque)
{
    const vxGraphics handle = StrokesGroupData::create();
    QDomDocument doc;
    XmlIoContext context;
    const QDomElement e = writeElement(handle, &context, doc);
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("MaskData")).isNull());
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("mask_enabled")));
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("VectorMask")).isNull());
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("Wrinckles")).isNull());

    XmlIoContext readContext;
    const vxGraphics copy(new StrokesGroupData);
    ASSERT_TRUE(copy->readXml(e, &readContext));
    EXPECT_FALSE(copy.as<StrokesGroupData>()->is_transparent);
    EXPECT_EQ(copy.as<StrokesGroupData>()->dpi, 0.0);
}

// Switching a painted mask off must not lose it at the next save: the map and its settings
// are written and read back, and the mask stays off.
TEST(StrokesGroupXml, PaintedMaskSwitchedOffKeepsItsMap)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    QImage map(4, 3, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    map.setPixel(1, 2, 0xff000000u);
    g.maskMap = map;
    g.mask_map_rect = QRectF(2, 3, 4, 3);
    g.mask_enabled = false;
    g.invert_mask = true;
    g.tolerance = 12;
    g.mask_resolution_dpi = 150;

    QDomDocument doc;
    XmlIoContext context;
    const QDomElement e = writeElement(handle, &context, doc);
    // Off is expressed by leaving the attribute out, so the presence of MaskData alone must not
    // switch the mask on when the file is read.
    EXPECT_FALSE(e.hasAttribute(QStringLiteral("mask_enabled")));
    ASSERT_FALSE(e.firstChildElement(QStringLiteral("MaskData")).isNull());
    // Kept for the checks outside the program (xmllint, decoding the map with other tools).
    QFile artifact(testArtifactPath(QStringLiteral("strokes"), QStringLiteral("mask_off.xml")));
    // The file must open, or the test ends here before the read checks; the artifact directory has
    // to be writable.
    ASSERT_TRUE(artifact.open(QIODevice::WriteOnly));
    artifact.write(doc.toByteArray());
    artifact.close();

    QDomDocument reparsed;
    ASSERT_TRUE(reparsed.setContent(doc.toString()));
    const vxGraphics copy(new StrokesGroupData);
    ASSERT_TRUE(copy->readXml(reparsed.documentElement(), &context));
    const StrokesGroupData &c = *copy.as<StrokesGroupData>();
    EXPECT_FALSE(c.mask_enabled);
    // Checked with ASSERT because the pixel lookups below need a map of at least this size.
    ASSERT_EQ(c.maskMap.size(), map.size());
    EXPECT_EQ(c.maskMap.pixel(1, 2), 0xff000000u);
    EXPECT_EQ(c.maskMap.pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(c.mask_map_rect, QRectF(2, 3, 4, 3));
    EXPECT_TRUE(c.invert_mask);
    EXPECT_EQ(c.tolerance, 12);
    EXPECT_EQ(c.mask_resolution_dpi, 150);
    handle->dispose();
    copy->dispose();
}

// A group with both a mask map and mask curves writes MaskData and VectorMask side by side, and
// both can carry the same settings. The test makes them disagree, 5 in one and 77 in the other,
// and expects 77. The edits go through element handles that share the document's nodes, so the
// later read of e sees them.
TEST(StrokesGroupXml, VectorMaskAttributesWinOverTheRasterMask)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    g.mask_enabled = true;
    g.maskMap = QImage(2, 2, QImage::Format_ARGB32);
    g.maskMap.fill(Qt::white);
    g.curveList().append(CurveData::create());
    g.curveList().append(CurveData::create());

    QDomDocument doc;
    XmlIoContext context;
    QDomElement e = writeElement(handle, &context, doc);
    QDomElement vector = e.firstChildElement(QStringLiteral("VectorMask"));
    ASSERT_FALSE(vector.isNull());
    e.firstChildElement(QStringLiteral("MaskData"))
        .setAttribute(QStringLiteral("transsparency"), 5);
    vector.setAttribute(QStringLiteral("transsparency"), 77);
    vector.setAttribute(QStringLiteral("joined_mask"), 0);

    XmlIoContext readContext;
    const vxGraphics copy(new StrokesGroupData);
    ASSERT_TRUE(copy->readXml(e, &readContext));
    const StrokesGroupData &c = *copy.as<StrokesGroupData>();
    EXPECT_EQ(c.transsparency, 77);
    EXPECT_FALSE(c.joined_mask);
    EXPECT_EQ(c.curves().size(), 2);
    handle->dispose();
    copy->dispose();
}

// One hand-written group element. Unlike the template cases it also states whether readXml()
// should succeed, because broken mask data makes the whole read fail. The check may be null, which
// is used for the cases that are expected to fail.
struct GroupFileCase
{
    const char *name;
    const char *xml;
    bool readOk;
    std::function<void(const StrokesGroupData &)> check;
};

// Two kinds of bad input are kept apart here. Unsuitable children, an empty picture or numbers out
// of range are dropped or replaced and the read succeeds. Mask image data that is absent for an
// enabled mask, or damaged even for a disabled one, makes it return false.
const GroupFileCase groupFileCases[] = {
    {"defaults", "<G/>", true,
     [](const StrokesGroupData &g) {
         EXPECT_EQ(g.interval_mul, 1.0);
         EXPECT_EQ(g.thickness_mul, 1.0);
         EXPECT_EQ(g.rotation_mul, 0.0);
         EXPECT_TRUE(g.enbl_move);
         EXPECT_FALSE(g.mask_enabled);
     }},
    {"empty SourcePict is ignored", "<G><SourcePict type='16777728'/></G>", true,
     [](const StrokesGroupData &g) { EXPECT_FALSE(g.ownSourcePicture()); }},
    {"SourcePict that is not a picture",
     "<G><SourcePict type='16777472'><Objects/></SourcePict></G>", true,
     [](const StrokesGroupData &g) { EXPECT_FALSE(g.ownSourcePicture()); }},
    {"children that are not templates",
     "<G><Objects><GraphGroup type='16777472'/><Pict type='16777728'/></Objects></G>", true,
     [](const StrokesGroupData &g) { EXPECT_EQ(g.childCount(), 0); }},
    {"non-finite multipliers", "<G interval_mul='inf' thickness_mul='nan' rotation_mul='1e999'/>",
     true,
     [](const StrokesGroupData &g) {
         EXPECT_EQ(g.interval_mul, 1.0);
         EXPECT_EQ(g.thickness_mul, 1.0);
         EXPECT_EQ(g.rotation_mul, 0.0);
     }},
    {"enabled mask without image data fails", "<G mask_enabled='1'><MaskData/></G>", false,
     nullptr},
    {"enabled mask without its element fails", "<G mask_enabled='1'/>", false, nullptr},
    {"disabled mask with damaged image data fails", "<G><MaskData>bm90IGFuIGltYWdl</MaskData></G>",
     false, nullptr},
    {"mask values out of range", "<G><VectorMask transsparency='99999' is_transparent='1'/></G>",
     true,
     [](const StrokesGroupData &g) {
         // Refusing one attribute does not discard its neighbours: transsparency 99999 becomes 0
         // while is_transparent from the same element is still taken.
         EXPECT_EQ(g.transsparency, 0);
         EXPECT_TRUE(g.is_transparent);
     }},
};

// Runs the group table with a new group and context for each case. The group is disposed of after
// a failed read too, since it may have been partly filled.
TEST(StrokesGroupXml, HandWrittenElements)
{
    for (const GroupFileCase &c : groupFileCases) {
        SCOPED_TRACE(c.name);
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QString::fromLatin1(c.xml)));
        const vxGraphics group(new StrokesGroupData);
        XmlIoContext context;
        EXPECT_EQ(group->readXml(doc.documentElement(), &context), c.readOk);
        // Calling an empty std::function would throw, so the cases without a check are skipped
        // here.
        if (c.check)
            c.check(*group.as<StrokesGroupData>());
        group->dispose();
    }
}

// Needs a mask map so that the writer produces a MaskData element to edit. The value 2000000000
// fits an int, so the default of 0 comes from a range limit and not from a conversion error.
TEST(StrokesGroupXml, MaskToleranceOutOfRangeReadsTheDefault)
{
    const vxGraphics handle = StrokesGroupData::create();
    StrokesGroupData &g = *handle.as<StrokesGroupData>();
    g.mask_enabled = true;
    g.maskMap = QImage(2, 2, QImage::Format_ARGB32);
    QDomDocument doc;
    XmlIoContext context;
    QDomElement e = writeElement(handle, &context, doc);
    e.firstChildElement(QStringLiteral("MaskData"))
        .setAttribute(QStringLiteral("tolerance"), 2000000000);
    const vxGraphics copy(new StrokesGroupData);
    ASSERT_TRUE(copy->readXml(e, &context));
    EXPECT_EQ(copy.as<StrokesGroupData>()->tolerance, 0);
}

// Feeds a group nested two deep to a strokes group, which accepts templates as children. The read
// must succeed, leave the child list empty and let go of what it dropped. The inner group matters
// because a dropped object with a child of its own has links that must be undone as well.
TEST(StrokesGroupXml, ChildrenThatAreNotTemplatesAreDroppedAndReleased)
{
    // A damaged file puts a plain group (with a child of its own) into a strokes group.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<StrokesGroup type=\"16793856\"><Objects><GraphGroup type=\"16777472\"><Objects>"
        "<GraphGroup type=\"16777472\"/></Objects></GraphGroup></Objects></StrokesGroup>")));
    const vxGraphics group(new StrokesGroupData);
    XmlIoContext context;
    ASSERT_TRUE(group->readXml(doc.documentElement(), &context));
    EXPECT_EQ(group.as<StrokesGroupData>()->childCount(), 0);
    // Nothing dropped still points at the group: our handle is its only holder.
    EXPECT_EQ(group->ref.loadRelaxed(), 1);
    // Comes after the count was checked, because disposing may itself release links and hide one
    // that was left over.
    group->dispose();
}

} // namespace
