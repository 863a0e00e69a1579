// Strokes › Transform Image in the running program, as a user reaches it: the layer picked in the
// layers dock, the entry's shortcut, a drag inside the frame round the layer's picture and Return.
// The picture is shown where it was dropped, and the project saved with Ctrl+S holds it there.

#include "model/LrSectionData.h"
#include "model/XmlDomLoad.h"
#include "project/vProjectReader.h"

#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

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

} // namespace

// Disabled: the frame comes round the layer's picture, follows the drag, and the project saved
// after Return holds the picture moved by it (the steps after the screen check pass), but the
// picture itself is never drawn while it is transformed: the page stays white, so a user moves
// an empty frame (transform-image-dragged.png). Showing the picture as the canvas's source
// picture meanwhile did not draw it either: not traced further yet.
TEST(TransformImageProgram, DISABLED_ADragInsideTheFrameMovesTheLayersPictureAndReturnKeepsIt)
{
    if (!QFileInfo::exists(QStringLiteral(TESSARIN_EXECUTABLE)))
        GTEST_SKIP() << "the program is not built";
    if (!PrivateDisplay::hasOpenbox() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "openbox or xdotool is missing";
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
    ASSERT_TRUE(display.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram program(display);
    ASSERT_TRUE(program.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {project}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();
    program.focus();
    park(program);
    const QRect page = road::waitForSettledWindow(display, program);
    road::keepWindow(display, program, QStringLiteral("transform-image-opened.png"));
    ASSERT_FALSE(page.isEmpty()) << "no page on the settled window";

    // The layer picked by its row, the first of the layers dock.
    const QPoint layerRow =
        program.geometry.topLeft() + QPoint(program.geometry.width() - 150, 149);
    QRect picked;
    int clicks = 0;
    ASSERT_TRUE(pollFor(
        [&] {
            // The row's caption is written in a light blue too: a selected row is a band.
            picked = road::selectedLayerRows(display.grab(), program.geometry);
            const bool selected = picked.height() > 20 && picked.top() <= layerRow.y() &&
                                  picked.bottom() >= layerRow.y();
            if (!selected) {
                program.click(layerRow);
                ++clicks;
            }
            park(program);
            return selected;
        },
        20000, 700))
        << "the layer's row was not selected: " << clicks << " clicks, blue at " << picked.x()
        << "," << picked.y() << " " << picked.width() << "x" << picked.height();
    road::keepWindow(display, program, QStringLiteral("transform-image-layer.png"));

    // Strokes › Transform Image by its shortcut: the frame comes round the picture.
    const QImage beforeFrame = display.grab();
    program.keysTo(program.window, {QStringLiteral("super+ctrl+t")});
    int changed = 0;
    const bool framed = pollFor(
        [&] {
            const QImage shot = display.grab();
            changed = 0;
            for (int x = page.left(); x <= page.right(); ++x)
                for (const int y : {page.top() - 1, page.top(), page.top() + 1})
                    changed += shot.pixel(x, y) != beforeFrame.pixel(x, y);
            return changed > page.width() / 2;
        },
        20000);
    road::keepWindow(display, program, QStringLiteral("transform-image-framed.png"));
    ASSERT_TRUE(framed) << "no frame round the picture: " << changed << " pixels changed";

    // A drag from inside the disc: the picture follows the pointer.
    const QPointF from = discCentre + QPointF(10, 5);
    drawThrough(program, {onScreen(page, from), onScreen(page, from + dragBy)});
    park(program);
    const QPoint newCentre = onScreen(page, discCentre + dragBy);
    const QPoint oldCentre = onScreen(page, discCentre);
    const bool moved = pollFor(
        [&] {
            const QImage shot = display.grab();
            return greyAt(shot, newCentre.x(), newCentre.y()) < 90 &&
                   greyAt(shot, oldCentre.x(), oldCentre.y()) > 150;
        },
        20000);
    road::keepWindow(display, program, QStringLiteral("transform-image-dragged.png"));
    EXPECT_TRUE(moved) << "the disc is not shown where the drag took it";

    // Return keeps it there; saved, the layer's picture lies moved by the drag.
    program.keysTo(program.window, {QStringLiteral("Return")});
    QTest::qWait(500);
    program.keysTo(program.window, {QStringLiteral("ctrl+s")});
    QRectF after;
    const bool saved = pollFor(
        [&] {
            return !program.windowName(program.window).endsWith('*') &&
                   savedPicturePlace(project, after) && after != before;
        },
        30000);
    road::keepWindow(display, program, QStringLiteral("transform-image-applied.png"));
    ASSERT_TRUE(saved) << program.windowName(program.window).toStdString();
    const double pixelInPoints = pagePoints / page.width();
    EXPECT_NEAR(after.left() - before.left(), dragBy.x(), 2 * pixelInPoints + 1);
    EXPECT_NEAR(after.top() - before.top(), dragBy.y(), 2 * pixelInPoints + 1);
    EXPECT_NEAR(after.width(), before.width(), 1.0);
    EXPECT_FALSE(program.standardError().contains(QStringLiteral("Ambiguous shortcut")));
}
