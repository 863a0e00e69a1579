#include "meshes/FreeMeshData.h"
#include "meshes/HiddenLayerData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/ImageBlur.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

LinearStrokesTemplateData *linear(const vxGraphics &t)
{
    return LinearStrokesTemplateData::of(t);
}

// A white page picture of 120 x 80 points at one pixel per point, and a hidden picture of a
// black disc on white.
QImage discImage()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(20, 20), 12, 12);
    return image;
}

struct HiddenPage
{
    explicit HiddenPage(const VeilmarkProjectData *record = nullptr)
    {
        liveBefore = GraphicsData::liveCount();
        QImage page(120, 80, QImage::Format_RGB32);
        page.fill(Qt::white);
        composite = PictData::create(page, 1.0, 1.0);
        hidden = PictData::create(discImage(), 1.0, 1.0);
        layer = HiddenLayerData::create(composite, hidden, record);
    }
    ~HiddenPage()
    {
        layer->dispose();
        layer.reset();
        composite.reset();
        hidden.reset();
        // The layer, its groups, templates, strokes and pictures all hold one another.
        EXPECT_EQ(GraphicsData::liveCount(), liveBefore);
    }
    HiddenLayerData *l() const { return HiddenLayerData::of(layer); }

    int liveBefore = 0;
    vxGraphics composite;
    vxGraphics hidden;
    vxGraphics layer;
};

// Writes the layer with a context, as a project is saved, and reads the text back through the
// object factory.
vxGraphics saveAndReopen(const vxGraphics &layer, QString *text = nullptr)
{
    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(layer, element, typeNameOf(layer), document, &writeContext);
    document.appendChild(element);
    if (text)
        *text = document.toString();
    QDomDocument reparsed;
    EXPECT_TRUE(reparsed.setContent(document.toString()));
    XmlIoContext readContext;
    return readGraphicsObject(reparsed.documentElement(), &readContext);
}

void validate(const vxGraphics &object)
{
    validateObjects({object});
}

} // namespace

TEST(HiddenLayer, CreatedWithoutRecordTakesTheDefaults)
{
    HiddenPage page;
    HiddenLayerData *l = page.l();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(page.layer->classId(), 0x01000187u);
    EXPECT_TRUE(isSection(page.layer));

    struct Case
    {
        const char *name;
        vxGraphics templ;
        double angle, multiplier;
        bool visible;
    };
    const Case cases[] = {
        {"T1", l->t1(), 90.0, 0.9, true},
        {"T2", l->t2(), 45.0, 0.9, false},
        {"T3", l->t3(), 90.0, 0.5, true},
    };
    for (const Case &c : cases) {
        const LinearStrokesTemplateData *t = linear(c.templ);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->angle, c.angle) << c.name;
        EXPECT_DOUBLE_EQ(t->interval, 2.83) << c.name;
        EXPECT_EQ(t->multiplier, c.multiplier) << c.name;
        EXPECT_EQ(t->base_width, 0.0) << c.name;
        EXPECT_EQ(t->visible, c.visible) << c.name;
        EXPECT_TRUE(t->baseDirty) << c.name;
    }
    const LinearStrokesTemplateData *t1 = linear(l->t1());
    EXPECT_TRUE(t1->enbl_basrelief);
    EXPECT_EQ(t1->bsrf_rise, 0.5);
    EXPECT_EQ(t1->bsrf_smoothness, 5);
    EXPECT_EQ(t1->smooth_width, 10);
    EXPECT_EQ(t1->uplimit, 0);
    EXPECT_EQ(t1->downlimit, 255);
    const LinearStrokesTemplateData *t2 = linear(l->t2());
    EXPECT_EQ(t2->uplimit, 128);
    EXPECT_EQ(t2->downlimit, 255);
    EXPECT_EQ(t2->smooth_width, 10);
    EXPECT_FALSE(t2->enbl_basrelief);
    EXPECT_EQ(l->blurRadius(), 10);

    // The hidden picture, then the two groups, each holding its templates.
    ASSERT_EQ(l->childCount(), 3);
    EXPECT_EQ(l->childAt(0), page.hidden);
    EXPECT_EQ(l->childAt(1), l->background());
    EXPECT_EQ(l->childAt(2), l->validation());
    EXPECT_EQ(l->ownSourcePict(), page.composite);
    EXPECT_EQ(page.hidden.as<PictData>()->opacity, 0.5);
    EXPECT_EQ(l->unblurredImage(), discImage());

    const FreeMeshData *background = FreeMeshData::fromHandle(l->background());
    const FreeMeshData *validation = FreeMeshData::fromHandle(l->validation());
    ASSERT_NE(background, nullptr);
    ASSERT_NE(validation, nullptr);
    EXPECT_EQ(background->caption, "Background");
    EXPECT_EQ(validation->caption, "Validation");
    EXPECT_EQ(background->childList(), QVector<vxGraphics>({l->t1(), l->t2()}));
    EXPECT_EQ(validation->childList(), QVector<vxGraphics>({l->t3()}));
    EXPECT_FALSE(background->editable);
    EXPECT_FALSE(validation->userFlag);
    EXPECT_FALSE(background->mask_enabled);
    EXPECT_FALSE(validation->mask_enabled);
    // The forms lie on the page picture, the background's 0.1 inside it.
    EXPECT_EQ(background->boundingRect(), QRectF(0.1, 0.1, 119.8, 79.8));
    EXPECT_EQ(validation->boundingRect(), QRectF(0, 0, 120, 80));
    // The validation group's mask picture: the page in black.
    const QImage &mask = PictData::image(validation->maskPicture);
    ASSERT_EQ(mask.size(), QSize(120, 80));
    EXPECT_EQ(mask.pixel(60, 40), qRgb(0, 0, 0));
    EXPECT_TRUE(validation->maskDirty);
}

TEST(HiddenLayer, RecordValuesGoToTheirTemplatesClamped)
{
    VeilmarkProjectData record;
    record.interval = 4.0;
    record.t1Thickness = 1.2;
    record.angle = 30.0;
    record.t1ReliefRise = 0.75;
    record.t2Relief = 2.0;
    record.t1ReliefSmoothness = 7;
    record.blur = 1000000; // no picture is that wide
    record.smoothThickness = -3;
    record.t2Enabled = true;
    record.t2Angle = std::numeric_limits<double>::quiet_NaN();
    record.t2Thickness = std::numeric_limits<double>::infinity();
    record.t2Threshold = 999;
    record.t3Thickness = 0.3;
    HiddenPage page(&record);
    HiddenLayerData *l = page.l();
    for (const vxGraphics &t : {l->t1(), l->t2(), l->t3()})
        EXPECT_EQ(linear(t)->interval, 4.0);
    EXPECT_EQ(linear(l->t1())->angle, 30.0);
    EXPECT_EQ(linear(l->t3())->angle, 30.0);
    EXPECT_EQ(linear(l->t1())->multiplier, 1.2);
    EXPECT_EQ(linear(l->t1())->bsrf_rise, 0.75);
    EXPECT_EQ(linear(l->t1())->bsrf_smoothness, 7);
    EXPECT_EQ(linear(l->t1())->smooth_width, 0);
    EXPECT_EQ(linear(l->t3())->multiplier, 0.3);
    EXPECT_EQ(l->blurRadius(), HiddenLayerData::MaxBlur);
    const LinearStrokesTemplateData *t2 = linear(l->t2());
    EXPECT_TRUE(t2->visible);
    EXPECT_EQ(t2->angle, 45.0);
    EXPECT_EQ(t2->multiplier, 0.9);
    EXPECT_EQ(t2->uplimit, 255);
    // The second template's relief follows the page picture.
    EXPECT_TRUE(t2->enbl_basrelief);
    EXPECT_EQ(t2->bsrf_rise, 2.0);
    EXPECT_EQ(t2->basrelief_pict, page.composite);
}

TEST(HiddenLayer, SettersReachTheirTemplates)
{
    HiddenPage page;
    HiddenLayerData *l = page.l();
    LinearStrokesTemplateData *t1 = linear(l->t1());
    LinearStrokesTemplateData *t2 = linear(l->t2());
    LinearStrokesTemplateData *t3 = linear(l->t3());
    const vxGraphics &h = page.layer;

    HiddenLayerData::setInterval(h, 5.0);
    HiddenLayerData::setAngle(h, 10.0);
    HiddenLayerData::setThickness(h, 1.1);
    HiddenLayerData::setConvex(h, 0.8);
    HiddenLayerData::setValidationThickness(h, 0.7);
    HiddenLayerData::setSmoothness(h, 9);
    HiddenLayerData::setSmoothThickness(h, 4);
    HiddenLayerData::setBlur(h, 3);
    HiddenLayerData::setExtAngle(h, 60.0);
    HiddenLayerData::setExtThickness(h, 0.4);
    HiddenLayerData::setExtThreshold(h, 50);

    EXPECT_EQ(t1->interval, 5.0);
    EXPECT_EQ(t2->interval, 5.0);
    EXPECT_EQ(t3->interval, 5.0);
    EXPECT_EQ(t1->angle, 10.0);
    EXPECT_EQ(t3->angle, 10.0);
    EXPECT_EQ(t2->angle, 60.0);
    EXPECT_EQ(t1->multiplier, 1.1);
    EXPECT_EQ(t1->bsrf_rise, 0.8);
    EXPECT_EQ(t3->multiplier, 0.7);
    EXPECT_EQ(t1->bsrf_smoothness, 9);
    EXPECT_EQ(t1->smooth_width, 4);
    EXPECT_EQ(t2->smooth_width, 4);
    EXPECT_EQ(l->blurRadius(), 3);
    EXPECT_EQ(t2->multiplier, 0.4);
    EXPECT_EQ(t2->uplimit, 205);
    EXPECT_EQ(t2->downlimit, 255);
    EXPECT_EQ(h->updateState, quint8(UpdateChanged));

    // "ext" is the second template, the switchable one of the background.
    HiddenLayerData::setExtSwitchedOn(h, true);
    EXPECT_TRUE(t2->visible);
    EXPECT_TRUE(t1->visible);
    HiddenLayerData::setExtTrembling(h, 1.5);
    EXPECT_TRUE(t2->enbl_basrelief);
    EXPECT_EQ(t2->bsrf_rise, 1.5);
    EXPECT_EQ(t2->basrelief_pict, page.composite);
    t2->basreliefDirty = false;
    // Trembling 0 switches the relief off and leaves its picture alone.
    HiddenLayerData::setExtTrembling(h, 0.0);
    EXPECT_FALSE(t2->enbl_basrelief);
    EXPECT_EQ(t2->basrelief_pict, page.composite);
    EXPECT_TRUE(t2->basreliefDirty);
    HiddenLayerData::setExtSwitchedOn(h, false);
    EXPECT_FALSE(t2->visible);

    // What no pass can use changes nothing or is held to the range.
    HiddenLayerData::setInterval(h, std::nan(""));
    EXPECT_EQ(t1->interval, 5.0);
    HiddenLayerData::setInterval(h, 0.0);
    EXPECT_GT(t1->interval, 0.0);
    HiddenLayerData::setBlur(h, -4);
    EXPECT_EQ(l->blurRadius(), 0);
}

TEST(HiddenLayer, ChangedHiddenPictureIsBlurredAgainFromItsOriginal)
{
    HiddenPage page;
    HiddenLayerData *l = page.l();
    validate(page.layer); // the first pass blurs the new picture
    const QImage blurredOnce = PictData::image(page.hidden);
    EXPECT_NE(blurredOnce, discImage());
    EXPECT_EQ(blurredOnce, blurImage(discImage(), discImage().rect(), 10, false));

    for (const vxGraphics &t : {l->t1(), l->t3()})
        StrokesTemplateData::fromHandle(t)->baseDirty = false;
    validate(page.layer); // nothing changed: neither blurred again nor invalidated
    EXPECT_EQ(PictData::image(page.hidden), blurredOnce);
    EXPECT_FALSE(StrokesTemplateData::fromHandle(l->t1())->baseDirty);

    HiddenLayerData::setBlur(page.layer, 2);
    validate(page.layer);
    const QImage blurredTwo = blurImage(discImage(), discImage().rect(), 2, false);
    EXPECT_EQ(PictData::image(page.hidden), blurredTwo);
    EXPECT_TRUE(StrokesTemplateData::fromHandle(l->t1())->baseDirty);
    EXPECT_TRUE(StrokesTemplateData::fromHandle(l->t3())->baseDirty);
}

TEST(HiddenLayer, SamplesTheHiddenPictureOnAWhitePage)
{
    HiddenPage page;
    // No canvas: the document is found above the layer.
    const vxGraphics document = DocumentData::create(page.composite, vxGraphics());
    DocumentData::setModel(document, page.layer);
    const vxGraphics sampled = page.l()->samplingPict();
    ASSERT_TRUE(isPictData(sampled));
    EXPECT_EQ(page.l()->processedPict(), sampled);
    const QImage &image = PictData::image(sampled);
    EXPECT_EQ(image.size(), PictData::image(page.composite).size());
    EXPECT_EQ(qGray(image.pixel(20, 20)), 0);    // the disc's middle
    EXPECT_EQ(qGray(image.pixel(100, 60)), 255); // the page beyond the picture

    // The update that blurs the new picture lays it on the page at once, so the render thread
    // finds the copy made.
    validate(page.layer);
    const vxGraphics made = page.l()->processedPict();
    ASSERT_TRUE(isPictData(made));
    EXPECT_NE(made, sampled);
    EXPECT_EQ(page.l()->samplingPict(), made);
    EXPECT_GT(qGray(PictData::image(made).pixel(20, 8)), 0); // the disc's edge, blurred
    DocumentData::setModel(document, vxGraphics());
    document->dispose();
}

TEST(HiddenLayer, StrokesShowTheHiddenPictureOnly)
{
    HiddenPage page;
    const vxGraphics document = DocumentData::create(page.composite, vxGraphics());
    DocumentData::setModel(document, page.layer);
    validate(page.layer);
    // The validation lines would cover the page whatever it shows; only the background's are
    // looked at.
    page.l()->validation()->visible = false;
    StrokesRenderContext context;
    context.pixelsPerPoint = 1;
    FreeMeshData::fromHandle(page.l()->background())->render(context);
    ASSERT_GT(linear(page.l()->t1())->childCount(), 0);

    const QString png = testArtifactPath(QStringLiteral("meshes"), QStringLiteral("hidden.png"));
    const ExportContext exportContext(ExportContext::PNG, false, 144, QRectF(0, 0, 120, 80));
    ASSERT_TRUE(page.layer.as<GraphicsBaseData>()->exportImage(png, exportContext));
    QImage image(png);
    ASSERT_EQ(image.size(), QSize(240, 160));
    // The hidden picture itself is drawn at half opacity; the strokes are what is dark. They lie
    // over the blurred disc around (20, 20) and nowhere on the white page beyond the picture.
    EXPECT_GT(inkShareIn(image, QRect(24, 24, 32, 32)), 0.2);
    EXPECT_EQ(inkShareIn(image, QRect(100, 0, 140, 160)), 0.0);
    DocumentData::setModel(document, vxGraphics());
    document->dispose();
}

TEST(HiddenLayer, RendersSavesAndReopensAsTheSameLayer)
{
    HiddenPage page;
    validate(page.layer);
    for (const vxGraphics &group : {page.l()->background(), page.l()->validation()}) {
        StrokesRenderContext context;
        context.pixelsPerPoint = 1;
        FreeMeshData::fromHandle(group)->render(context);
    }
    // 80 points of page at 2.83 points apart, vertical lines across 120 points.
    EXPECT_GT(linear(page.l()->t1())->childCount(), 35);
    EXPECT_GT(linear(page.l()->t3())->childCount(), 35);
    EXPECT_EQ(linear(page.l()->t2())->visible, false);

    // The render marked the templates changed; updating after it regenerates nothing, or every
    // render would ask for the next.
    validate(page.layer);
    EXPECT_FALSE(linear(page.l()->t1())->baseDirty);
    EXPECT_FALSE(linear(page.l()->t3())->baseDirty);

    HiddenLayerData::setExtThreshold(page.layer, 40);
    HiddenLayerData::setBlur(page.layer, 4);
    validate(page.layer);
    const QImage blurred = PictData::image(page.hidden);

    QString text;
    const vxGraphics copy = saveAndReopen(page.layer, &text);
    EXPECT_TRUE(text.contains("<HiddenLayer")) << text.left(200).toStdString();
    const QString saved = testArtifactPath(QStringLiteral("meshes"), QStringLiteral("hidden.xml"));
    {
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), saved}),
                  0);
    }
    HiddenLayerData *l = HiddenLayerData::of(copy);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->background());
    ASSERT_TRUE(l->validation());
    EXPECT_EQ(l->background()->caption, "Background");
    EXPECT_EQ(l->validation()->caption, "Validation");
    ASSERT_TRUE(l->t1() && l->t2() && l->t3());
    EXPECT_EQ(linear(l->t2())->uplimit, 215);
    EXPECT_FALSE(linear(l->t2())->visible);
    EXPECT_EQ(linear(l->t3())->multiplier, 0.5);
    EXPECT_EQ(l->blurRadius(), 4);
    // The hidden picture is a child once, and its original came along.
    int pictures = 0;
    for (const vxGraphics &child : l->childList())
        pictures += child == l->hiddenPicture() ? 1 : 0;
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(l->unblurredImage().convertToFormat(QImage::Format_RGB32), discImage());
    // Reopening blurs the original once, to what was saved, not the saved picture again.
    validate(copy);
    EXPECT_EQ(PictData::image(l->hiddenPicture()).convertToFormat(QImage::Format_RGB32),
              blurred.convertToFormat(QImage::Format_RGB32));
    copy->dispose();
}

TEST(HiddenLayer, FactoryMakesTheLayerForItsCode)
{
    const vxGraphics made = createGraphicsObject(ClassIds::HiddenLayer);
    ASSERT_NE(HiddenLayerData::of(made), nullptr);
    EXPECT_EQ(typeNameOf(made), "HiddenLayer");
    EXPECT_EQ(defaultCaption(ClassIds::HiddenLayer), "Layer");
}
