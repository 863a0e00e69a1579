/*
 * Pins down how sections, working layers and plain layers behave in the object tree: which picture
 * a section takes, how resolution, bounds, hits and updates follow from it, and what survives XML
 * and the older binary stream. The tests build small trees from create() and appendChild, hang
 * pictures on sections with setSourcePict, then compare handles, update states or DOM attributes.
 * Parents and children hold each other, so a tree's root goes to a Disposer or is disposed by
 * hand. validateObjects runs first where a fresh update mark matters, or a leftover mark would
 * pass for it.
 */
#include "StreamFixture.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/LrWorkingData.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/TLayerData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace LayerTestFile {

namespace {

// The factor goes to both axes. The tests count on 72 times the factor as resolution and on pixels
// divided by the factor as size: 40 by 20 pixels at 2.0 cover 20 by 10 units at 144.
vxGraphics picture(int width, int height, double factor, QRgb color = 0xff808080u)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return PictData::create(image, factor, factor);
}

GraphicsGroupData *group(const vxGraphics &object)
{
    return object.as<GraphicsGroupData>();
}

// Parents and own pictures hold handles back up the tree; dispose breaks those cycles.
struct Disposer
{
    QVector<vxGraphics> roots;
    // The vector's own handles keep each root alive through its dispose call. Running in a
    // destructor, the clean-up also happens when a failed ASSERT leaves the test early.
    ~Disposer()
    {
        for (const vxGraphics &root : roots)
            root->dispose();
    }
};

// The context stays with the caller, who sets its options beforehand. An element made by a
// QDomDocument is not part of its tree until appended, hence the appendChild; the returned element
// refers to that same node.
QDomElement writeObject(const vxGraphics &object, QDomDocument &document, XmlIoContext &context)
{
    QDomElement element;
    writeGraphicsObject(object, element, typeNameOf(object), document, &context);
    document.appendChild(element);
    return element;
}

// Reading nested layers goes through the object factory, which must know the layer codes.
bool factoryMakesLayers()
{
    return createGraphicsObject(ClassIds::SectionLayer) &&
           createGraphicsObject(ClassIds::WorkingLayer);
}

// A new context means that ids from the writing cannot leak into the reading. A failed readXml
// shows as a null handle, which callers test before touching the copy.
vxGraphics readSection(const QDomElement &element)
{
    vxGraphics section = LrSectionData::create();
    XmlIoContext context;
    if (!section->readXml(element, &context))
        return vxGraphics();
    return section;
}

} // namespace

TEST(LayerTest, PicturesAreInheritedFromTheOwnSectionThenOuterSectionsThenTheDocument)
{
    const vxGraphics document = DocumentData::create(QSizeF(50, 40), 72);
    Disposer disposer{{document}};
    const vxGraphics outer = LrSectionData::create();
    const vxGraphics inner = LrSectionData::create();
    group(DocumentData::model(document))->appendChild(outer);
    group(outer)->appendChild(inner);

    const vxGraphics outerPicture = picture(4, 4, 1.0);
    const vxGraphics innerPicture = picture(4, 4, 1.0);
    const vxGraphics processed = picture(4, 4, 1.0);

    struct Step
    {
        const char *what;
        vxGraphics outerSource, innerSource, innerProcessed;
        vxGraphics expectedSource, expectedSampling;
    };
    // The steps share one pair of sections, so each row gives all three slots, and an empty handle
    // clears what the row before had set. With innerPicture and processed both set the two lookups
    // part ways: the source is innerPicture, sampling yields processed.
    const Step steps[] = {
        {"nothing of its own: the page",
         {},
         {},
         {},
         DocumentData::docPict(document),
         DocumentData::docPict(document)},
        {"the outer section's picture", outerPicture, {}, {}, outerPicture, outerPicture},
        {"its own picture", outerPicture, innerPicture, {}, innerPicture, innerPicture},
        {"a processed picture wins", outerPicture, innerPicture, processed, innerPicture,
         processed},
        {"processed without a source",
         {},
         {},
         processed,
         DocumentData::docPict(document),
         processed},
    };
    ASSERT_TRUE(DocumentData::docPict(document));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        LrSectionData::setSourcePict(outer, step.outerSource);
        LrSectionData::setSourcePict(inner, step.innerSource);
        LrSectionData::setProcessedPict(inner, step.innerProcessed);
        vxGraphics source;
        vxGraphics sampling;
        // The last argument allows the search to go up the tree; with false, as below, the
        // section's own slot alone counts.
        LrSectionData::sourcePict(inner, source, true);
        LrSectionData::samplingPict(inner, sampling);
        EXPECT_EQ(source, step.expectedSource);
        EXPECT_EQ(sampling, step.expectedSampling);
    }

    // With no source of its own and no inheriting allowed, the lookup must fail although the page
    // could have answered. The former picture must still name the section as its parent: emptying
    // the slot does not undo that link.
    vxGraphics own;
    LrSectionData::setSourcePict(inner, vxGraphics());
    EXPECT_FALSE(LrSectionData::sourcePict(inner, own, false));
    EXPECT_EQ(innerPicture.as<GraphicsBaseData>()->parent(), inner);
}

TEST(LayerTest, InheritanceEndsAtAParentThatIsNeitherSectionNorDocument)
{
    const vxGraphics holder = GraphicsGroupData::create();
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{holder}};
    group(holder)->appendChild(section);
    // The handle starts out filled, so the check after the call proves that a failed search
    // empties it rather than leaving the old picture.
    vxGraphics out = picture(2, 2, 1.0);
    EXPECT_FALSE(LrSectionData::sourcePict(section, out, true));
    EXPECT_FALSE(out);
    EXPECT_FALSE(LrSectionData::sourcePict(vxGraphics(), out, true));
}

TEST(LayerTest, ResolutionPropertyFollowsTheSampledPicture)
{
    const vxGraphics outer = LrSectionData::create();
    const vxGraphics inner = LrSectionData::create();
    Disposer disposer{{outer}};
    group(outer)->appendChild(inner);
    // With no picture in reach the answer is 72, not the -1 passed as default. Once the outer
    // section has a picture at factor 4.0, the inner one samples it and reports 72 times 4.0,
    // which is 288.
    EXPECT_EQ(inner->doubleProperty(LrSectionData::DpiPropertyId, -1.0), 72.0);
    LrSectionData::setSourcePict(outer, picture(8, 8, 4.0));
    EXPECT_EQ(inner->doubleProperty(LrSectionData::DpiPropertyId, -1.0), 288.0);
    EXPECT_EQ(inner.as<LrSectionData>()->resolution(), 288.0);
    EXPECT_EQ(inner->doubleProperty(99, -1.0), -1.0);
}

TEST(LayerTest, BoundsFallBackToTheOwnPictureThenToAnEmptyRectangle)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    EXPECT_EQ(section.as<GraphicsBaseData>()->boundingRect(), QRectF(0, 0, 0, 0));
    LrSectionData::setSourcePict(section, picture(40, 20, 2.0));
    EXPECT_EQ(section.as<GraphicsBaseData>()->boundingRect(), QRectF(0, 0, 20, 10));
    const vxGraphics child = picture(10, 10, 1.0);
    child.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(100, 100));
    // One child is enough to take the picture out of the bounds: a union with the picture's 20 by
    // 10 at the origin would give (0, 0, 110, 110), while the child's rectangle alone is expected.
    group(section)->appendChild(child);
    EXPECT_EQ(section.as<GraphicsBaseData>()->boundingRect(), QRectF(100, 100, 10, 10));
}

TEST(LayerTest, ThePictureIsHitWhereNoChildIs)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    // Moved by 100, the 40 by 20 picture covers x from 100 to 140 and y from 0 to 20. So (110, 10)
    // falls inside and (10, 10) outside, and the last two rows miss because of the flags alone.
    const vxGraphics own = picture(40, 20, 1.0);
    own.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(100, 0));
    LrSectionData::setSourcePict(section, own);

    struct Case
    {
        QPointF point;
        bool visible, locked, hit;
    };
    const Case cases[] = {
        {{110, 10}, true, false, true},
        {{10, 10}, true, false, false},
        {{110, 10}, false, false, false},
        {{110, 10}, true, true, false},
    };
    for (const Case &c : cases) {
        own->visible = c.visible;
        own->locked = c.locked;
        // A new record for each case keeps an earlier hit out of a later one. The object it names
        // must be the picture, not the section that was asked.
        HitRecord record;
        record.distance = 1.0;
        EXPECT_EQ(section.as<GraphicsBaseData>()->hitTest(c.point, record), c.hit)
            << c.point.x() << " visible " << c.visible << " locked " << c.locked;
        if (c.hit) {
            EXPECT_EQ(record.object, own);
        }
    }
}

TEST(LayerTest, AnUpdateCycleBringsTheOwnPictureBackToRest)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    const vxGraphics own = picture(4, 4, 1.0);
    LrSectionData::setSourcePict(section, own);
    validateObjects({section});
    EXPECT_EQ(own->updateState, UpdateClean);
    EXPECT_EQ(section->updateState, UpdateClean);

    // Nothing changed since: the next pass finds nothing to do.
    EXPECT_FALSE(updateObject(section));
    postUpdateObject(section);
    endUpdateObject(section);

    // The mark is set on the picture, yet the section's update must report work: it has to look at
    // its source slot as well as its children.
    own->markChanged();
    EXPECT_TRUE(updateObject(section));
}

TEST(LayerTest, ActiveFlagIsClearedThroughNestedLayersOnly)
{
    const vxGraphics top = LrWorkingData::create();
    const vxGraphics nested = LrSectionData::create();
    const vxGraphics plain = GraphicsGroupData::create();
    const vxGraphics hidden = TLayerData::create();
    Disposer disposer{{top}};
    group(top)->appendChild(nested);
    group(top)->appendChild(plain);
    // hidden is a layer below a plain group. clearActive goes from layer to nested layer and does
    // not enter plain, so hidden keeps its flag.
    group(plain)->appendChild(hidden);
    for (const vxGraphics &layer : {top, nested, hidden})
        TLayerData::setActive(layer, true);
    EXPECT_EQ(top->updateState, UpdateChanged);

    // Cleans the marks that setActive left, so that a changed state on nested can come only from
    // clearActive.
    validateObjects({top});
    TLayerData::clearActive(top);
    EXPECT_FALSE(TLayerData::isActive(top));
    EXPECT_FALSE(TLayerData::isActive(nested));
    EXPECT_TRUE(TLayerData::isActive(hidden));
    EXPECT_EQ(nested->updateState, UpdateChanged);

    // nested is inactive by now, so both calls ask for what already holds and must leave it clean:
    // writing the same value is not a change.
    validateObjects({top});
    TLayerData::setActive(nested, false);
    TLayerData::clearActive(nested);
    EXPECT_EQ(nested->updateState, UpdateClean);
}

TEST(LayerTest, SelectionLayerPrefersANestedLayerFoundFromTheEnd)
{
    const vxGraphics outer = LrSectionData::create();
    const vxGraphics first = LrWorkingData::create();
    const vxGraphics last = LrWorkingData::create();
    const vxGraphics direct = picture(2, 2, 1.0);
    const vxGraphics inFirst = picture(2, 2, 1.0);
    const vxGraphics inLast = picture(2, 2, 1.0);
    Disposer disposer{{outer}};
    group(outer)->appendChild(direct);
    group(outer)->appendChild(first);
    group(outer)->appendChild(last);
    group(first)->appendChild(inFirst);
    group(last)->appendChild(inLast);

    struct Case
    {
        const char *what;
        QVector<vxGraphics> selected;
        vxGraphics expected;
    };
    // The children are direct, first and last, in that order. With inFirst and inLast both
    // selected, the search from the end meets last before first; with direct and inFirst selected,
    // first wins over outer. A selected outer is its own answer, even with inLast selected below
    // it.
    const Case cases[] = {
        {"nothing selected", {}, {}},
        {"an object directly inside", {direct}, outer},
        {"nested beats direct", {direct, inFirst}, first},
        {"the last nested layer first", {inFirst, inLast}, last},
        {"the layer itself", {outer, inLast}, outer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const vxGraphics &object : {outer, first, last, direct, inFirst, inLast})
            object->selected = c.selected.contains(object);
        vxGraphics out;
        EXPECT_EQ(TLayerData::findSelectionLayer(outer, out), bool(c.expected));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(LayerTest, SelectionInANestedSectionDoesNotSelectTheOuterLayer)
{
    const vxGraphics outer = LrWorkingData::create();
    const vxGraphics section = LrSectionData::create();
    const vxGraphics inside = picture(2, 2, 1.0);
    Disposer disposer{{outer}};
    group(outer)->appendChild(section);
    group(section)->appendChild(inside);
    inside->selected = true;
    vxGraphics out;
    ASSERT_TRUE(TLayerData::findSelectionLayer(outer, out));
    EXPECT_EQ(out, section);
}

TEST(LayerTest, SectionRoundTripsWithEveryAttributePictureChildrenAndMask)
{
    const vxGraphics section = LrSectionData::create("Portrait");
    Disposer disposer{{section}};
    LrSectionData::setTransparent(section, true);
    LrSectionData::setFusionOfTemplates(section, true);
    const vxGraphics own = picture(6, 3, 2.0, 0xff123456u);
    LrSectionData::setSourcePict(section, own);
    // The result is dropped, so the call matters only for what it leaves in the section; the dpi
    // attribute checked below must then read 72 times 2.0, which is 144.
    section->doubleProperty(LrSectionData::DpiPropertyId, 0);
    const vxGraphics child = GraphicsGroupData::create();
    child->caption = "strokes";
    group(section)->appendChild(child);
    // The mask curve comes from the factory with a real curve code, since reading drops mask
    // entries that are no curves.
    const vxGraphics maskCurve = createGraphicsObject(ClassIds::Curve);
    maskCurve->caption = "outline";
    LrSectionData::vectorMask(section)->addCurve(maskCurve);

    QDomDocument document;
    XmlIoContext context;
    const QDomElement element = writeObject(section, document, context);
    EXPECT_EQ(element.tagName(), "LrSection");
    EXPECT_EQ(element.attribute("dpi"), "144");
    EXPECT_EQ(element.attribute("is_transparent"), "1");
    EXPECT_EQ(element.attribute("fusion_of_templates"), "1");
    EXPECT_NE(own->objectId(), 0u);

    const vxGraphics copy = readSection(element);
    ASSERT_TRUE(copy);
    Disposer copyDisposer{{copy}};
    EXPECT_EQ(copy->caption, "Portrait");
    EXPECT_EQ(copy.as<LrSectionData>()->resolution(), 144.0);
    EXPECT_TRUE(LrSectionData::isTransparent(copy));
    EXPECT_TRUE(LrSectionData::fusionOfTemplates(copy));
    const vxGraphics readPicture = copy.as<LrSectionData>()->ownSourcePict();
    ASSERT_TRUE(readPicture);
    EXPECT_EQ(readPicture.as<GraphicsBaseData>()->parent(), copy);
    EXPECT_EQ(PictData::image(readPicture), PictData::image(own));
    ASSERT_EQ(group(copy)->childCount(), 1);
    EXPECT_EQ(group(copy)->childAt(0)->caption, "strokes");
    ASSERT_TRUE(LrSectionData::hasVectorMask(copy));
    EXPECT_EQ(LrSectionData::vectorMask(copy)->curves().at(0)->caption, "outline");
}

TEST(LayerTest, SectionReadingTakesDefaultsAndThePictureResolution)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    LrSectionData::setSourcePict(section, picture(6, 3, 4.0));
    QDomDocument document;
    XmlIoContext context;
    QDomElement element = writeObject(section, document, context);
    // Without these attributes the flags must come out false, and the resolution must come from
    // the picture read with the section: 72 times 4.0 is 288, not the plain 72.
    for (const char *name : {"dpi", "is_transparent", "fusion_of_templates"})
        element.removeAttribute(name);

    const vxGraphics copy = readSection(element);
    ASSERT_TRUE(copy);
    Disposer copyDisposer{{copy}};
    EXPECT_EQ(copy.as<LrSectionData>()->resolution(), 288.0);
    EXPECT_FALSE(LrSectionData::isTransparent(copy));
    EXPECT_FALSE(LrSectionData::fusionOfTemplates(copy));
}

TEST(LayerTest, PicturesAreWrittenOnlyWhenAskedAndSharedOnesOnce)
{
    const vxGraphics holder = LrWorkingData::create();
    const vxGraphics a = LrSectionData::create();
    const vxGraphics b = LrSectionData::create();
    Disposer disposer{{holder}};
    group(holder)->appendChild(a);
    group(holder)->appendChild(b);
    const vxGraphics shared = picture(4, 4, 1.0);
    LrSectionData::setSourcePict(a, shared);
    LrSectionData::setSourcePict(b, shared);

    QDomDocument without;
    XmlIoContext noPictures;
    noPictures.writePictures = 0;
    const QDomElement bare = writeObject(a, without, noPictures);
    EXPECT_TRUE(bare.firstChildElement("SourcePict").isNull());

    QDomDocument document;
    // One context serves the whole write and so knows which pictures are already out.
    // elementsByTagName returns document order: index 0 is the full picture under a, index 1 the
    // reference under b, marked by href_id.
    XmlIoContext context;
    const QDomElement element = writeObject(holder, document, context);
    const QDomNodeList pictures = element.elementsByTagName("SourcePict");
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_FALSE(pictures.at(0).toElement().hasAttribute("href_id"));
    EXPECT_TRUE(pictures.at(1).toElement().hasAttribute("href_id"));

    if (!factoryMakesLayers())
        GTEST_SKIP() << "the object factory does not make layers yet";
    // The single read context resolves the reference, so both sections must end up with the same
    // picture object and not with two equal ones.
    XmlIoContext readContext;
    const vxGraphics copy = readGraphicsObject(element, &readContext);
    ASSERT_TRUE(copy);
    Disposer copyDisposer{{copy}};
    ASSERT_EQ(group(copy)->childCount(), 2);
    const vxGraphics pa = group(copy)->childAt(0).as<LrSectionData>()->ownSourcePict();
    const vxGraphics pb = group(copy)->childAt(1).as<LrSectionData>()->ownSourcePict();
    EXPECT_TRUE(pa);
    EXPECT_EQ(pa, pb);
}

// A picture whose data does not decode is kept (with no pixels) so that a save writes it back;
// only something that is no picture fails the section.
TEST(LayerTest, SectionReadingFailsOnAnObjectThatIsNoPictureOnly)
{
    struct Case
    {
        const char *what;
        const char *xml;
        bool ok;
        bool undecodedPicture;
    };
    // ok tells whether the section is read at all, undecodedPicture whether it then holds a
    // picture without pixels. A SourcePict of unknown type, or one that is a group, fails the
    // section; dpi text that is no number does not.
    const Case cases[] = {
        {"no picture at all", "<LrSection type=\"16777602\"><Objects/></LrSection>", true, false},
        {"picture without pixels",
         "<LrSection type=\"16777602\"><Objects/><SourcePict type=\"16777728\"/></LrSection>",
         true, true},
        {"picture of no known kind",
         "<LrSection type=\"16777602\"><Objects/><SourcePict type=\"99\"/></LrSection>", false,
         false},
        {"a group where a picture belongs",
         "<LrSection type=\"16777602\"><Objects/><SourcePict type=\"16777472\"><Objects/>"
         "</SourcePict></LrSection>",
         false, false},
        {"unknown dpi text", "<LrSection type=\"16777602\" dpi=\"many\"><Objects/></LrSection>",
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString::fromLatin1(c.xml)));
        const vxGraphics section = readSection(document.documentElement());
        EXPECT_EQ(bool(section), c.ok);
        if (section) {
            const vxGraphics own = section.as<LrSectionData>()->ownSourcePict();
            EXPECT_EQ(bool(own), c.undecodedPicture);
            // own is null in the first and last rows, so isUndecoded must answer false for a null
            // handle too.
            EXPECT_EQ(PictData::isUndecoded(own), c.undecodedPicture);
            section->dispose();
        }
    }
}

TEST(LayerTest, MovingASectionWithoutADocumentMovesItsPicture)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    const vxGraphics own = picture(4, 4, 1.0);
    LrSectionData::setSourcePict(section, own);
    validateObjects({section});
    // The section passes its move on to the picture: the same object stays in the slot, takes over
    // the shift by (5, 7) and is marked for update.
    section.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(5, 7));
    EXPECT_EQ(section.as<LrSectionData>()->ownSourcePict(), own);
    EXPECT_EQ(own.as<GraphicsBaseData>()->transform(), QTransform::fromTranslate(5, 7));
    EXPECT_EQ(own->updateState, UpdateChanged);
}

TEST(LayerTest, AChangedMaskMarksTheSection)
{
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    validateObjects({section});
    EXPECT_FALSE(LrSectionData::hasVectorMask(section));
    // A plain group will do as the curve here, as addCurve takes it without looking at its kind;
    // it is the XML reading that sorts out what is no curve.
    LrSectionData::vectorMask(section)->addCurve(GraphicsGroupData::create());
    EXPECT_TRUE(LrSectionData::hasVectorMask(section));
    EXPECT_EQ(section->updateState, UpdateChanged);
    // The mask pointer is null for an empty handle and for an object that is no section, so
    // callers unsure of the kind must test it.
    EXPECT_EQ(LrSectionData::vectorMask(vxGraphics()), nullptr);
    EXPECT_EQ(LrSectionData::vectorMask(GraphicsGroupData::create()), nullptr);
}

TEST(LayerTest, TypeCodesOfTheLayerFamily)
{
    EXPECT_EQ(TLayerData::create()->classId(), ClassIds::Layer);
    EXPECT_EQ(LrWorkingData::create()->classId(), ClassIds::WorkingLayer);
    const vxGraphics section = LrSectionData::create();
    EXPECT_EQ(section->classId(), ClassIds::SectionLayer);
    EXPECT_TRUE(isSection(section));
    EXPECT_FALSE(isSection(LrWorkingData::create()));
    // newInstance returns a bare pointer; wrapping it at once gives it an owner. It must make a
    // section again, not an object of the base layer class.
    const vxGraphics copy(section->newInstance());
    EXPECT_EQ(copy->classId(), ClassIds::SectionLayer);
}

namespace {

// A free mesh as far as the type code goes; the visitors look at nothing else.
class FreeMeshStandIn : public StrokesGroupData
{
public:
    quint32 classId() const override { return ClassIds::FreeMesh; }
};

} // namespace

TEST(LayerTest, TransparencyRebuildsTheMasksOfDirectStrokesGroupsOnlyOnARealChange)
{
    const vxGraphics section = LrSectionData::create();
    const vxGraphics direct = StrokesGroupData::create();
    const vxGraphics holder = GraphicsGroupData::create();
    const vxGraphics deeper = StrokesGroupData::create();
    Disposer disposer{{section}};
    group(section)->appendChild(direct);
    group(section)->appendChild(holder);
    group(holder)->appendChild(deeper);

    struct Step
    {
        bool value;
        bool touched;
    };
    // From the starting value false the steps go to false, true, true, false. The mask is touched
    // at the second and fourth step, where the value really turns.
    const Step steps[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.value);
        validateObjects({section});
        for (const vxGraphics &g : {direct, deeper})
            g.as<StrokesGroupData>()->maskDirty = false;
        LrSectionData::setTransparent(section, step.value);
        EXPECT_EQ(LrSectionData::isTransparent(section), step.value);
        EXPECT_EQ(direct.as<StrokesGroupData>()->maskDirty, step.touched);
        EXPECT_EQ(direct->updateState == UpdateChanged, step.touched);
        // deeper sits one group further down and must stay as it is, and the section itself is not
        // marked either: the direct strokes group alone carries the change.
        EXPECT_FALSE(deeper.as<StrokesGroupData>()->maskDirty);
        EXPECT_EQ(deeper->updateState, UpdateClean);
        EXPECT_EQ(section->updateState, UpdateClean);
    }
}

TEST(LayerTest, AMaskChangeRendersEveryFreeMeshOfTheSectionAgain)
{
    const vxGraphics section = LrSectionData::create();
    const vxGraphics holder = GraphicsGroupData::create();
    const vxGraphics mesh(new FreeMeshStandIn);
    const vxGraphics plain = StrokesGroupData::create();
    Disposer disposer{{section}};
    group(section)->appendChild(holder);
    // Unlike the transparency change, a mask change has to reach down through plain groups: mesh
    // lies inside holder and is still marked. plain is a direct child but no free mesh, so it
    // stays clean.
    group(holder)->appendChild(mesh);
    group(section)->appendChild(plain);
    validateObjects({section});

    LrSectionData::vectorMask(section)->addCurve(GraphicsGroupData::create());
    EXPECT_EQ(mesh->updateState, UpdateChanged);
    EXPECT_EQ(plain->updateState, UpdateClean);
    EXPECT_EQ(section->updateState, UpdateChanged);
}

namespace {

// The body of a section record of the older stream: an empty group part, the optional picture,
// then the fields that are skipped.
QByteArray sectionStream(bool withPicture, int truncateBy = 0)
{
    StreamBuilder s;
    s.int32(0).string("Section");
    if (withPicture) {
        s.byte(1).record(StreamClasses::BigPict, -1);
        s.float32(0).float32(0).float32(2).float32(2).float32(4).float32(3);
        s.string("text").byte(0).byte(0).byte(0);
        s.string(bmpBytes(QImage(4, 3, QImage::Format_RGB32)));
    } else {
        s.byte(0);
    }
    // These fields take 4 + 4 + 1 + 1 + 1 = 11 bytes. A cut of 1 or 3 bytes falls in the single
    // bytes at the end, a cut of 4 reaches into the second int32.
    s.int32(7).int32(8).byte(1).byte(2).byte(3);
    if (truncateBy == 0)
        return s.finish(StreamClasses::table());
    // Without a class table the stream ends where the record is cut.
    s.data.chop(truncateBy);
    return s.finishBare();
}

// The header has to be read before the record, and a bad header ends the call with the section
// untouched. After a false result the section is still the caller's to dispose.
bool readSectionStream(const QByteArray &bytes, const vxGraphics &section)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    return reader.readHeader() && section.as<GraphicsBaseData>()->readStream(reader);
}

} // namespace

TEST(LayerTest, SectionReadsFromTheOlderStream)
{
    const vxGraphics plain = LrSectionData::create();
    Disposer disposer{{plain}};
    ASSERT_TRUE(readSectionStream(sectionStream(false), plain));
    EXPECT_EQ(plain->caption, "Section");
    EXPECT_FALSE(plain.as<LrSectionData>()->ownSourcePict());
    EXPECT_EQ(plain.as<LrSectionData>()->resolution(), 72.0);

    const vxGraphics pictured = LrSectionData::create();
    Disposer pictureDisposer{{pictured}};
    ASSERT_TRUE(readSectionStream(sectionStream(true), pictured));
    const vxGraphics own = pictured.as<LrSectionData>()->ownSourcePict();
    ASSERT_TRUE(own);
    EXPECT_EQ(PictData::image(own).size(), QSize(4, 3));
    EXPECT_EQ(own.as<GraphicsBaseData>()->parent(), pictured);
    EXPECT_EQ(pictured.as<LrSectionData>()->resolution(), 144.0);

    // Skipped fields still have to be there: a record that ends inside them is an error, though
    // nothing the section keeps is missing.
    for (int cut : {1, 3, 4}) {
        const vxGraphics section = LrSectionData::create();
        EXPECT_FALSE(readSectionStream(sectionStream(false, cut), section)) << cut;
        section->dispose();
    }
}

namespace {

// Reports its own destruction through the flag, which must outlive the object.
class WatchedSection : public LrSectionData
{
public:
    explicit WatchedSection(bool *gone) : gone(gone) {}
    ~WatchedSection() override { *gone = true; }
    bool *gone;
};

} // namespace

TEST(LayerTest, ADisposedSectionWithMaskCurvesAndPicturesIsReleased)
{
    bool gone = false;
    {
        // The inner block ends the local handle before the flag is tested. The picture and the
        // mask curve point back at the section, so dispose has to cut those links; one left over
        // would keep the section alive and gone false.
        const vxGraphics section(new WatchedSection(&gone));
        LrSectionData::setSourcePict(section, picture(2, 2, 1.0));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral(
            "<LrSection><Objects/><VectorMask>"
            "<curve type=\"16786432\"/></VectorMask></LrSection>")));
        XmlIoContext context;
        ASSERT_TRUE(section->readXml(document.documentElement(), &context));
        ASSERT_TRUE(LrSectionData::hasVectorMask(section));
        section->dispose();
    }
    EXPECT_TRUE(gone);
}

} // namespace LayerTestFile
