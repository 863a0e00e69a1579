/*
 * Draws small documents on a real canvas and checks the frames pixel by pixel, or checks what a
 * probe object recorded about each draw call. Scene supplies the canvas, its document and a fixed
 * view, and its at() turns a document point into the pixel to look at. A test fills the document,
 * sets the view options and then grabs a frame, which paints at once. Settings, logging and the
 * source picture's state are shared by the whole process, so tests that change them do so only for
 * a limited stretch. The test at device pixel ratio 2 runs in a second process started by its
 * partner.
 */
#include "CanvasFixture.h"

#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/RenderAnnouncements.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>

namespace {

// Builds a 10 x 10 picture and stretches it over place. The transform is worked out from the
// picture's own bounding rectangle, so callers need not know how image pixels relate to document
// units. The place must have an area, or no such transform exists.
vxGraphics solidPicture(const QColor &color, const QRectF &place)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(color);
    const vxGraphics picture = BigPictData::create(image, 1.0, 1.0);
    auto *base = picture.as<GraphicsBaseData>();
    QTransform fit;
    QTransform::quadToQuad(rectCorners(base->boundingRect()), rectCorners(place), fit);
    base->changeTransform(fit);
    return picture;
}

// The canvas showing its document at scale 2 with the document origin at (50, 40).
struct Scene
{
    Scene() : canvas(QSize(300, 200))
    {
        canvas->setViewTransform(QTransform(2, 0, 0, 2, 50, 40));
        model = canvas->model();
    }
    // Maps a document point to widget pixels, then to device pixels, and cuts off the fraction. At
    // ratio 1 the point (20, 20) is read at pixel (90, 80). With a widget of 300 x 200 the
    // document points that can be read run from (-25, -20) to just under (125, 80).
    QRgb at(const QImage &frame, const QPointF &scenePoint) const
    {
        const QPointF p = canvas->viewTransform().map(scenePoint) * canvas->devicePixelRatio();
        return frame.pixel(int(p.x()), int(p.y()));
    }

    ShownCanvas canvas;
    vxGraphics model;
};

} // namespace

TEST(CanvasPainting, ModelIsDrawnOnceOrTwiceByTheViewOptions)
{
    struct Case
    {
        bool bounds;
        bool selection;
        int draws;
    };
    const Case cases[] = {{false, false, 1}, {true, false, 2}, {false, true, 2}, {true, true, 2}};
    for (const Case &c : cases) {
        // A new scene for every case, so the probe's record starts empty and no option carries
        // over.
        Scene scene;
        const vxGraphics probe = DrawProbe::create(QRectF(10, 10, 20, 20), Qt::blue);
        // Added after the window has been shown, so paints made while it was being exposed are not
        // in the record. No events are processed between here and the grab, which leaves the
        // grab's own draws to be counted.
        scene.model.as<GraphicsBaseData>()->appendChild(probe);
        scene.canvas->setShowBounds(c.bounds);
        scene.canvas->setShowSelection(c.selection);
        scene.canvas.grab();
        const QVector<DrawProbe::Seen> &seen = DrawProbe::of(probe)->seen;
        ASSERT_EQ(seen.size(), c.draws) << c.bounds << c.selection;
        EXPECT_TRUE(seen[0].drawStrokes);
        EXPECT_FALSE(seen[0].drawDecorations);
        EXPECT_FALSE(seen[0].maskOverlay);
        // The tint belongs to the first pass and follows the selection option alone. The second
        // pass runs when either option is on, but asks for decorations only when bounds are shown.
        EXPECT_EQ(seen[0].tintSelected, c.selection);
        if (c.draws == 2) {
            EXPECT_FALSE(seen[1].drawStrokes);
            EXPECT_EQ(seen[1].drawDecorations, c.bounds);
            EXPECT_TRUE(seen[1].maskOverlay);
        }
    }
}

TEST(CanvasPainting, DrawContextCarriesTheViewAndTheSelectionColour)
{
    // Set before the scene is built and removed straight after the frame, ahead of the first
    // check, so a failed check cannot leave the colour behind for later tests.
    QSettings("tessarin_config", QString()).setValue("selected_color", "#102030");
    Scene scene;
    const vxGraphics probe = DrawProbe::create(QRectF(10, 10, 20, 20), Qt::blue);
    scene.model.as<GraphicsBaseData>()->appendChild(probe);
    scene.canvas.grab();
    QSettings("tessarin_config", QString()).remove("selected_color");
    ASSERT_EQ(DrawProbe::of(probe)->seen.size(), 1);
    const DrawProbe::Seen &seen = DrawProbe::of(probe)->seen[0];
    // The zoom is the scale of 2 in the view transform that Scene sets.
    EXPECT_EQ(seen.zoom, 2.0);
    EXPECT_EQ(seen.devicePixelRatio, scene.canvas->devicePixelRatio());
    EXPECT_EQ(seen.selectionColor, QColor("#102030"));
    // Drawing reads the tree: the guard is held and the worker threads see a painter.
    EXPECT_TRUE(seen.guardHeld);
    EXPECT_TRUE(seen.canvasPainting);
    // Both states must end with the frame. A guard still held here would mean that the paint had
    // not released it.
    EXPECT_FALSE(DocumentGuard::instance().isHeld());
    EXPECT_FALSE(scene.canvas->isPainting());
}

TEST(CanvasPainting, ObjectsLandWhereTheViewPutsThem)
{
    Scene scene;
    scene.model.as<GraphicsBaseData>()->appendChild(
        DrawProbe::create(QRectF(10, 10, 20, 20), Qt::blue));
    const QImage frame = scene.canvas.grab("probe_at_scale_2");
    // The rectangle covers widget pixels (70, 60) to (110, 100). The points inside fall on (90,
    // 80) and (72, 98); those outside fall on (66, 80), left of it, and (90, 102), just below it.
    // Without multisampling the edges are sharp, so the colours can be compared exactly.
    EXPECT_EQ(scene.at(frame, QPointF(20, 20)), qRgb(0, 0, 255));
    EXPECT_EQ(scene.at(frame, QPointF(11, 29)), qRgb(0, 0, 255));
    EXPECT_NE(scene.at(frame, QPointF(8, 20)), qRgb(0, 0, 255));
    EXPECT_NE(scene.at(frame, QPointF(20, 31)), qRgb(0, 0, 255));
}

TEST(CanvasPainting, SourcePictureOfTheSelectionOrTheOneShownInItsPlace)
{
    const QRectF place(0, 0, 40, 40);
    struct Case
    {
        const char *name;
        bool visible;
        bool sectionPicture;
        bool shownPicture;
        QRgb expected;
    };
    const QRgb page = qRgb(255, 255, 255);
    // The rows add one picture at a time, and the later one has to win. The last row keeps both
    // pictures and only hides them, so its white comes from the visibility alone.
    const Case cases[] = {
        {"the document's empty picture", true, false, false, page},
        {"the section's picture", true, true, false, qRgb(0, 255, 0)},
        {"the shown picture wins", true, true, true, qRgb(255, 0, 0)},
        {"hidden: no picture", false, true, true, page},
    };
    for (const Case &c : cases) {
        // Declared before the scene, so it stays in force until the scene is gone. At opacity 1
        // the picture's colour reaches the frame unmixed.
        const SourceImageState state(c.visible, 1.0);
        Scene scene;
        if (c.sectionPicture)
            LrSectionData::setSourcePict(scene.model, solidPicture(Qt::green, place));
        if (c.shownPicture)
            scene.canvas->setSourcePicture(solidPicture(Qt::red, place));
        const QImage frame = scene.canvas.grab();
        EXPECT_EQ(scene.at(frame, QPointF(20, 20)), c.expected) << c.name;
    }
}

// A picture of the plain kind, as a file the program did not write holds it (the page's picture,
// a layer's own, a pasted one among the objects), is drawn once at its opacity: half black over
// the white page is a middle grey, where twice would be a dark one and never the white page.
TEST(CanvasPainting, APlainPictureFromAFileIsDrawnOnce)
{
    enum Holder { Page, Layer, AmongObjects };
    const struct
    {
        const char *name;
        Holder holder;
    } cases[] = {{"the page's picture", Page},
                 {"a layer's picture", Layer},
                 {"a pasted picture", AmongObjects}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SourceImageState state(true, 0.5);
        Scene scene;
        // The overlay pass walks the objects a second time.
        scene.canvas->setShowSelection(true);
        QImage black(10, 10, QImage::Format_ARGB32);
        black.fill(Qt::black);
        // 40 x 40 document units, read back from its text as a file gives it.
        const vxGraphics picture = cloneObject(PictData::create(black, 0.25, 0.25));
        ASSERT_TRUE(picture);
        // Makes sure that the trip through text gave back the plain kind; with another kind the
        // rest of the test would say nothing about plain pictures.
        ASSERT_EQ(picture->classId(), PictData().classId());
        switch (c.holder) {
        case Page:
            LrSectionData::setSourcePict(scene.model, picture);
            break;
        case Layer: {
            const vxGraphics layer = LrSectionData::create(QStringLiteral("layer"));
            LrSectionData::setSourcePict(layer, picture);
            scene.model.as<GraphicsBaseData>()->appendChild(layer);
            // A layer's own picture is shown when the layer is selected, so this case needs the
            // selection as well as the picture.
            scene.canvas->setSelected(layer, true, false);
            break;
        }
        case AmongObjects:
            // As an object of the document the picture is given its own opacity. The other two
            // cases rely on the 0.5 set for the source picture above.
            PictData::setOpacity(picture, 0.5);
            scene.model.as<GraphicsBaseData>()->appendChild(picture);
            break;
        }
        const QImage frame = scene.canvas.grab();
        // Drawn once, half black over white gives about 128. Drawn twice it would be about 64, and
        // not drawn at all 255, both far outside the tolerance of 4.
        EXPECT_NEAR(qGray(scene.at(frame, QPointF(20, 20))), 128, 4);
    }
}

TEST(CanvasPainting, SourcePictureOpacityComesFromThePanels)
{
    const SourceImageState state(true, 0.5);
    Scene scene;
    // The picture itself is solid black, so the grey in the frame can come only from the 0.5 set
    // above.
    scene.canvas->setSourcePicture(solidPicture(Qt::black, QRectF(0, 0, 40, 40)));
    const QImage frame = scene.canvas.grab();
    EXPECT_NEAR(qGray(scene.at(frame, QPointF(20, 20))), 128, 3);
}

TEST(CanvasPainting, PaintDuringAProjectReadKeepsThePreviousPicture)
{
    Scene scene;
    const vxGraphics probe = DrawProbe::create(QRectF(10, 10, 20, 20), Qt::blue);
    scene.model.as<GraphicsBaseData>()->appendChild(probe);
    scene.canvas.grab();

    // The skipped paint is told in the canvas's debug category, off unless the rules turn it on.
    static QStringList said;
    // The list is static because a message handler is a plain function pointer, so its lambda
    // cannot capture anything. It has to be emptied in case the test runs more than once in a
    // process.
    said.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tessarin.canvas.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtDebugMsg && QLatin1String(context.category) == "tessarin.canvas")
                said << text;
        });
    scene.canvas->setPaintInProgress(true);
    // The colour changes while painting is held off. A paint that went through would show red, and
    // blue proves that the earlier frame was kept.
    DrawProbe::of(probe)->color = Qt::red;
    const QImage frame = scene.canvas.grab();
    // The earlier handler comes back before the first check, since the lambda drops every message
    // it does not collect.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(said.contains(QStringLiteral("RECURSIVE ---> paintGL"))) << said.join('\n').toStdString();
    EXPECT_EQ(scene.at(frame, QPointF(20, 20)), qRgb(0, 0, 255));
    EXPECT_TRUE(scene.canvas->isPaintInProgress()); // the reader lowers it, not the paint
    scene.canvas->setPaintInProgress(false);
    // With the flag lowered the next frame turns red, so it was the flag that held the old
    // picture.
    EXPECT_EQ(scene.at(scene.canvas.grab(), QPointF(20, 20)), qRgb(255, 0, 0));
}

// Run by the test below in a process of its own with QT_SCALE_FACTOR=2.
TEST(CanvasPainting, DevicePixelRatioTwoChild)
{
    // In an ordinary run of all the tests the variable is missing and the test skips itself,
    // because the ratio cannot be changed inside a running process.
    if (qEnvironmentVariable("TESSARIN_DPR_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "run by DevicePixelRatioTwoScalesEverything";
    Scene scene;
    ASSERT_EQ(scene.canvas->devicePixelRatio(), 2);
    scene.model.as<GraphicsBaseData>()->appendChild(
        DrawProbe::create(QRectF(10, 10, 20, 20), Qt::blue));
    const QImage frame = scene.canvas.grab("probe_at_ratio_2");
    EXPECT_EQ(frame.size(), QSize(600, 400));
    // Widget pixels (70, 60) .. (110, 100) are device pixels (140, 120) .. (220, 200).
    EXPECT_EQ(frame.pixel(150, 130), qRgb(0, 0, 255));
    EXPECT_EQ(frame.pixel(215, 195), qRgb(0, 0, 255));
    // These two points lie 5 device pixels outside the left and right edges, as the two above lie
    // 5 or more inside. If the ratio were applied only to the frame's size, the rectangle would
    // end at (110, 100) and the points inside would miss it.
    EXPECT_NE(frame.pixel(135, 130), qRgb(0, 0, 255));
    EXPECT_NE(frame.pixel(225, 195), qRgb(0, 0, 255));
}

TEST(CanvasPainting, DevicePixelRatioTwoScalesEverything)
{
    // Qt reads the scale factor when the application starts, so ratio 2 needs a new process. It
    // runs this same executable with a filter for the one test, and inherits the environment so
    // that the display settings stay the same.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert("TESSARIN_DPR_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CanvasPainting.DevicePixelRatioTwoChild"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: it is also 0 when the test was skipped or the filter
    // matched nothing. The summary line shows that one test really ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(CanvasPainting, MaskOfTheSelectedGroupIsShownAndItsOutsideShaded)
{
    struct Case
    {
        const char *name;
        bool selected;
        bool inverted;
        bool outsideShaded;
        bool overlayShown;
    };
    const Case cases[] = {
        {"selected", true, false, true, true},
        {"selected, inverted", true, true, false, true},
        {"not selected", false, false, false, false},
    };
    const QRgb white = qRgb(255, 255, 255);
    const QRgb outside = qRgb(116, 119, 129); // the page background beyond the page
    // Channel by channel, 116 and 68 average to 92, 119 and 71 to 95, and 129 and 81 to 105.
    // Shaded and unshaded thus differ by 24, well beyond the tolerance of 3.
    const QRgb shaded = qRgb(92, 95, 105);    // (68, 71, 81) at half over it
    for (const Case &c : cases) {
        // The grey picture set below must stay hidden. If it showed, the page would not be white
        // and the unselected case would be taken for tinted.
        const SourceImageState hidden(false, 0.9);
        Scene scene;
        QImage grey(100, 100, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        LrSectionData::setSourcePict(scene.model, PictData::create(grey, 1.0, 1.0));
        const vxGraphics group = StrokesGroupData::create();
        scene.model.as<GraphicsBaseData>()->appendChild(group);
        StrokesGroupData *g = StrokesGroupData::fromHandle(group);
        // The mask is enabled in all the cases, so in the last one only the missing selection
        // keeps it from being shown.
        g->setMaskEnabled(true);
        g->invert_mask = c.inverted;
        // Black, where strokes show, over most of a white map.
        QImage map(100, 100, QImage::Format_ARGB32);
        map.fill(Qt::white);
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x)
                map.setPixel(x, y, qRgb(0, 0, 0));
        // The map is laid over the document at one pixel per unit, from (0, 0) to (100, 100). The
        // point (-5, 50) checked below is therefore 5 units to the left of it.
        g->setMaskMap(map, QRectF(map.rect()));
        if (c.selected)
            scene.canvas->setSelected(group, true, false);

        const QImage frame = scene.canvas.grab(QStringLiteral("mask_%1").arg(c.name));
        // Left of the mask's picture (and of the page): shaded unless the mask is inverted.
        EXPECT_TRUE(near(scene.at(frame, QPointF(-5, 50)), c.outsideShaded ? shaded : outside, 3))
            << c.name;
        // The tinted mask, at half opacity, is somewhere over the page; without a selection the
        // page stays white.
        bool tinted = false;
        // The first point lies in the map's white border and the second in its black square. A
        // tint on either part is enough, so the check holds whether or not the mask is inverted.
        for (const QPointF p : {QPointF(3, 3), QPointF(50, 50)})
            tinted = tinted || !near(scene.at(frame, p), white, 3);
        EXPECT_EQ(tinted, c.overlayShown) << c.name;
    }
}
