// The frame cache: frames copied from it show what frames drawn straight show, after every kind
// of change the canvas meets, and a frame that only pans within the margin or repaints the
// overlays is a copy, not a drawing.

#include "CanvasFixture.h"

#include "meshes/FreeMeshData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/UndoCommands.h"
#include "strokes/StrokeVertexArrays.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/RenderAnnouncements.h"

#include <QMainWindow>
#include <QProcess>

#include <functional>

namespace {

constexpr double Dpi = 300.0;

// A picture with a dark corner and a light rest, so that the strokes thin out across it.
QImage shadedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grey = 40 + 180 * (x + y) / std::max(1, width + height - 2);
            line[x] = qRgb(grey, grey, std::min(255, grey + 20));
        }
    }
    return image;
}

// A page of 120 x 80 points under a shaded picture, with a free mesh of two linear templates,
// rendered once, on a canvas of the given sample count.
struct StrokedPage
{
    explicit StrokedPage(int samples, double interval = 1.5) : canvas(QSize(640, 420), samples)
    {
        document = DocumentData::create(QSizeF(120 * 25.4 / 72.0, 80 * 25.4 / 72.0), Dpi);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        picture = BigPictData::create(
            shadedPicture(int(page.width() * Dpi / 72.0), int(page.height() * Dpi / 72.0)),
            Dpi / 72.0, Dpi / 72.0);
        model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, picture);
        mesh = FreeMeshData::create(page.adjusted(4, 4, -4, -4));
        for (double angle : {30.0, 100.0}) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            auto *linear = LinearStrokesTemplateData::of(t);
            linear->setDoubleProperty(LinearStrokesTemplateData::IntervalId, interval);
            linear->angle = angle;
            mesh.as<GraphicsBaseData>()->appendChild(t);
            templates.append(t);
        }
        model.as<GraphicsBaseData>()->appendChild(mesh);
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(4.0, 0, 0, 4.0, 60, 40));
        processor.start();
    }
    ~StrokedPage() { processor.stop(); }

    bool render()
    {
        const int before = heard.endedPasses();
        processor.onStartRendering(false);
        return heard.waitForPasses(before + 1) &&
               waitFor([&] { return !canvas->isRendering(); });
    }

    // A frame drawn straight, with the cache off for it.
    QImage straight(const QString &name)
    {
        canvas->setFrameCacheEnabled(false);
        const QImage frame = canvas.grab(name + QStringLiteral("_straight"));
        canvas->setFrameCacheEnabled(true);
        return frame;
    }

    const SourceImageState shown{true, 0.6};
    ShownCanvas canvas;
    vxGraphics document;
    vxGraphics picture;
    vxGraphics model;
    vxGraphics mesh;
    QVector<vxGraphics> templates;
    RenderAnnouncements heard;
    vStrokesProcessor processor;
};

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 100;
}

// Whether some pixel within one pixel of (x, y) in the image passes the test.
bool withinAPixel(const QImage &image, int x, int y, const std::function<bool(QRgb)> &test)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx;
            const int v = y + dy;
            if (u >= 0 && v >= 0 && u < image.width() && v < image.height() &&
                test(image.pixel(u, v)))
                return true;
        }
    }
    return false;
}

struct Agreement
{
    double inkFound = 1.0;      // ink pixels of one frame with ink within a pixel in the other
    double colourFound = 1.0;   // pixels of one frame with their colour within a pixel in the other
    qint64 ink = 0;
};

// Both ways round: the worse of the two.
Agreement agreement(const QImage &a, const QImage &b)
{
    Agreement result;
    if (a.size() != b.size()) {
        result.inkFound = result.colourFound = 0.0;
        return result;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const QImage &from = pass == 0 ? a : b;
        const QImage &to = pass == 0 ? b : a;
        qint64 ink = 0, inkFound = 0, colourFound = 0;
        for (int y = 0; y < from.height(); ++y) {
            for (int x = 0; x < from.width(); ++x) {
                const QRgb p = from.pixel(x, y);
                colourFound += withinAPixel(to, x, y, [p](QRgb q) { return near(p, q, 4); });
                if (isInk(p)) {
                    ++ink;
                    inkFound += withinAPixel(to, x, y, isInk);
                }
            }
        }
        const qint64 all = qint64(from.width()) * from.height();
        result.ink = std::max(result.ink, ink);
        result.inkFound = std::min(result.inkFound, ink > 0 ? double(inkFound) / ink : 1.0);
        result.colourFound = std::min(result.colourFound, double(colourFound) / all);
    }
    return result;
}

struct Change
{
    const char *name;
    std::function<void(StrokedPage &)> apply;
    int draws; // how often the frame after it draws into the cache (-1: either way)
};

class FrameCacheChanges : public ::testing::TestWithParam<std::tuple<int, Change>>
{
};

} // namespace

TEST_P(FrameCacheChanges, CopiedFramesAgreeWithFramesDrawnStraight)
{
    const int samples = std::get<0>(GetParam());
    const Change &change = std::get<1>(GetParam());
    StrokedPage page(samples);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const QImage before = page.canvas.grab();
    ASSERT_GT(page.canvas->frameCacheBuilds(), 0);
    ASSERT_GT(agreement(before, before).ink, 1000) << "the page shows strokes";

    change.apply(page);
    const int builds = page.canvas->frameCacheBuilds();
    const int copies = page.canvas->frameCacheCopies();
    const QString name = QStringLiteral("frame_cache_%1_%2")
                             .arg(QString::fromLatin1(change.name).replace(' ', '_'))
                             .arg(samples);
    const QImage cached = page.canvas.grab(name);
    EXPECT_EQ(page.canvas->frameCacheCopies(), copies + 1);
    if (change.draws >= 0) {
        EXPECT_EQ(page.canvas->frameCacheBuilds(), builds + change.draws) << change.name;
    }

    const QImage straight = page.straight(name);
    const Agreement agreed = agreement(cached, straight);
    EXPECT_GE(agreed.inkFound, 0.99) << change.name;
    EXPECT_GE(agreed.colourFound, 0.99) << change.name;
    if (change.draws != 0) {
        // What changed shows: a cache that kept the old content would agree with the old frame.
        EXPECT_LT(agreement(before, cached).colourFound, 0.99) << change.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameCacheChanges,
    ::testing::Combine(
        ::testing::Values(0, 4),
        ::testing::Values(
            Change{"nothing", [](StrokedPage &) {}, 0},
            Change{"pan within the margin",
                   [](StrokedPage &p) {
                       p.canvas->setViewTransform(p.canvas->viewTransform() *
                                                  QTransform::fromTranslate(31, -23));
                   },
                   0},
            Change{"pan beyond the margin",
                   [](StrokedPage &p) {
                       p.canvas->setViewTransform(p.canvas->viewTransform() *
                                                  QTransform::fromTranslate(-300, 10));
                   },
                   1},
            Change{"pan by part of a pixel",
                   [](StrokedPage &p) {
                       p.canvas->setViewTransform(p.canvas->viewTransform() *
                                                  QTransform::fromTranslate(10.5, 0));
                   },
                   1},
            Change{"zoom",
                   [](StrokedPage &p) { p.canvas->zoomAt(120, QPointF(60, 40)); }, 1},
            Change{"template selected",
                   [](StrokedPage &p) {
                       p.canvas->setShowSelection(true);
                       p.canvas->setSelected(p.templates.first(), true, false);
                   },
                   1},
            Change{"template moved",
                   [](StrokedPage &p) {
                       DocumentGuard::Hold edit(DocumentGuard::Edit);
                       p.templates.first().as<GraphicsBaseData>()->changeTransform(
                           QTransform::fromTranslate(9, 6));
                   },
                   1},
            Change{"mesh hidden",
                   [](StrokedPage &p) { p.mesh->visible = false; }, 1},
            Change{"picture edited in place",
                   [](StrokedPage &p) {
                       DocumentGuard::Hold edit(DocumentGuard::Edit);
                       PictData::image(p.picture).fill(qRgb(60, 70, 80));
                   },
                   1},
            Change{"edit rendered",
                   [](StrokedPage &p) {
                       pushPropertyEdit(p.canvas.get(), LinearStrokesTemplateData::IntervalId,
                                        4.0, {p.templates.first()});
                       ASSERT_TRUE(p.render());
                   },
                   -1})),
    [](const ::testing::TestParamInfo<std::tuple<int, Change>> &info) {
        QString name = QString::fromLatin1(std::get<1>(info.param).name);
        name.replace(' ', '_');
        return QStringLiteral("%1_samples_%2").arg(name).arg(std::get<0>(info.param)).toStdString();
    });

// The cache's framebuffers belong to the canvas's context: moved into another window, the canvas
// gets a new context, and its frames are drawn into a cache made there.
TEST(FrameCache, CanvasMovedToAnotherWindowDrawsFromANewCache)
{
    StrokedPage page(4);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    page.canvas.grab();
    const int builds = page.canvas->frameCacheBuilds();

    QMainWindow window;
    window.resize(700, 500);
    window.setCentralWidget(page.canvas.get());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    page.canvas->resize(640, 420);
    const QImage cached = page.canvas.grab(QStringLiteral("frame_cache_moved"));
    EXPECT_GT(page.canvas->frameCacheBuilds(), builds);
    const Agreement agreed = agreement(cached, page.straight(QStringLiteral("frame_cache_moved")));
    EXPECT_GT(agreed.ink, 1000);
    EXPECT_GE(agreed.inkFound, 0.99);
    EXPECT_GE(agreed.colourFound, 0.99);
    // The window owns the canvas now: it is given back before the window goes.
    window.takeCentralWidget();
    page.canvas->setParent(nullptr);
}

// An export announces itself as a pass does, for its progress, but only reads the document: its
// end leaves the cached drawing, which on a dense page takes seconds to draw again (long enough
// for the status bar's "Exported" message to time out unseen). A pass's end draws anew.
TEST(FrameCache, TheEndOfWorkThatOnlyReadsTheDocumentCopiesTheCachedDrawing)
{
    StrokedPage page(4);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const QImage before = page.canvas.grab();
    vEnvironment *hub = vEnvironment::instance();
    struct Case
    {
        const char *name;
        bool changesDrawing;
    };
    for (const Case &work : {Case{"export", false}, Case{"pass", true}}) {
        SCOPED_TRACE(work.name);
        const int builds = page.canvas->frameCacheBuilds();
        const int copies = page.canvas->frameCacheCopies();
        hub->beginRendering(QStringLiteral("Work"), work.changesDrawing);
        ASSERT_TRUE(page.canvas->isRendering());
        hub->finishRendering(true);
        ASSERT_FALSE(page.canvas->isRendering());
        const QImage after = page.canvas.grab();
        EXPECT_EQ(page.canvas->frameCacheBuilds() > builds, work.changesDrawing);
        EXPECT_GT(page.canvas->frameCacheCopies(), copies);
        EXPECT_EQ(after, before);
    }
}

// At a device pixel ratio of 2 the cache holds device pixels and a pan of whole widget pixels
// stays a copy. The cases run again in a process of their own with QT_SCALE_FACTOR=2.
TEST(FrameCache, AtPixelRatioTwoCopiesAgreeWithFramesDrawnStraight)
{
    if (qEnvironmentVariable("TESSARIN_DPR_CHILD") == QLatin1String("1")) {
        StrokedPage page(4);
        ASSERT_EQ(page.canvas->devicePixelRatio(), 2);
        GTEST_SKIP() << "the parent runs the cases";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert("TESSARIN_DPR_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FrameCache.AtPixelRatioTwo*:"
                 "Changes/FrameCacheChanges.*/nothing_samples_4:"
                 "Changes/FrameCacheChanges.*/pan_within_the_margin_samples_4:"
                 "Changes/FrameCacheChanges.*/zoom_samples_4"});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 3 tests")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  SKIPPED ] 1 test")) << output.toStdString();
}

namespace {

struct BetweenParts
{
    const char *name;
    std::function<void(StrokedPage &)> apply;
};

class FrameInParts : public ::testing::TestWithParam<std::tuple<int, BetweenParts>>
{
};

qint64 differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return differing;
}

qint64 templateVertices(const vxGraphics &templ)
{
    StrokeVertexArrayList arrays;
    qint64 vertices = 0;
    if (StrokeVertexArrayStore::shared().find(templ->objectId(), arrays)) {
        for (const StrokeVertexArray &strip : qAsConst(arrays))
            vertices += strip.size() / 3;
    }
    return vertices;
}

} // namespace

// A page too heavy for one frame comes in parts, frame after frame without being asked for, and
// the last frame has the pixels of the page drawn at once: the same strokes in the same order,
// the leaf drawn after the strokes still over them, whatever the view did between the parts.
TEST_P(FrameInParts, TheLastFrameIsTheFrameOfADrawingMadeAtOnce)
{
    const int samples = std::get<0>(GetParam());
    const BetweenParts &between = std::get<1>(GetParam());
    StrokedPage page(samples, 0.05);
    ASSERT_TRUE(page.canvas.exposed);
    // A square laid over both templates' strokes: drawn before any of them, it would not hide
    // them.
    const vxGraphics cover = DrawProbe::create(QRectF(40, 20, 30, 30), QColor(200, 40, 40));
    page.model.as<GraphicsBaseData>()->appendChild(cover);
    ASSERT_TRUE(page.render());
    const qint64 vertices =
        templateVertices(page.templates.first()) + templateVertices(page.templates.last());
    // Several slices of each template's strips, so that parts stop inside a template.
    ASSERT_GT(vertices, 250000);
    const QString name = QStringLiteral("frame_in_parts_%1_%2")
                             .arg(QString::fromLatin1(between.name).replace(' ', '_'))
                             .arg(samples);

    // The page as drawn before, at once.
    page.canvas->setFramePartVertices(vertices * 4);
    const QImage before = page.canvas.grab(name + QStringLiteral("_before"));
    ASSERT_FALSE(page.canvas->isFrameInParts());

    page.canvas->setFramePartVertices(vertices / 8);
    page.canvas->invalidateFrameCache();
    const int partsBefore = page.canvas->framePartsDrawn();
    const QImage first = page.canvas.grab(name + QStringLiteral("_first"));
    ASSERT_TRUE(page.canvas->isFrameInParts());
    // Until the last part, the frames show the page drawn before, not a page half drawn.
    EXPECT_EQ(differingPixels(first, before), 0);
    between.apply(page);
    ASSERT_TRUE(waitFor([&] { return !page.canvas->isFrameInParts(); }));
    const int parts = page.canvas->framePartsDrawn() - partsBefore;
    const QImage last = page.canvas.grab(name + QStringLiteral("_last"));
    EXPECT_FALSE(page.canvas->isFrameInParts());
    EXPECT_EQ(page.canvas->framePartsDrawn(), partsBefore + parts) << "the last frame is a copy";
    EXPECT_GE(parts, 6);

    page.canvas->setFramePartVertices(vertices * 4);
    page.canvas->invalidateFrameCache();
    const int beforeWhole = page.canvas->framePartsDrawn();
    const QImage atOnce = page.canvas.grab(name + QStringLiteral("_at_once"));
    EXPECT_EQ(page.canvas->framePartsDrawn(), beforeWhole + 1);
    EXPECT_FALSE(page.canvas->isFrameInParts());

    EXPECT_EQ(differingPixels(last, atOnce), 0);
    EXPECT_GT(agreement(atOnce, atOnce).ink, 10000) << "the page shows strokes";
}

// With no drawing finished before to stand in for it (the cache was dropped), a page in parts
// shows as it comes, and still ends in the frame of a drawing made at once.
TEST(FrameInPartsWithNothingBefore, ThePageShowsAsItComesAndEndsAsOneDrawnAtOnce)
{
    StrokedPage page(4, 0.05);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const qint64 vertices =
        templateVertices(page.templates.first()) + templateVertices(page.templates.last());
    ASSERT_GT(vertices, 250000);
    page.canvas->setFramePartVertices(vertices * 4);
    const QImage atOnce = page.canvas.grab(QStringLiteral("frame_in_parts_as_they_come_at_once"));

    page.canvas->setFramePartVertices(vertices / 8);
    page.canvas->setFrameCacheEnabled(false);
    page.canvas->setFrameCacheEnabled(true);
    const QImage first = page.canvas.grab(QStringLiteral("frame_in_parts_as_they_come_first"));
    ASSERT_TRUE(page.canvas->isFrameInParts());
    EXPECT_LT(agreement(first, atOnce).colourFound, 0.99) << "the first part shows part of it";
    ASSERT_TRUE(waitFor([&] { return !page.canvas->isFrameInParts(); }));
    const QImage last = page.canvas.grab(QStringLiteral("frame_in_parts_as_they_come_last"));
    EXPECT_EQ(differingPixels(last, atOnce), 0);
}

// Parts of template slices, each smaller than the first part's guess, still tell the canvas its
// drawing speed, which sizes the parts that follow: parts of the guess under a software
// rasteriser made a page of a second take a score of frames, each paying for its composite.
TEST(FrameInPartsWithMeasuredSpeed, PartsOfSlicesTellTheSpeed)
{
    StrokedPage page(4, 0.05);
    ASSERT_TRUE(page.canvas.exposed);
    ASSERT_TRUE(page.render());
    const qint64 vertices =
        templateVertices(page.templates.first()) + templateVertices(page.templates.last());
    ASSERT_GT(vertices, 250000);

    for (const qint64 allowance : {qint64(90000), vertices / 6}) {
        SCOPED_TRACE(allowance);
        page.canvas->setFramePartVertices(allowance);
        page.canvas->invalidateFrameCache();
        const int samplesBefore = page.canvas->frameSpeedSamples();
        page.canvas.grab(QStringLiteral("frame_in_parts_measured_first"));
        ASSERT_TRUE(page.canvas->isFrameInParts());
        ASSERT_TRUE(waitFor([&] { return !page.canvas->isFrameInParts(); }));
        EXPECT_GT(page.canvas->frameSpeedSamples(), samplesBefore);
        const QImage last = page.canvas.grab(QStringLiteral("frame_in_parts_measured_last"));

        page.canvas->setFramePartVertices(vertices * 4);
        page.canvas->invalidateFrameCache();
        const QImage atOnce =
            page.canvas.grab(QStringLiteral("frame_in_parts_measured_at_once"));
        EXPECT_EQ(differingPixels(last, atOnce), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, FrameInParts,
    ::testing::Combine(
        ::testing::Values(0, 4),
        ::testing::Values(
            BetweenParts{"nothing", [](StrokedPage &) {}},
            // The parts go on over the view they began with, and the copy moves.
            BetweenParts{"pan within the margin",
                         [](StrokedPage &p) {
                             p.canvas->setViewTransform(p.canvas->viewTransform() *
                                                        QTransform::fromTranslate(17, -11));
                         }},
            // The drawing begins again at the new zoom.
            BetweenParts{"zoom",
                         [](StrokedPage &p) { p.canvas->zoomAt(120, QPointF(60, 40)); }},
            BetweenParts{"template hidden",
                         [](StrokedPage &p) { p.templates.last()->visible = false; }})),
    [](const ::testing::TestParamInfo<std::tuple<int, BetweenParts>> &info) {
        QString name = QString::fromLatin1(std::get<1>(info.param).name);
        name.replace(' ', '_');
        return QStringLiteral("%1_samples_%2").arg(name).arg(std::get<0>(info.param)).toStdString();
    });
