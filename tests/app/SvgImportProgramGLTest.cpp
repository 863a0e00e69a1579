// File › Import of an SVG drawing in the running program, driven from outside with xdotool: the
// drawing's curves come onto the page where the file puts them, at its size (96 pixels to the
// inch), are saved with the project, and move with the view when it zooms.

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlDomLoad.h"
#include "project/CurveCommands.h"
#include "project/DocumentKinds.h"
#include "project/vProjectReader.h"
#include "tests/app/PlainProject.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace SvgImportProgramGLTestFile {

namespace {

// The plain project's page, 100 × 80 mm.
const double PagePoints = 100.0 * 2.83465;
constexpr double PointsPerPixel = 72.0 / 96.0;

// A rectangle and a circle in SVG pixels: (40, 30) 120 × 80 and a circle of radius 40 about
// (220, 150). Together they cover (40, 30) – (260, 190) pixels.
const QByteArray Drawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"240\">"
    "<rect x=\"40\" y=\"30\" width=\"120\" height=\"80\" fill=\"none\" stroke=\"#000\"/>"
    "<circle cx=\"220\" cy=\"150\" r=\"40\" fill=\"none\" stroke=\"#000\"/>"
    "</svg>";
const QRectF DrawingPixels(40, 30, 220, 160);

QRectF inPoints(const QRectF &pixels)
{
    return QRectF(pixels.topLeft() * PointsPerPixel, pixels.size() * PointsPerPixel);
}

// Points on the drawing's outlines away from the form's edges (where the selection outline
// lies over them): the rectangle's right side and the circle's left and lower right.
QVector<QPointF> outlinePoints()
{
    const double c = std::cos(M_PI / 4);
    return {QPointF(160, 70) * PointsPerPixel, QPointF(160, 50) * PointsPerPixel,
            QPointF(180, 150) * PointsPerPixel,
            QPointF(220 + 40 * c, 150 + 40 * c) * PointsPerPixel};
}

struct PageOnScreen
{
    QRect page;
    double scale() const { return page.width() / PagePoints; }
    QPoint at(const QPointF &p) const
    {
        return QPoint(qRound(page.left() + p.x() * scale()), qRound(page.top() + p.y() * scale()));
    }
};

// Template curves are drawn red: a reddish pixel within three pixels of the point.
bool redNear(const QImage &image, const QPoint &at)
{
    for (int y = at.y() - 3; y <= at.y() + 3; ++y) {
        for (int x = at.x() - 3; x <= at.x() + 3; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QRgb p = image.pixel(x, y);
            // Thin at small zooms, the red line is blended with the black strokes beside it.
            if (qRed(p) > 90 && qRed(p) > 2 * qGreen(p) + 30 && qRed(p) > 2 * qBlue(p) + 30)
                return true;
        }
    }
    return false;
}

int redOutlinePoints(const QImage &image, const PageOnScreen &screen)
{
    int found = 0;
    for (const QPointF &p : outlinePoints())
        found += redNear(image, screen.at(p));
    return found;
}

vxGraphics findImport(const vxGraphics &object)
{
    if (!object)
        return vxGraphics();
    if (object->caption == QLatin1String("Import") &&
        FreeCurveTemplate::isFreeCurveTemplate(object))
        return object;
    if (GraphicsGroupData *group = groupOf(object)) {
        for (const vxGraphics &child : group->childList()) {
            if (const vxGraphics found = findImport(child))
                return found;
        }
    }
    return vxGraphics();
}

// The bounding box on the page of the "Import" template's curves in the saved project.
bool importedBounds(const QString &path, QRectF &bounds, QString &why)
{
    registerDocumentKinds();
    QFile file(path);
    QDomDocument dom;
    if (!file.open(QIODevice::ReadOnly) || !loadXmlDocument(file.readAll(), dom, false)) {
        why = QStringLiteral("the saved project does not read as XML");
        return false;
    }
    vxGraphics model, document;
    QColor background;
    if (!readProjectDocument(dom, path, model, document, background)) {
        why = QStringLiteral("the saved project holds no project");
        return false;
    }
    const vxGraphics templ = findImport(model);
    const vxGraphics form = templ ? templ.as<GraphicsBaseData>()->parent() : vxGraphics();
    QTransform fromUnit;
    if (!form || !FreeMeshData::fromHandle(form) ||
        !FreeMeshData::fromHandle(form)->fromUnitSquareTransform(fromUnit)) {
        why = QStringLiteral("no form with an \"Import\" template");
        document->dispose();
        model->dispose();
        return false;
    }
    const QTransform toPage = fromUnit * form.as<GraphicsBaseData>()->transformUpTo(vxGraphics());
    bounds = QRectF();
    QPolygonF points;
    for (const vxGraphics &curve : FreeCurveTemplate::curves(templ)) {
        CurveSegments segments(curve);
        for (int i = 0; i <= 800; ++i)
            points << toPage.map(segments.pointAt(segments.segmentCount() * i / 800.0));
    }
    bounds = points.boundingRect();
    document->dispose();
    model->dispose();
    return !points.isEmpty();
}

TEST(SvgImportProgram, ImportedCurvesLieOnThePageAtTheDrawingsSizeAndFollowTheZoom)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("plain.kvrx"));
    ASSERT_TRUE(writePlainProject(project));
    const QString drawing = home.filePath(QStringLiteral("shapes.svg"));
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Drawing);
    }

    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program, road::Launch(home.path(), {project}));
    const auto save = [&](const QString &name) { road::keepWindow(display, program, name); };

    PageOnScreen screen;
    screen.page = road::waitForSettledWindow(display, program);
    ASSERT_GT(screen.page.width(), 400) << "no page on the settled window";

    // File › Import (Ctrl+I) asks for the drawing. The program may not take keys yet when the
    // page first shows: the shortcut is given again until the dialog comes.
    QString dialog;
    ASSERT_TRUE(pollFor(
        [&] {
            program.keysTo(program.window, {QStringLiteral("ctrl+i")});
            dialog = program.waitForWindow(QStringLiteral("^Open SVG Element$"), 5000);
            return !dialog.isEmpty();
        },
        40000, 0))
        << "no \"Open SVG Element\" dialog";
    program.typeTo(dialog, drawing);
    program.keysTo(dialog, {QStringLiteral("Return")});
    ASSERT_TRUE(pollFor([&] { return program.windowName(program.window).endsWith('*'); }, 30000))
        << program.windowName(program.window).toStdString();

    // Drawn where the file puts them on the page.
    int shown = 0;
    const bool onPage = pollFor(
        [&] {
            const QImage shot = display.grab();
            screen.page = road::pageOnScreen(shot, program.geometry);
            shown = redOutlinePoints(shot, screen);
            return shown == outlinePoints().size();
        },
        20000);
    save(QStringLiteral("svg-imported.png"));
    EXPECT_TRUE(onPage) << shown << " of " << outlinePoints().size()
                        << " outline points drawn where the drawing puts them; page at "
                        << screen.page.x() << "," << screen.page.y() << " " << screen.page.width();

    // Saved, the curves' bounding box on the page is the drawing's, in points.
    const QDateTime before = QFileInfo(project).lastModified();
    program.keysTo(program.window, {QStringLiteral("ctrl+s")});
    ASSERT_TRUE(pollFor([&] { return !program.windowName(program.window).endsWith('*'); }, 30000))
        << program.windowName(program.window).toStdString();
    ASSERT_TRUE(pollFor([&] { return QFileInfo(project).lastModified() != before; }, 10000));
    QRectF bounds;
    QString why;
    ASSERT_TRUE(importedBounds(project, bounds, why)) << why.toStdString();
    const QRectF expected = inPoints(DrawingPixels);
    EXPECT_NEAR(bounds.left(), expected.left(), 1.0);
    EXPECT_NEAR(bounds.top(), expected.top(), 1.0);
    EXPECT_NEAR(bounds.right(), expected.right(), 1.0);
    EXPECT_NEAR(bounds.bottom(), expected.bottom(), 1.0);

    // Zoomed out, the page shrinks and the curves with it (a step is a few percent).
    const double scaleBefore = screen.scale();
    program.keysTo(program.window, {QStringLiteral("ctrl+minus"), QStringLiteral("ctrl+minus"),
                                    QStringLiteral("ctrl+minus")});
    const bool followed = pollFor(
        [&] {
            const QImage shot = display.grab();
            screen.page = road::pageOnScreen(shot, program.geometry);
            if (screen.page.isEmpty() || screen.scale() > scaleBefore * 0.92)
                return false;
            shown = redOutlinePoints(shot, screen);
            return shown == outlinePoints().size();
        },
        20000);
    save(QStringLiteral("svg-zoomed-out.png"));
    EXPECT_TRUE(followed) << shown << " of " << outlinePoints().size()
                          << " outline points followed the zoom from scale " << scaleBefore
                          << " to " << screen.scale();
}

} // namespace

} // namespace SvgImportProgramGLTestFile
