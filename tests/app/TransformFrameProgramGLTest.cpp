// The transform frame in the running program, driven from outside with xdotool as a user drives
// it: the form is clicked, Ctrl+T puts the frame on it, the right middle handle is dragged with
// the button held, Return commits, Ctrl+Z and Ctrl+Shift+Z go back and forth, and an Alt drag
// followed by Escape is taken back. The strokes on the screen tell where the form is.

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/ProjectFileWriter.h"
#include "templates/LinearStrokesTemplateData.h"

#include "tests/app/DockOnScreen.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScreenRuns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace TransformFrameProgramGLTestFile {

namespace {

using Linear = LinearStrokesTemplateData;

const QSizeF pageMm(150.0, 110.0);
const QRectF formRect(100, 100, 200, 100);

// A section with a grey picture and the form "Form" with horizontal lines 1 mm apart.
bool writeProject(const QString &path)
{
    const vxGraphics document = DocumentData::create(pageMm, 72.0);
    const vxGraphics model = DocumentData::model(document);
    QImage grey(425, 312, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    LrSectionData::setSourcePict(model, PictData::create(grey, 1.0, 1.0));
    const vxGraphics mesh = FreeMeshData::create(formRect);
    mesh->caption = QStringLiteral("Form");
    groupOf(model)->append(mesh);
    GraphicsBaseData::setParent(mesh, model);
    const vxGraphics linear = Linear::create();
    linear->setDoubleProperty(Linear::IntervalId, 1.0);
    linear->setDoubleProperty(Linear::AngleId, 0.0);
    groupOf(mesh)->append(linear);
    GraphicsBaseData::setParent(linear, mesh);
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}

// Scene points (points on the page) onto the screen, from the page found there.
struct PageOnScreen
{
    QRect page;
    double scale() const { return page.width() / (pageMm.width() * Linear::PointsPerMm); }
    QPoint at(double x, double y) const
    {
        return QPoint(qRound(page.left() + x * scale()), qRound(page.top() + y * scale()));
    }
};

// The columns the strokes span on the screen: dark pixels in a band of rows inside the form
// between its top edge and its middle, away from the frame's handles (the frame's outline is a
// light red there and the page white). {-1, -1} when none.
QPair<int, int> strokesSpan(const QImage &image, const PageOnScreen &screen)
{
    const int top = screen.at(0, formRect.top() + 12).y();
    const int bottom = screen.at(0, formRect.center().y() - 12).y();
    int left = -1;
    int right = -1;
    for (int x = screen.page.left(); x <= screen.page.right(); ++x) {
        for (int y = top; y <= bottom; ++y) {
            const QRgb pixel = image.rect().contains(x, y) ? image.pixel(x, y) : qRgb(255, 255, 255);
            // Black strokes; the blue selection outline beside them is no stroke.
            if (qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) < 110) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

// The frame's handles: squares outlined in blue at the form's corners.
bool frameHandlesShown(const QImage &image, const PageOnScreen &screen, const QRectF &rect)
{
    for (const QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(),
                                 rect.bottomRight()}) {
        const QPoint at = screen.at(corner.x(), corner.y());
        int blue = 0;
        for (int y = at.y() - 8; y <= at.y() + 8; ++y) {
            for (int x = at.x() - 8; x <= at.x() + 8; ++x) {
                const QRgb pixel = image.rect().contains(x, y) ? image.pixel(x, y) : 0;
                blue += qBlue(pixel) > 200 && qRed(pixel) < 100;
            }
        }
        if (blue < 8)
            return false;
    }
    return true;
}

QString number(int value)
{
    return QString::number(value);
}

// Presses at `from`, moves with the button held in steps to `to`, releases; `modifier` (an
// xdotool key name) is held through the whole drag.
void drag(const DisplayedProgram &program, const QPoint &from, const QPoint &to,
          const QString &modifier = QString())
{
    QStringList chain{QStringLiteral("mousemove"), number(from.x()), number(from.y())};
    if (!modifier.isEmpty())
        chain << QStringLiteral("keydown") << modifier;
    chain << QStringLiteral("mousedown") << QStringLiteral("1");
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint step = from + (to - from) * i / steps;
        chain << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
              << number(step.x()) << number(step.y());
    }
    chain << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    if (!modifier.isEmpty())
        chain << QStringLiteral("keyup") << modifier;
    program.xdotool(chain);
}

TEST(TransformFrameProgram, DraggedHandleCommitsOneUndoableScaleAndEscapeTakesAnAltDragBack)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("form.kvrx"));
    ASSERT_TRUE(writeProject(project));

    // No window manager: openbox would take Alt drags for moving windows.
    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program,
               road::Launch(home.path(), {project}, PrivateDisplay::WindowManager::None));
    const QString artifacts = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/transform-frame");
    QDir().mkpath(artifacts);

    // The project is in once its strokes are drawn across the form.
    PageOnScreen screen;
    QPair<int, int> span(-1, -1);
    const auto spanNear = [&](double left, double right) {
        const QImage shot = display.grab();
        span = strokesSpan(shot, screen);
        return qAbs(span.first - screen.at(left, 0).x()) <= 2 &&
               qAbs(span.second - screen.at(right, 0).x()) <= 2;
    };
    const bool opened = pollFor(
        [&] {
            screen.page = findPageShowing(display.grab(), program.geometry, 100);
            return !screen.page.isEmpty() && spanNear(formRect.left(), formRect.right());
        },
        60000);
    if (!opened)
        display.grab().save(artifacts + QStringLiteral("/program-opened.png"));
    ASSERT_TRUE(opened) << "strokes span " << span.first << "-" << span.second << " on a page at "
                        << screen.page.x() << "," << screen.page.y() << " " << screen.page.width();
    EXPECT_GT(screen.scale(), 0.8);

    // Selects the form lying on `rect`, then Ctrl+T, until the frame's handles show round it
    // (the program may not take input yet when the page first shows).
    const auto frameTheForm = [&](const QRectF &rect, const QString &grabName) {
        const bool framed = pollFor(
            [&] {
                if (frameHandlesShown(display.grab(), screen, rect))
                    return true;
                program.click(screen.at(rect.center().x(), rect.center().y()));
                park(program);
                QTest::qWait(700);
                program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+t")});
                QTest::qWait(500);
                return frameHandlesShown(display.grab(), screen, rect);
            },
            30000, 0);
        display.grab().copy(program.geometry).save(artifacts + grabName);
        return framed;
    };
    ASSERT_TRUE(frameTheForm(formRect, QStringLiteral("/program-framed.png")))
        << "no transform frame round the form";

    // The right middle handle 50 points to the right: the preview follows while the step is
    // pending, Return commits it.
    const QPoint handle = screen.at(formRect.right(), formRect.center().y());
    drag(program, handle, screen.at(formRect.right() + 50, formRect.center().y()));
    const bool previewed = pollFor([&] { return spanNear(100, 350); }, 20000);
    display.grab().copy(program.geometry).save(artifacts + QStringLiteral("/program-dragged.png"));
    EXPECT_TRUE(previewed) << "strokes span " << span.first << "-" << span.second
                           << " while the drag is pending, expected " << screen.at(100, 0).x()
                           << "-" << screen.at(350, 0).x();
    EXPECT_FALSE(program.windowName(program.window).endsWith('*'))
        << "a pending transform is no edit yet";
    program.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 10000))
        << program.windowName(program.window).toStdString();
    // The commit's pass draws the strokes anew: they may be away while it runs.
    QTest::qWait(1500);
    EXPECT_TRUE(pollFor([&] { return spanNear(100, 350); }, 20000))
        << "after the commit's pass the strokes span " << span.first << "-" << span.second;
    display.grab().copy(program.geometry).save(artifacts + QStringLiteral("/program-committed.png"));

    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_TRUE(pollFor([&] { return spanNear(100, 300); }, 20000))
        << "after the undo the strokes span " << span.first << "-" << span.second;
    display.grab().copy(program.geometry).save(artifacts + QStringLiteral("/program-undone.png"));
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+z")});
    EXPECT_TRUE(pollFor([&] { return spanNear(100, 350); }, 20000))
        << "after the redo the strokes span " << span.first << "-" << span.second;

    // With Alt the opposite side moves too; Escape takes the pending change back. Enter took the
    // frame away: the form is framed again.
    ASSERT_TRUE(frameTheForm(QRectF(100, 100, 250, 100), QStringLiteral("/program-reframed.png")))
        << "no transform frame round the scaled form";
    const QPoint moved = screen.at(350, formRect.center().y());
    drag(program, moved, screen.at(375, formRect.center().y()), QStringLiteral("alt"));
    const bool symmetric = pollFor([&] { return spanNear(75, 375); }, 20000);
    display.grab().copy(program.geometry).save(artifacts + QStringLiteral("/program-alt.png"));
    EXPECT_TRUE(symmetric) << "an Alt drag gives strokes from " << span.first << " to "
                           << span.second << ", expected " << screen.at(75, 0).x() << "-"
                           << screen.at(375, 0).x();
    program.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(pollFor([&] { return spanNear(100, 350); }, 20000))
        << "after Escape the strokes span " << span.first << "-" << span.second;
    display.grab().copy(program.geometry).save(artifacts + QStringLiteral("/program-escaped.png"));
    // The undo history holds the one scale: undone, the form is as the project opened it.
    program.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_TRUE(pollFor([&] { return spanNear(100, 300); }, 20000))
        << "after the last undo the strokes span " << span.first << "-" << span.second;
    EXPECT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 10000));
}

} // namespace

} // namespace TransformFrameProgramGLTestFile
