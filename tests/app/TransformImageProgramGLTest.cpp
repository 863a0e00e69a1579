// Strokes › Transform Image in the running program, as a user reaches it: the layer picked in the
// layers dock, the entry's shortcut, a drag inside the frame round the layer's picture, Escape,
// then once more with Return and Ctrl+S. The picture is drawn in the frame while it is dragged and
// once dropped; Escape puts it back, Return keeps it where it was dropped and the save holds that
// place.

#include "model/LrSectionData.h"
#include "model/XmlDomLoad.h"
#include "project/vProjectReader.h"

#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QSizeF pageMm(150.0, 110.0);
const double pagePoints = 150.0 * LinearStrokesTemplateData::PointsPerMm;
// In page points: the dark disc of the layer's picture and the way the drag takes it.
const QPointF discCentre(120, 110);
const double discRadius = 40;
const QPointF dragBy(150, 90);
const QRectF formRect(250, 30, 150, 60);

using road::drawThrough;

QPoint onScreen(const QRect &page, const QPointF &p)
{
    const double scale = page.width() / pagePoints;
    return QPoint(qRound(page.left() + p.x() * scale), qRound(page.top() + p.y() * scale));
}

// The layer's own picture, placed, from the saved project.
bool savedPicturePlace(const QString &path, QRectF &place)
{
    QFile file(path);
    QDomDocument dom;
    if (!file.open(QIODevice::ReadOnly) || !loadXmlDocument(file.readAll(), dom, false))
        return false;
    vxGraphics model, document;
    QColor background;
    if (!readProjectDocument(dom, path, model, document, background))
        return false;
    bool found = false;
    for (const vxGraphics &child : groupOf(model)->childList()) {
        vxGraphics picture;
        if (child && child->caption == QLatin1String("Layer") &&
            LrSectionData::sourcePict(child, picture, false) && picture) {
            auto *base = picture.as<GraphicsBaseData>();
            place = base->transformUpTo(vxGraphics()).mapRect(base->boundingRect());
            found = true;
        }
    }
    document->dispose();
    model->dispose();
    return found;
}

// The light part of the picture as the page shows it, laid over white at the source picture's
// opacity: a light grey well below the page's white.
bool pictureLight(int grey)
{
    return grey > 190 && grey < 240;
}

} // namespace

TEST(TransformImageProgram,
     ADragInsideTheFrameShowsTheLayersPictureMovedEscapePutsItBackAndReturnSavesTheMove)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("layer.kvrx"));
    {
        RoadProject layered;
        layered.pageMm = pageMm;
        layered.layer = QStringLiteral("Layer");
        layered.shownPicture = true;
        layered.picture = RoadProject::plainPicture(
            (pageMm * LinearStrokesTemplateData::PointsPerMm).toSize(), qRgb(220, 220, 215));
        QPainter painter(&layered.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawEllipse(discCentre, discRadius, discRadius);
        painter.end();
        layered.form = formRect;
        layered.caption = QStringLiteral("Form");
        layered.formTemplate = RoadProject::linesTemplate(1.0, 0.0);
        ASSERT_TRUE(layered.write(project));
    }
    QRectF before;
    ASSERT_TRUE(savedPicturePlace(project, before));

    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program, road::Launch(home.path(), {project}));
    const QRect page = road::waitForSettledWindow(display, program);
    road::keepWindow(display, program, QStringLiteral("transform-image-opened.png"));
    ASSERT_FALSE(page.isEmpty()) << "no page on the settled window";

    // Where the disc is dark and its old place shows no more of it; `by` in page points. Laid
    // once over white at the source picture's opacity (0.9), the disc is a dark grey, not the
    // near black of a picture drawn twice.
    const auto discShownAt = [&](const QPointF &by, const QPointF &notBy) {
        const QImage shot = display.grab();
        const QPoint now = onScreen(page, discCentre + by);
        const QPoint then = onScreen(page, discCentre + notBy);
        const int disc = greyAt(shot, now.x(), now.y());
        return disc >= 40 && disc < 90 && greyAt(shot, then.x(), then.y()) > 150;
    };
    // The layer picked by its row, the first of the layers dock.
    const QPoint layerRow =
        program.geometry.topLeft() + QPoint(program.geometry.width() - 150, 149);
    const auto pickLayer = [&] {
        QRect picked;
        int clicks = 0;
        const bool selected = pollFor(
            [&] {
                // The row's caption is written in a light blue too: a selected row is a band.
                picked = road::selectedLayerRows(display.grab(), program.geometry);
                const bool done = picked.height() > 20 && picked.top() <= layerRow.y() &&
                                  picked.bottom() >= layerRow.y();
                if (!done) {
                    program.click(layerRow);
                    ++clicks;
                }
                park(program);
                return done;
            },
            20000, 700);
        EXPECT_TRUE(selected) << "the layer's row was not selected: " << clicks
                              << " clicks, blue at " << picked.x() << "," << picked.y() << " "
                              << picked.width() << "x" << picked.height();
        return selected;
    };
    // Strokes › Transform Image by its shortcut, until the frame comes round the picture: its
    // top edge changes most of the row it lies on (the picture covers the page; `at` in page
    // points is its top left corner).
    const auto frameThePicture = [&](const QPointF &at) {
        const QImage beforeFrame = display.grab();
        program.keysTo(program.window, {QStringLiteral("super+ctrl+t")});
        const QPoint corner = onScreen(page, at);
        const int width = page.right() - corner.x();
        int changed = 0;
        const bool framed = pollFor(
            [&] {
                const QImage shot = display.grab();
                changed = 0;
                for (int x = corner.x(); x <= page.right(); ++x)
                    for (const int y : {corner.y() - 1, corner.y(), corner.y() + 1})
                        changed += shot.pixel(x, y) != beforeFrame.pixel(x, y);
                return changed > width / 2;
            },
            20000);
        EXPECT_TRUE(framed) << "no frame round the picture: " << changed << " pixels changed";
        return framed;
    };

    ASSERT_TRUE(pickLayer());
    road::keepWindow(display, program, QStringLiteral("transform-image-layer.png"));
    // The layer's own picture shows on the page while the layer is the one worked in.
    EXPECT_TRUE(pollFor([&] { return discShownAt(QPointF(), dragBy); }, 20000))
        << "the layer's picture is not shown";
    ASSERT_TRUE(frameThePicture(QPointF()));
    road::keepWindow(display, program, QStringLiteral("transform-image-framed.png"));

    // A drag from inside the disc, the button still held: the picture is drawn in the frame
    // that follows the pointer, the page shows white where it no longer lies.
    const QPointF from = discCentre + QPointF(10, 5);
    drawThrough(program, {onScreen(page, from), onScreen(page, from + dragBy)}, QString(), false);
    const QPoint uncovered = onScreen(page, QPointF(100, dragBy.y() / 2));
    const QPoint inside = onScreen(page, dragBy + QPointF(30, 20));
    int whiteGrey = 0;
    int insideGrey = 0;
    const bool dragged = pollFor(
        [&] {
            const QImage shot = display.grab();
            whiteGrey = greyAt(shot, uncovered.x(), uncovered.y());
            insideGrey = greyAt(shot, inside.x(), inside.y());
            return discShownAt(dragBy, QPointF()) && whiteGrey > 245 && pictureLight(insideGrey);
        },
        20000);
    road::keepWindow(display, program, QStringLiteral("transform-image-dragged.png"));
    program.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    park(program);
    EXPECT_TRUE(dragged) << "the picture is not drawn where the drag took its frame: page grey "
                         << whiteGrey << " above it, " << insideGrey << " inside it";
    EXPECT_TRUE(pollFor([&] { return discShownAt(dragBy, QPointF()); }, 20000))
        << "the disc is not shown where it was dropped";

    // Escape puts it back, and the project is unchanged.
    program.keysTo(program.window, {QStringLiteral("Escape")});
    EXPECT_TRUE(pollFor([&] { return discShownAt(QPointF(), dragBy); }, 20000))
        << "Escape did not put the picture back";
    road::keepWindow(display, program, QStringLiteral("transform-image-escaped.png"));
    EXPECT_FALSE(program.windowName(program.window).endsWith('*'));
    QRectF after;
    ASSERT_TRUE(savedPicturePlace(project, after));
    EXPECT_EQ(after, before);

    // Return with nothing moved ends the transformation; a new one drags the picture again,
    // Return keeps it where it was dropped and the save holds the new place.
    program.keysTo(program.window, {QStringLiteral("Return")});
    ASSERT_TRUE(frameThePicture(QPointF()));
    drawThrough(program, {onScreen(page, from), onScreen(page, from + dragBy)}, QString(), false);
    program.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    park(program);
    EXPECT_TRUE(pollFor([&] { return discShownAt(dragBy, QPointF()); }, 20000))
        << "the second drag did not move the picture";
    program.keysTo(program.window, {QStringLiteral("Return")});
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 20000))
        << "Return left the project unchanged";
    program.keysTo(program.window, {QStringLiteral("ctrl+s")});
    EXPECT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 20000))
        << "Ctrl+S did not save the project";
    EXPECT_TRUE(pollFor([&] { return discShownAt(dragBy, QPointF()); }, 20000))
        << "Return did not keep the picture where it was dropped";
    road::keepWindow(display, program, QStringLiteral("transform-image-saved.png"));
    QRectF saved;
    ASSERT_TRUE(savedPicturePlace(project, saved));
    // One screen pixel at each end of the drag, in page points.
    const double pixel = pagePoints / page.width();
    EXPECT_NEAR(saved.left() - before.left(), dragBy.x(), 2 * pixel);
    EXPECT_NEAR(saved.top() - before.top(), dragBy.y(), 2 * pixel);
    EXPECT_NEAR(saved.width(), before.width(), 0.5);
    EXPECT_FALSE(program.standardError().contains(QStringLiteral("Ambiguous shortcut")));
}
