/*
 * Checks the document: a page with a size in millimetres and a resolution, pictures placed on it,
 * a composite image of the page, and a section called the model. Adding a picture or changing its
 * pixels leaves the composite as it is until validateObjects repaints it, so a typical test
 * changes something, validates, and then reads pixels. Other tests write a document to XML and
 * read it back, or expect damaged input to be refused. The last ones compare the composite with a
 * reference painting and check when it shares the pixels of a picture that covers the page.
 */
#include "model/DocumentData.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QPainter>

namespace {

// factor is the resolution in pixels per point for both directions, so 400 pixels at factor 4
// measure 100 points. Until a transform is set the picture lies at the page origin.
vxGraphics picture(int width, int height, double factor, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return PictData::create(image, factor, factor);
}

// The model holds its document as its parent; dispose breaks that cycle.
struct Disposer
{
    // These are references of its own, so the documents are still alive when the destructor runs,
    // also when an ASSERT leaves the test early. Entries may be null, because tests put in the
    // result of readDocument before checking it.
    QVector<vxGraphics> roots;
    ~Disposer()
    {
        for (const vxGraphics &root : roots) {
            if (root)
                root->dispose();
        }
    }
};

// The object's own bounds taken through its transform, in points on the page. A 4 × 4 picture at
// factor 1 moved by (3, 0) gives (3, 0, 4, 4).
QRectF pageRectOf(const vxGraphics &pict)
{
    auto *base = pict.as<GraphicsBaseData>();
    return base->transform().mapRect(base->boundingRect());
}

// Reading the model goes through the object factory, which must know section layers.
bool factoryMakesSections()
{
    return bool(createGraphicsObject(ClassIds::SectionLayer));
}

// Null stands both for text that is not well-formed XML and for a document the reader refuses, so
// a case that expects a refusal needs well-formed text to prove anything. A document that is
// returned has to be disposed by the caller.
vxGraphics readDocument(const QString &xml)
{
    QDomDocument dom;
    if (!dom.setContent(xml))
        return vxGraphics();
    vxGraphics document(new DocumentData);
    XmlIoContext context;
    if (!document->readXml(dom.documentElement(), &context))
        return vxGraphics();
    return document;
}

} // namespace

TEST(DocumentDataTest, AnA4PageAt300DpiHasItsCompositeFittedToThePageInPoints)
{
    const vxGraphics document = DocumentData::create(QSizeF(210, 297), 300);
    Disposer disposer{{document}};
    const vxGraphics composite = DocumentData::docPict(document);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->classId(), ClassIds::BigPict);
    // Pixel sizes are rounded to the nearest: 210 × 300 / 25.4 = 2480.3 gives 2480 and 297 × 300 /
    // 25.4 = 3507.9 gives 3508.
    EXPECT_EQ(PictData::image(composite).size(), QSize(2480, 3508));
    EXPECT_EQ(PictData::image(composite).format(), QImage::Format_ARGB32);
    EXPECT_EQ(PictData::image(composite).pixel(1000, 1000), 0xffffffffu);
    EXPECT_DOUBLE_EQ(PictData::hResolution(composite), 300.0 / 72.0);
    const QRectF page = pageRectOf(composite);
    EXPECT_NEAR(page.x(), 0.0, 1e-9);
    EXPECT_NEAR(page.y(), 0.0, 1e-9);
    // The page measures come from the millimetres and not from the whole pixels, since 2480 pixels
    // would be only 595.2 points. They match 2.83465 points a millimetre (210 × 2.83465 =
    // 595.2765); the unrounded 72 / 25.4 would make the height 841.8898, which is outside the
    // tolerance.
    EXPECT_NEAR(page.width(), 595.2765, 1e-3);
    EXPECT_NEAR(page.height(), 841.8910, 1e-3);
    // The caption tells a page that does not show its pictures yet from one that does, which is
    // called "doc_pict".
    EXPECT_EQ(composite->caption, "__is_empty");

    EXPECT_EQ(DocumentData::size(document), QSizeF(210, 297));
    EXPECT_DOUBLE_EQ(DocumentData::pixelsPerPoint(document), 300.0 / 72.0);
    EXPECT_DOUBLE_EQ(DocumentData::pixelsPerMm(document), 300.0 / 25.4);
    // -1 means that no view area is chosen.
    EXPECT_EQ(DocumentData::viewAreaIndex(document), -1);
    EXPECT_FALSE(DocumentData::singleWorkspace(document));
    const vxGraphics model = DocumentData::model(document);
    ASSERT_TRUE(isSection(model));
    EXPECT_EQ(model.as<GraphicsBaseData>()->parent(), document);

    // The copy is a document in its own right and is disposed separately.
    const vxGraphics copy(document->newInstance());
    Disposer copyDisposer{{copy}};
    EXPECT_EQ(DocumentData::size(copy), QSizeF(210, 297));
    EXPECT_EQ(DocumentData::dpi(copy), 300.0);
}

TEST(DocumentDataTest, AnAddedPictureAppearsInTheCompositeAfterOneUpdateCycle)
{
    struct Case
    {
        const char *what;
        QRgb color;
        bool singleWorkspace;
    };
    // The expected flag follows from the colour: a coloured picture gives false, while a page that
    // stays white all over gives true.
    const Case cases[] = {
        {"a red picture", 0xffff0000u, false},
        {"a white picture", 0xffffffffu, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 72 dpi: one composite pixel per point.
        const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
        Disposer disposer{{document}};
        const vxGraphics placed = picture(20, 10, 1.0, c.color);
        // 20 × 10 pixels at (30, 20) cover columns 30 to 49 and rows 20 to 29. So (31, 21) and
        // (48, 28) below lie inside, while columns 28 and 52 and row 32 lie outside.
        placed.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(30, 20));
        // Validated before the picture is added, so that what the second validation paints is due
        // to addImage.
        validateObjects({document});
        DocumentData::addImage(document, placed);
        // Adding does not paint: the composite is still white here.
        EXPECT_EQ(PictData::image(DocumentData::docPict(document)).pixel(35, 25), 0xffffffffu);

        validateObjects({document});
        const vxGraphics composite = DocumentData::docPict(document);
        const QImage &page = PictData::image(composite);
        ASSERT_EQ(page.size(), QSize(144, 72));
        EXPECT_EQ(page.pixel(31, 21), c.color);
        EXPECT_EQ(page.pixel(48, 28), c.color);
        EXPECT_EQ(page.pixel(28, 25), 0xffffffffu);
        EXPECT_EQ(page.pixel(52, 25), 0xffffffffu);
        EXPECT_EQ(page.pixel(35, 32), 0xffffffffu);
        EXPECT_EQ(composite->caption, "doc_pict");
        EXPECT_EQ(DocumentData::singleWorkspace(document), c.singleWorkspace);
        // The update cycle also reaches the placed picture and leaves it clean, so it is not taken
        // as changed again next time.
        EXPECT_EQ(placed->updateState, UpdateClean);
    }
}

TEST(DocumentDataTest, AMovedPictureIsRedrawnAtItsNewPlace)
{
    const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
    Disposer disposer{{document}};
    const vxGraphics placed = picture(10, 10, 1.0, 0xff0000ffu);
    DocumentData::addImage(document, placed);
    validateObjects({document});
    EXPECT_EQ(PictData::image(DocumentData::docPict(document)).pixel(5, 5), 0xff0000ffu);

    // changeTransform is enough to get the page repainted, without a call to markChanged. The old
    // place has to turn white again, so painting over the previous page would not do.
    placed.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(100, 0));
    validateObjects({document});
    const QImage &page = PictData::image(DocumentData::docPict(document));
    EXPECT_EQ(page.pixel(5, 5), 0xffffffffu);
    EXPECT_EQ(page.pixel(105, 5), 0xff0000ffu);
}

TEST(DocumentDataTest, ADocumentLaidOutOnAPictureTakesItsSizeAndResolution)
{
    struct Case
    {
        const char *what;
        double factor;
        QSizeF sizeMm;
        double dpi;
    };
    // The size is in whole millimetres with the fraction dropped: 400 / 4 = 100 points are 35.3 mm
    // and give 35, 200 / 4 = 50 points are 17.6 mm and give 17. The resolution is 72 × factor.
    const Case cases[] = {
        {"288 dpi", 4.0, QSizeF(35, 17), 288},
        {"72 dpi", 1.0, QSizeF(141, 70), 72},
        // No usable resolution: one pixel per point, as the picture's own bounds have it.
        {"zero resolution", 0.0, QSizeF(141, 70), 72},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const vxGraphics source = picture(400, 200, c.factor, 0xff336699u);
        const vxGraphics model = LrSectionData::create("Artwork");
        const vxGraphics document = DocumentData::create(source, model);
        Disposer disposer{{document}};
        ASSERT_TRUE(document);
        EXPECT_EQ(DocumentData::size(document), c.sizeMm);
        EXPECT_EQ(DocumentData::dpi(document), c.dpi);
        EXPECT_EQ(DocumentData::model(document), model);
        EXPECT_EQ(model.as<GraphicsBaseData>()->parent(), document);
        // The composite takes the pixel size of the picture directly. Working back from the
        // shortened 35 mm at 288 dpi would give 397 columns instead of 400.
        EXPECT_EQ(PictData::image(DocumentData::docPict(document)).size(), QSize(400, 200));
        ASSERT_EQ(DocumentData::images(document).as<GraphicsGroupData>()->childCount(), 1);

        validateObjects({document});
        EXPECT_EQ(PictData::image(DocumentData::docPict(document)).pixel(200, 100), 0xff336699u);
        vxGraphics sampled;
        // No picture was set on the section, so what it samples is the composite of the page, the
        // same object and not a copy.
        EXPECT_TRUE(LrSectionData::samplingPict(model, sampled));
        EXPECT_EQ(sampled, DocumentData::docPict(document));
    }
    // Without a source picture there is no size to lay the page out on, so the result is null.
    EXPECT_FALSE(DocumentData::create(vxGraphics(), vxGraphics()));
}

TEST(DocumentDataTest, PictureOnPageDrawsThePictureAtItsPlaceOnAWhitePage)
{
    const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
    Disposer disposer{{document}};
    const vxGraphics moved = picture(10, 10, 1.0, 0xff00ff00u);
    moved.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(40, 30));
    // moved is not added to the document. The result is a separate picture of page size, with
    // moved covering columns 40 to 49 and rows 30 to 39.
    const vxGraphics baked = DocumentData::pictureOnPage(document, moved);
    ASSERT_TRUE(baked);
    const QImage &image = PictData::image(baked);
    ASSERT_EQ(image.size(), QSize(144, 72));
    EXPECT_EQ(image.pixel(45, 35), 0xff00ff00u);
    EXPECT_EQ(image.pixel(35, 35), 0xffffffffu);
    // The picture passed in keeps its own pixels; painted as a page, its corner would be white.
    EXPECT_TRUE(PictData::image(moved).pixel(0, 0) == 0xff00ff00u);
    EXPECT_FALSE(DocumentData::pictureOnPage(vxGraphics(), moved));
}

TEST(DocumentDataTest, MovingASectionBakesItsPictureOntoThePageOfTheInstalledDocument)
{
    // Without an installed document the section keeps the transformed picture; the baking
    // itself is pictureOnPage, tested above.
    const vxGraphics section = LrSectionData::create();
    Disposer disposer{{section}};
    LrSectionData::setSourcePict(section, picture(4, 4, 1.0, 0xff000000u));
    // The picture keeps its size of 4 × 4 and only moves by 3, where baking would have given it
    // the size of a page.
    section.as<GraphicsBaseData>()->setTransform(QTransform::fromTranslate(3, 0));
    EXPECT_EQ(pageRectOf(section.as<LrSectionData>()->ownSourcePict()), QRectF(3, 0, 4, 4));
}

TEST(DocumentDataTest, ADocumentElementWithoutAttributesGivesTheDefaultPage)
{
    const vxGraphics document = readDocument("<Document type=\"16777219\"/>");
    Disposer disposer{{document}};
    ASSERT_TRUE(document);
    // These are the values for missing attributes. 150 × 100 mm at 72 dpi is 425.2 × 283.46
    // pixels, rounded to 425 × 283.
    EXPECT_EQ(DocumentData::size(document), QSizeF(150, 100));
    EXPECT_EQ(DocumentData::dpi(document), 72.0);
    EXPECT_TRUE(DocumentData::viewAreas(document).isEmpty());
    EXPECT_EQ(DocumentData::viewAreaIndex(document), -1);
    EXPECT_EQ(PictData::image(DocumentData::docPict(document)).size(), QSize(425, 283));
    // Without an "Images" or "model" element the page is empty and the artwork a new section.
    const vxGraphics images = DocumentData::images(document);
    ASSERT_TRUE(isGroupFamily(images));
    EXPECT_EQ(images.as<GraphicsGroupData>()->childCount(), 0);
    const vxGraphics model = DocumentData::model(document);
    ASSERT_TRUE(isSection(model));
    EXPECT_EQ(model.as<GraphicsBaseData>()->parent(), document);
    // A document just read counts as changed, so that the first validation brings the composite
    // and the flag up to date.
    EXPECT_EQ(document->updateState, UpdateChanged);

    validateObjects({document});
    EXPECT_TRUE(DocumentData::singleWorkspace(document));
}

// The flag is derived from the page until someone sets it: a choice outlives the validations
// (and a save) until a picture is added to the page.
TEST(DocumentDataTest, AChosenSingleWorkspaceFlagLastsUntilThePageGetsAPicture)
{
    const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
    Disposer disposer{{document}};
    // Nothing on the page has changed, so the document is marked by hand to have the validation
    // work on it.
    document->markChanged();
    validateObjects({document});
    EXPECT_TRUE(DocumentData::singleWorkspace(document)); // a white page, derived

    // False is the opposite of what a white page gives, so a flag derived again would show below
    // as true.
    DocumentData::setSingleWorkspace(document, false);
    document->markChanged();
    validateObjects({document});
    EXPECT_FALSE(DocumentData::singleWorkspace(document));

    // Written and read back, the choice is the file's.
    QDomDocument dom;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(document, element, "Document", dom, &writeContext);
    dom.appendChild(element);
    EXPECT_EQ(element.attribute("single_workspace"), "0");
    // Reading the model element needs a factory that makes section layers. Without one only this
    // block is left out and the rest of the test still runs.
    if (factoryMakesSections()) {
        const vxGraphics copy = readDocument(dom.toString());
        Disposer copyDisposer{{copy}};
        ASSERT_TRUE(copy);
        // Validating comes first, because a flag not taken over as a choice would be derived from
        // the white page here and turn true.
        validateObjects({copy});
        EXPECT_FALSE(DocumentData::singleWorkspace(copy));
    }

    // A white picture placed on the page derives the flag again; a chosen flag lasts until the
    // next picture.
    DocumentData::addImage(document, picture(10, 10, 1.0, 0xffffffffu));
    validateObjects({document});
    EXPECT_TRUE(DocumentData::singleWorkspace(document));
    // True is now a choice, though it equals the derived value. The red picture added next must
    // still end it and give false.
    DocumentData::setSingleWorkspace(document, true);
    document->markChanged();
    validateObjects({document});
    EXPECT_TRUE(DocumentData::singleWorkspace(document));
    DocumentData::addImage(document, picture(10, 10, 1.0, 0xffff0000u));
    validateObjects({document});
    EXPECT_FALSE(DocumentData::singleWorkspace(document));
}

TEST(DocumentDataTest, BadPagesAndDamagedPartsFailCleanly)
{
    struct Case
    {
        const char *what;
        const char *xml;
    };
    // 100000 mm at 1200 dpi would be about 4.7 million pixels wide. 20000 × 1 mm at 72 dpi is only
    // about 56693 × 3 pixels, so that page is refused for the length of a side and not for its
    // area.
    const Case cases[] = {
        {"zero resolution", "<Document dpi=\"0\"/>"},
        {"resolution that is no number", "<Document dpi=\"fine\"/>"},
        {"negative resolution", "<Document dpi=\"-300\"/>"},
        {"zero width", "<Document width_mm=\"0\"/>"},
        {"negative height", "<Document height_mm=\"-10\"/>"},
        {"not a finite size", "<Document width_mm=\"inf\"/>"},
        {"a page too large for any picture", "<Document width_mm=\"100000\" dpi=\"1200\"/>"},
        {"a side too long", "<Document width_mm=\"20000\" height_mm=\"1\" dpi=\"72\"/>"},
        {"pictures that are not a group", "<Document><Images type=\"16777728\"/></Document>"},
        {"pictures of an unknown type", "<Document><Images type=\"7\"/></Document>"},
        {"a model that is not a section",
         "<Document><model type=\"16777472\"><Objects/></model></Document>"},
        {"a model without a type", "<Document><model/></Document>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readDocument(QString::fromLatin1(c.xml)));
    }

    // A failed read leaves the document as it was.
    const vxGraphics document = DocumentData::create(QSizeF(20, 10), 100);
    Disposer disposer{{document}};
    const vxGraphics model = DocumentData::model(document);
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(QStringLiteral("<Document dpi=\"0\"/>")));
    XmlIoContext context;
    // An existing document is read into once more, with a bad resolution. Resolution and model
    // must be the ones it had and the composite must still be there, so the reader may replace
    // them only after it has accepted the input.
    EXPECT_FALSE(document->readXml(dom.documentElement(), &context));
    EXPECT_EQ(DocumentData::dpi(document), 100.0);
    EXPECT_EQ(DocumentData::model(document), model);
    EXPECT_TRUE(DocumentData::docPict(document));
}

TEST(DocumentDataTest, ViewAreasReadWithTheirDefaults)
{
    // The second child does not have to be called view_area to count as an area. Its missing
    // attributes become the title "area" and zeros, and index 1 selects it.
    const vxGraphics document =
        readDocument("<Document><view_areas view_area_ix=\"1\">"
                     "<view_area x=\"1\" y=\"2\" width=\"3\" height=\"4\" title=\"face\"/>"
                     "<anything/>"
                     "</view_areas></Document>");
    Disposer disposer{{document}};
    ASSERT_TRUE(document);
    const QVector<ViewArea> areas = DocumentData::viewAreas(document);
    ASSERT_EQ(areas.size(), 2);
    EXPECT_EQ(areas.at(0), (ViewArea{"face", 1, 2, 3, 4}));
    EXPECT_EQ(areas.at(1), (ViewArea{"area", 0, 0, 0, 0}));
    EXPECT_EQ(DocumentData::viewAreaIndex(document), 1);
}

TEST(DocumentDataTest, ADocumentRoundTripsWithEveryAttribute)
{
    // 120.5 and 80.25 are exact in binary, which lets the test compare them without a tolerance
    // after the trip through text.
    const vxGraphics document = DocumentData::create(QSizeF(120.5, 80.25), 150);
    Disposer disposer{{document}};
    document->caption = "Poster";
    // 150 / 72 pixels per point is the resolution of the page itself, so one picture pixel falls
    // on one page pixel.
    DocumentData::addImage(document, picture(30, 20, 150.0 / 72.0, 0xffaa5500u));
    const vxGraphics child = LrSectionData::create("Face");
    DocumentData::model(document).as<GraphicsGroupData>()->appendChild(child);
    const QVector<ViewArea> areas = {{"top", 0, 0, 60, 40.5}, {"bottom", 0, 40.5, 60, 40}};
    DocumentData::setViewAreas(document, areas);
    DocumentData::setViewAreaIndex(document, 1);
    // Has to come before writing: the validation derives the flag from the coloured picture, and
    // it is then written as "0".
    validateObjects({document});

    QDomDocument dom;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(document, element, "Document", dom, &writeContext);
    dom.appendChild(element);
    EXPECT_EQ(element.attribute("width_mm").toDouble(), 120.5);
    EXPECT_EQ(element.attribute("height_mm").toDouble(), 80.25);
    EXPECT_EQ(element.attribute("dpi").toDouble(), 150.0);
    EXPECT_EQ(element.attribute("single_workspace"), "0");
    EXPECT_FALSE(element.firstChildElement("Images").isNull());
    EXPECT_FALSE(element.firstChildElement("model").isNull());
    EXPECT_FALSE(element.firstChildElement("doc_pict").isNull());

    // GTEST_SKIP returns from the test, but the checks on the written attributes and elements have
    // run by then.
    if (!factoryMakesSections())
        GTEST_SKIP() << "the object factory does not make section layers yet";
    const vxGraphics copy = readDocument(dom.toString());
    Disposer copyDisposer{{copy}};
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->caption, "Poster");
    EXPECT_EQ(DocumentData::size(copy), QSizeF(120.5, 80.25));
    EXPECT_EQ(DocumentData::dpi(copy), 150.0);
    EXPECT_EQ(DocumentData::viewAreas(copy), areas);
    EXPECT_EQ(DocumentData::viewAreaIndex(copy), 1);
    const vxGraphics model = DocumentData::model(copy);
    ASSERT_TRUE(isSection(model));
    EXPECT_EQ(model.as<GraphicsBaseData>()->parent(), copy);
    ASSERT_EQ(model.as<GraphicsGroupData>()->childCount(), 1);
    EXPECT_EQ(model.as<GraphicsGroupData>()->childAt(0)->caption, "Face");
    const vxGraphics images = DocumentData::images(copy);
    ASSERT_EQ(images.as<GraphicsGroupData>()->childCount(), 1);

    // The copy needs an update of its own before the composites can be compared. Equal images then
    // mean that picture, resolution and page size all came through.
    validateObjects({copy});
    EXPECT_EQ(PictData::image(DocumentData::docPict(copy)),
              PictData::image(DocumentData::docPict(document)));
    EXPECT_FALSE(DocumentData::singleWorkspace(copy));
}

TEST(DocumentDataTest, ADocumentWithoutViewAreasWritesNoViewAreaElement)
{
    const vxGraphics document = DocumentData::create(QSizeF(10, 10), 72);
    Disposer disposer{{document}};
    QDomDocument dom;
    QDomElement element = dom.createElement("Document");
    XmlIoContext context;
    document->writeXml(element, dom, &context);
    // An empty list is left out of the file; a document read without the element has no areas and
    // index -1.
    EXPECT_TRUE(element.firstChildElement("view_areas").isNull());
}

TEST(DocumentDataTest, AcceptsOnlyPicturesOnThePage)
{
    const vxGraphics document = DocumentData::create(QSizeF(10, 10), 72);
    Disposer disposer{{document}};
    // A group and a null handle are both ignored without an error. The getters are just as
    // lenient: a null document gives a null model, and a group asked for its resolution gives 0.
    DocumentData::addImage(document, GraphicsGroupData::create());
    DocumentData::addImage(document, vxGraphics());
    EXPECT_EQ(DocumentData::images(document).as<GraphicsGroupData>()->childCount(), 0);
    EXPECT_EQ(DocumentData::model(vxGraphics()), vxGraphics());
    EXPECT_EQ(DocumentData::dpi(GraphicsGroupData::create()), 0.0);
}

TEST(DocumentDataTest, ADisposedDocumentLetsGoOfThePicturesItRead)
{
    const vxGraphics written = DocumentData::create(QSizeF(10, 10), 72);
    Disposer disposer{{written}};
    DocumentData::addImage(written, picture(4, 4, 1.0, 0xff000000u));
    QDomDocument dom;
    QDomElement element = dom.createElement("Document");
    dom.appendChild(element);
    XmlIoContext context;
    written->writeXml(element, dom, &context);
    // Without this element the reader gives the document a new section, so the test does not
    // depend on the factory making section layers.
    element.removeChild(element.firstChildElement("model"));

    const vxGraphics document = readDocument(dom.toString());
    ASSERT_TRUE(document);
    const vxGraphics images = DocumentData::images(document);
    ASSERT_EQ(images.as<GraphicsGroupData>()->childCount(), 1);
    const vxGraphics read = images.as<GraphicsGroupData>()->childAt(0);
    document->dispose();
    // images still holds the group, so the count falls to 1, the handle read, only if dispose
    // takes the pictures out of the group and does not merely let go of the group.
    EXPECT_EQ(read->ref.loadRelaxed(), 1);
}

namespace {

// Every pixel different from its neighbours, so that a picture shown a pixel off is seen.
QImage patternImage(int width, int height, QImage::Format format)
{
    // qRgb sets full alpha, so the pattern is opaque in formats with alpha too. One step in x
    // changes red by 37 and one step in y changes green by 53, modulo 256.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xff, (x * 5 + y * 53) & 0xff, x ^ y));
    }
    return image.convertToFormat(format);
}

// The page as painting the pictures on white at their places gives it; every picture of the
// page when none are given.
QImage paintedPage(const vxGraphics &document, QVector<vxGraphics> pictures = {})
{
    if (pictures.isEmpty())
        pictures = groupOf(DocumentData::images(document))->childList();
    // Only the size and the bounds of the composite are used, not its pixels, so the painting is
    // an independent reference for it.
    const vxGraphics composite = DocumentData::docPict(document);
    QImage page(PictData::image(composite).size(), QImage::Format_ARGB32);
    page.fill(Qt::white);
    QTransform toPixels;
    // Maps the bounds of the page to its pixels. Each picture then goes from its own bounds
    // through its transform onto the page and from there to pixels; the last in the list is
    // painted last and lies on top.
    QTransform::quadToQuad(rectCorners(composite.as<GraphicsBaseData>()->boundingRect()),
                           rectCorners(QRectF(page.rect())), toPixels);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const vxGraphics &placed : qAsConst(pictures)) {
        auto *base = placed.as<GraphicsBaseData>();
        painter.drawImage(toPixels.mapRect(base->transform().mapRect(base->boundingRect())),
                          PictData::image(placed));
    }
    return page;
}

bool holdsPixelsOf(const QImage &image, const vxGraphics &placed)
{
    const QImage &own = PictData::image(placed);
    // constBits does not detach, whereas bits could give a shared image its own copy and spoil the
    // answer. A range is tested because the page may begin inside the picture: cut by 3 columns
    // and 5 rows, a 150 pixel wide picture of 32 bits is entered at byte 5 × 600 + 3 × 4 = 3012.
    const uchar *first = own.constBits();
    return image.constBits() >= first && image.constBits() < first + own.sizeInBytes();
}

} // namespace

// A page that one picture covers pixel for pixel shows that picture's own pixels instead of a
// copy; any other page is painted. Either way it holds what painting the pictures gives: made
// anew, laid out on a picture, read from a file before and after its first update, and for one
// picture laid on a page of its own.
TEST(DocumentDataTest, ThePageShowsWhatPaintingItsPicturesGivesWithoutCopyingACoveringOne)
{
    struct Placed
    {
        QSize size;
        QImage::Format format;
        double factor;
        QPointF at;
        int transparentPixels;
    };
    struct Case
    {
        const char *what;
        QVector<Placed> pictures;
        bool shared;
    };
    const QImage::Format rgb = QImage::Format_RGB32;
    // Offsets close to whole pixels count as whole: (-1.2, 0.2) is taken as (-1, 0), where 146 ×
    // 73 pixels still cover 144 × 72, but half a pixel is too far. At factor 0.5, 72 × 36 pixels
    // do cover the page, yet each would fill 2 × 2 page pixels, so it has to be painted.
    const Case cases[] = {
        {"covers the page exactly", {{{144, 72}, rgb, 1.0, {0, 0}, 0}}, true},
        {"larger, cut at whole pixels", {{{150, 80}, rgb, 1.0, {-3, -5}, 0}}, true},
        {"a fifth of a pixel off", {{{146, 73}, rgb, 1.0, {-1.2, 0.2}, 0}}, true},
        {"opaque with alpha", {{{144, 72}, QImage::Format_ARGB32, 1.0, {0, 0}, 0}}, true},
        {"premultiplied", {{{144, 72}, QImage::Format_ARGB32_Premultiplied, 1.0, {0, 0}, 0}}, true},
        {"over a smaller one",
         {{{20, 10}, rgb, 1.0, {30, 20}, 0}, {{144, 72}, rgb, 1.0, {0, 0}, 0}},
         true},
        {"half a pixel off", {{{146, 73}, rgb, 1.0, {-0.5, 0}, 0}}, false},
        {"narrower than the page", {{{100, 72}, rgb, 1.0, {0, 0}, 0}}, false},
        {"shifted off an edge", {{{144, 72}, rgb, 1.0, {2, 0}, 0}}, false},
        {"scaled onto the page", {{{72, 36}, rgb, 0.5, {0, 0}, 0}}, false},
        {"with transparent pixels", {{{144, 72}, QImage::Format_ARGB32, 1.0, {0, 0}, 3}}, false},
        {"grey", {{{144, 72}, QImage::Format_Grayscale8, 1.0, {0, 0}, 0}}, false},
        {"under a smaller one",
         {{{144, 72}, rgb, 1.0, {0, 0}, 0}, {{20, 10}, rgb, 1.0, {30, 20}, 0}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 72 dpi: one page pixel a point.
        const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
        Disposer disposer{{document}};
        QVector<vxGraphics> pictures;
        for (const Placed &p : c.pictures) {
            QImage image = patternImage(p.size.width(), p.size.height(), p.format);
            // Three pixels with alpha 100 are enough to rule out sharing, because the white page
            // must show through them.
            for (int i = 0; i < p.transparentPixels; ++i)
                image.setPixel(10 + i, 10, qRgba(200, 0, 0, 100));
            pictures.append(PictData::create(image, p.factor, p.factor));
            pictures.last().as<GraphicsBaseData>()->changeTransform(
                QTransform::fromTranslate(p.at.x(), p.at.y()));
            DocumentData::addImage(document, pictures.last());
        }
        validateObjects({document});
        const QImage painted = paintedPage(document);
        const vxGraphics composite = DocumentData::docPict(document);
        EXPECT_EQ(PictData::image(composite), painted);
        // The page is ARGB32 whatever the format of the picture, also where it shows the picture's
        // own pixels.
        EXPECT_EQ(PictData::image(composite).format(), QImage::Format_ARGB32);
        // The picture added last lies on top, so it is the one the page could share.
        EXPECT_EQ(holdsPixelsOf(PictData::image(composite), pictures.last()), c.shared);
        EXPECT_EQ(composite->caption, "doc_pict");
        // Laid on the page alone, as a section's own picture is, the topmost picture is its own
        // page when it covers it.
        const vxGraphics alone = DocumentData::pictureOnPage(document, pictures.last());
        EXPECT_EQ(PictData::image(alone), paintedPage(document, {pictures.last()}));
        EXPECT_EQ(holdsPixelsOf(PictData::image(alone), pictures.last()), c.shared);

        // A page laid out on a picture has its size, so it shows any opaque picture of 32 bits
        // as it is from the start.
        if (c.pictures.size() == 1 && c.pictures[0].factor == 1.0) {
            const vxGraphics own = PictData::create(PictData::image(pictures[0]), 1.0, 1.0);
            const vxGraphics laidOut = DocumentData::create(own, vxGraphics());
            Disposer laidOutDisposer{{laidOut}};
            const bool opaque32 = c.pictures[0].format != QImage::Format_Grayscale8 &&
                                  c.pictures[0].transparentPixels == 0;
            EXPECT_EQ(holdsPixelsOf(PictData::image(DocumentData::docPict(laidOut)), own),
                      opaque32);
            // The update must not swap the shared pixels for a copy.
            validateObjects({laidOut});
            EXPECT_EQ(PictData::image(DocumentData::docPict(laidOut)), paintedPage(laidOut));
            EXPECT_EQ(holdsPixelsOf(PictData::image(DocumentData::docPict(laidOut)), own),
                      opaque32);
        }

        // Goes on with the next case; the checks above have already run for this one.
        if (!factoryMakesSections())
            continue;
        QDomDocument dom;
        QDomElement element;
        XmlIoContext writeContext;
        writeGraphicsObject(document, element, "Document", dom, &writeContext);
        dom.appendChild(element);
        const vxGraphics read = readDocument(dom.toString());
        Disposer readDisposer{{read}};
        ASSERT_TRUE(read);
        const vxGraphics readPage = DocumentData::docPict(read);
        const vxGraphics readTop = groupOf(DocumentData::images(read))->childList().last();
        // Before its first update a read page is white, unless a picture covers it: then it
        // is already what the update makes of it.
        if (c.shared) {
            EXPECT_EQ(PictData::image(readPage), painted);
            EXPECT_TRUE(holdsPixelsOf(PictData::image(readPage), readTop));
            EXPECT_EQ(readPage->caption, "doc_pict");
        } else {
            EXPECT_EQ(PictData::image(readPage).pixel(40, 30), 0xffffffffu);
            EXPECT_EQ(readPage->caption, "__is_empty");
        }
        validateObjects({read});
        EXPECT_EQ(PictData::image(DocumentData::docPict(read)), painted);
        EXPECT_EQ(holdsPixelsOf(PictData::image(DocumentData::docPict(read)), readTop), c.shared);
    }
}

// The page and the picture it shows stay two pictures: a change to either leaves the other as it
// was, and the page follows the picture's change at the next update.
TEST(DocumentDataTest, APageShowingItsPictureStillChangesApartFromIt)
{
    const vxGraphics document = DocumentData::create(QSizeF(50.8, 25.4), 72);
    Disposer disposer{{document}};
    const vxGraphics placed =
        PictData::create(patternImage(144, 72, QImage::Format_RGB32), 1.0, 1.0);
    DocumentData::addImage(document, placed);
    validateObjects({document});
    const vxGraphics composite = DocumentData::docPict(document);
    const QRgb before = PictData::image(placed).pixel(5, 6);
    ASSERT_EQ(PictData::image(composite).pixel(5, 6), before);

    // QImage copies shared pixels when it is written to, so the change lands in the page's own
    // copy and the picture keeps its value.
    PictData::image(composite).setPixel(5, 6, 0xff00ff00u);
    EXPECT_EQ(PictData::image(placed).pixel(5, 6), before);

    PictData::image(placed).setPixel(7, 8, 0xff0000ffu);
    // The pixel was written directly into the image, so the picture is marked by hand for the next
    // validation to repaint the page.
    placed->markChanged();
    EXPECT_NE(PictData::image(composite).pixel(7, 8), 0xff0000ffu);
    validateObjects({document});
    EXPECT_EQ(PictData::image(composite).pixel(7, 8), 0xff0000ffu);
    // The green pixel painted into the page is gone: an update makes the page from its pictures
    // and keeps nothing that was drawn on the composite.
    EXPECT_EQ(PictData::image(composite).pixel(5, 6), before);
    EXPECT_EQ(PictData::image(composite), paintedPage(document));

    // Moved off the page's corner, the picture is painted on a page of its own again.
    placed.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(10, 0));
    validateObjects({document});
    EXPECT_FALSE(holdsPixelsOf(PictData::image(composite), placed));
    // Column 5 now lies left of the picture, which begins at column 10.
    EXPECT_EQ(PictData::image(composite).pixel(5, 6), 0xffffffffu);
    EXPECT_EQ(PictData::image(composite), paintedPage(document));
}
