// Strokes › Transform Image in the running program, as a user reaches it: the layer picked in the
// layers dock, the form creator chosen in the tool column, the entry's shortcut, a drag inside the
// frame round the layer's picture, then Escape; once more with Return and Ctrl+S. The layer's
// picture is a plain one, as a file from elsewhere holds it: it is drawn once, in the frame while
// it is dragged and where it was dropped. Escape puts it back, Return keeps it where it was
// dropped and the save holds that place; either way the frame goes and the form creator comes
// back, checked in the tool column, and the next drag makes a form.

#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"

#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TransformImageProgramGLTestFile {

namespace {

const QSizeF pageMm(150.0, 110.0);
const double pagePoints = 150.0 * LinearStrokesTemplateData::PointsPerMm;
// In page points: the dark disc of the layer's picture and the way the drag takes it.
const QPointF discCentre(120, 110);
const double discRadius = 40;
const QPointF dragBy(150, 90);
const QRectF formRect(250, 30, 150, 60);
// In page points: the forms the form creator makes after each transformation, clear of the disc
// wherever it lies.
const QRectF firstCreated(30, 200, 80, 60);
const QRectF secondCreated(320, 230, 80, 50);

using road::drawThrough;

QPoint onScreen(const QRect &page, const QPointF &p)
{
    const double scale = page.width() / pagePoints;
    return QPoint(qRound(page.left() + p.x() * scale), qRound(page.top() + p.y() * scale));
}

// The project as saved: the layer's own picture, placed, and the forms.
struct Saved : SavedRoadProject
{
    bool picturePlace(QRectF &place) const
    {
        for (const vxGraphics &child : groupOf(model)->childList()) {
            vxGraphics picture;
            if (child && child->caption == QLatin1String("Layer") &&
                LrSectionData::sourcePict(child, picture, false) && picture) {
                place = placeOf(picture);
                return true;
            }
        }
        return false;
    }
    // The forms anywhere in the layers whose place is the rectangle within `slack`.
    int formsAt(const QRectF &rect, double slack) const
    {
        int found = 0;
        const std::function<void(const vxGraphics &)> walk = [&](const vxGraphics &parent) {
            for (const vxGraphics &child : groupOf(parent)->childList()) {
                if (!child)
                    continue;
                if (child->classId() == 0x01004101u) {
                    const QRectF r = placeOf(child);
                    found += std::abs(r.left() - rect.left()) <= slack &&
                             std::abs(r.top() - rect.top()) <= slack &&
                             std::abs(r.right() - rect.right()) <= slack &&
                             std::abs(r.bottom() - rect.bottom()) <= slack;
                } else if (isSection(child)) {
                    walk(child);
                }
            }
        };
        walk(model);
        return found;
    }
};

bool savedPicturePlace(const QString &path, QRectF &place)
{
    Saved saved;
    return saved.read(path) && saved.picturePlace(place);
}

// The tool column's buttons stand under the menu bar in the order of the Tools menu; the checked
// one is filled a near black round its icon, darker than the column.
enum ToolButton { Selector = 0, FormCreator = 6 };
QPoint toolButtonAt(const DisplayedProgram &program, int index)
{
    return program.geometry.topLeft() + QPoint(qRound(27.5 + 47.0 * index), 46);
}
// The one checked button's index; -1 for none, -2 for more than one.
int checkedToolButton(const QImage &shot, const DisplayedProgram &program)
{
    int checked = -1;
    for (int index = 0; index < 8; ++index) {
        const QPoint corner = toolButtonAt(program, index) + QPoint(-16, -14);
        if (greyAt(shot, corner.x(), corner.y()) < 40)
            checked = checked == -1 ? index : -2;
    }
    return checked;
}

// The light part of the picture as the page shows it, laid over white at the source picture's
// opacity: a light grey well below the page's white.
bool pictureLight(int grey)
{
    return grey > 190 && grey < 240;
}

} // namespace

TEST(TransformImageProgram,
     ADragInsideTheFrameMovesThePlainLayerPictureEscapeAndReturnEndItAndGiveTheToolBack)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("layer.kvrx"));
    {
        RoadProject layered;
        layered.pageMm = pageMm;
        layered.layer = QStringLiteral("Layer");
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
    // One screen pixel at each end of a drag, in page points.
    const double pixel = pagePoints / page.width();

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
    // How many pixels of the rows round the picture's top edge are the frame's dark red: its top
    // edge covers most of them (the picture covers the page; `at` in page points is its top left
    // corner), the page and the picture show none.
    const auto frameRed = [&](const QPointF &at) {
        const QImage shot = display.grab();
        const QPoint corner = onScreen(page, at);
        int red = 0;
        for (int x = corner.x(); x <= page.right(); ++x) {
            for (const int y : {corner.y() - 1, corner.y(), corner.y() + 1}) {
                const QRgb p = shot.pixel(x, y);
                red += qRed(p) - std::max(qGreen(p), qBlue(p)) > 50;
            }
        }
        return red;
    };
    const auto frameShown = [&](const QPointF &at, bool shown) {
        const int width = page.right() - onScreen(page, at).x();
        int red = 0;
        const bool done = pollFor(
            [&] {
                red = frameRed(at);
                return shown ? red > width / 2 : red < width / 20;
            },
            20000);
        EXPECT_TRUE(done) << (shown ? "no frame round the picture: " : "the frame stays: ")
                          << red << " red pixels along its edge";
        return done;
    };
    // Strokes › Transform Image by its shortcut, until the frame comes round the picture.
    const auto frameThePicture = [&](const QPointF &at) {
        program.keysTo(program.window, {QStringLiteral("super+ctrl+t")});
        return frameShown(at, true);
    };
    const auto toolChecked = [&](int expected) {
        int checked = -1;
        const bool shown = pollFor(
            [&] {
                checked = checkedToolButton(display.grab(), program);
                return checked == expected;
            },
            20000);
        EXPECT_TRUE(shown) << "tool button " << checked << " checked, not " << expected;
        return shown;
    };
    const auto titleMarked = [&](bool marked) {
        return pollFor(
            [&] { return program.windowName(program.window).endsWith('*') == marked; }, 20000);
    };
    // A drag on the page with the tool the transformation gave back: the form creator makes a
    // form of it, saved with Ctrl+S.
    const auto createForm = [&](const QRectF &rect) {
        drawThrough(program, {onScreen(page, rect.topLeft()), onScreen(page, rect.center()),
                              onScreen(page, rect.bottomRight())});
        park(program);
        EXPECT_TRUE(titleMarked(true)) << "the drag after the transformation made nothing";
        program.keysTo(program.window, {QStringLiteral("ctrl+s")});
        EXPECT_TRUE(titleMarked(false)) << "Ctrl+S did not save the project";
    };

    ASSERT_TRUE(pickLayer());
    road::keepWindow(display, program, QStringLiteral("transform-image-layer.png"));
    // The layer's own picture shows on the page while the layer is the one worked in.
    EXPECT_TRUE(pollFor([&] { return discShownAt(QPointF(), dragBy); }, 20000))
        << "the layer's picture is not shown";
    program.click(toolButtonAt(program, FormCreator));
    park(program);
    ASSERT_TRUE(toolChecked(FormCreator));
    ASSERT_TRUE(frameThePicture(QPointF()));
    road::keepWindow(display, program, QStringLiteral("transform-image-framed.png"));
    EXPECT_TRUE(toolChecked(Selector)) << "the selection tool does not move the picture";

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

    // Escape puts it back and ends the transformation: no frame, the form creator back, the
    // project unchanged.
    program.keysTo(program.window, {QStringLiteral("Escape")});
    EXPECT_TRUE(pollFor([&] { return discShownAt(QPointF(), dragBy); }, 20000))
        << "Escape did not put the picture back";
    EXPECT_TRUE(frameShown(QPointF(), false));
    EXPECT_TRUE(toolChecked(FormCreator));
    road::keepWindow(display, program, QStringLiteral("transform-image-escaped.png"));
    EXPECT_FALSE(program.windowName(program.window).endsWith('*'));
    createForm(firstCreated);
    {
        Saved saved;
        ASSERT_TRUE(saved.read(project));
        QRectF after;
        ASSERT_TRUE(saved.picturePlace(after));
        EXPECT_EQ(after, before);
        EXPECT_EQ(saved.formsAt(firstCreated, 2 * pixel + 1), 1);
    }

    // Once more: Return keeps the picture where it was dropped, ends the transformation and gives
    // the form creator back; the save holds the new place. The form creator hands over to the
    // selection tool once it made its form: it is chosen again.
    ASSERT_TRUE(pickLayer());
    program.click(toolButtonAt(program, FormCreator));
    park(program);
    ASSERT_TRUE(toolChecked(FormCreator));
    ASSERT_TRUE(frameThePicture(QPointF()));
    drawThrough(program, {onScreen(page, from), onScreen(page, from + dragBy)});
    park(program);
    EXPECT_TRUE(pollFor([&] { return discShownAt(dragBy, QPointF()); }, 20000))
        << "the second drag did not move the picture";
    program.keysTo(program.window, {QStringLiteral("Return")});
    EXPECT_TRUE(titleMarked(true)) << "Return left the project unchanged";
    EXPECT_TRUE(pollFor([&] { return discShownAt(dragBy, QPointF()); }, 20000))
        << "Return did not keep the picture where it was dropped";
    EXPECT_TRUE(frameShown(dragBy, false));
    EXPECT_TRUE(toolChecked(FormCreator));
    road::keepWindow(display, program, QStringLiteral("transform-image-applied.png"));
    createForm(secondCreated);
    road::keepWindow(display, program, QStringLiteral("transform-image-saved.png"));
    Saved saved;
    ASSERT_TRUE(saved.read(project));
    QRectF moved;
    ASSERT_TRUE(saved.picturePlace(moved));
    EXPECT_NEAR(moved.left() - before.left(), dragBy.x(), 2 * pixel);
    EXPECT_NEAR(moved.top() - before.top(), dragBy.y(), 2 * pixel);
    EXPECT_NEAR(moved.width(), before.width(), 0.5);
    EXPECT_EQ(saved.formsAt(secondCreated, 2 * pixel + 1), 1);
    EXPECT_FALSE(program.standardError().contains(QStringLiteral("Ambiguous shortcut")));
}

} // namespace TransformImageProgramGLTestFile
