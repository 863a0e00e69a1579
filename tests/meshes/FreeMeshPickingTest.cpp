#include "MeshDrawingScenes.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace FreeMeshPickingTestFile {

namespace {

constexpr double NotFound = 16777215.0;

using MeshDrawingScenes::FreeCurvesTemplate;

FreeMeshData *meshOf(const vxGraphics &handle)
{
    return FreeMeshData::fromHandle(handle);
}

CurveData *curveOf(const vxGraphics &handle)
{
    return handle.as<CurveData>();
}

bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Moves the corner where the last row and the last column meet, as a drag of the node would.
void moveLastCorner(const vxGraphics &mesh, const QPointF &to)
{
    CurveData *lastRow = curveOf(meshOf(mesh)->rowEdges.last());
    lastRow->moveNode(lastRow->nodes.size() - 1, to);
    lastRow->markChanged();
    validateObjects({mesh});
}

struct Mesh
{
    explicit Mesh(const QRectF &rect = QRectF(0, 0, 100, 50)) : handle(FreeMeshData::create(rect))
    {}
    ~Mesh() { handle->dispose(); }
    FreeMeshData *operator->() const { return meshOf(handle); }
    vxGraphics addTemplate(const vxGraphics &t = TestTemplate::create())
    {
        meshOf(handle)->appendChild(t);
        return t;
    }

    vxGraphics handle;
};

// Grid coordinates ------------------------------------------------------------------------------

TEST(FreeMeshPicking, InverseMapFindsTheGridCoordinatesOfAFormPoint)
{
    struct Case
    {
        const char *name;
        QPointF corner; // where the last corner of a 100 × 50 form is dragged
        QPointF grid;
    } cases[] = {
        {"rectangle", QPointF(100, 50), QPointF(0.3, 0.6)},
        {"rectangle near a corner", QPointF(100, 50), QPointF(0.97, 0.02)},
        {"dragged corner", QPointF(140, 90), QPointF(0.3, 0.6)},
        {"dragged corner, far side", QPointF(140, 90), QPointF(0.85, 0.9)},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        moveLastCorner(mesh.handle, c.corner);
        const QPointF p = mesh->map(c.grid.x(), c.grid.y());
        const QPointF found = mesh->inverseMap(p);
        EXPECT_TRUE(near(found, c.grid, 1e-4)) << c.name << ": " << found.x() << ", " << found.y();
    }
}

TEST(FreeMeshPicking, InverseMapOfAPointOutsideTheFormIsTheMarker)
{
    Mesh mesh;
    for (const QPointF &p : {QPointF(-1, 10), QPointF(50, 50.5), QPointF(1e9, 1e9)}) {
        const QPointF found = mesh->inverseMap(p);
        EXPECT_EQ(found.x(), NotFound);
        EXPECT_EQ(found.y(), NotFound);
    }
}

TEST(FreeMeshPicking, InverseMapStaysBoundedOnDamagedAndFoldedForms)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QPointF corner;
    } cases[] = {
        {"folded over the first row", QPointF(-60, -40)},
        {"bow tie", QPointF(0, 0)},
        {"corner at 1e30", QPointF(1e30, 1e30)},
        {"NaN corner", QPointF(nan, nan)},
    };
    for (int i = 0; i <= int(std::size(cases)); ++i) {
        const Case c = i < int(std::size(cases)) ? cases[i] : Case{"crossed bottom", QPointF()};
        Mesh mesh;
        if (i < int(std::size(cases))) {
            moveLastCorner(mesh.handle, c.corner);
        } else {
            // The last row runs backwards: the form crosses itself at its centre.
            CurveData *lastRow = curveOf(mesh->rowEdges.last());
            lastRow->moveNode(0, QPointF(100, 50));
            lastRow->moveNode(lastRow->nodes.size() - 1, QPointF(0, 50));
            lastRow->markChanged();
            validateObjects({mesh.handle});
        }
        for (const QPointF &p : {QPointF(50, 25), QPointF(10, 5), QPointF(30, 30), QPointF(50, 10),
                                 QPointF(20, 25), QPointF(nan, 0)}) {
            const QPointF found = mesh->inverseMap(p);
            // Either the marker, or grid coordinates that the form takes back near the point
            // (as near as a ten-thousandth of the form allows).
            if (found.x() == NotFound) {
                EXPECT_EQ(found.y(), NotFound) << c.name;
                continue;
            }
            EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(found)) << c.name;
            if (std::abs(c.corner.x()) < 1e6) {
                EXPECT_TRUE(near(mesh->map(found.x(), found.y()), p, 0.05))
                    << c.name << " at " << p.x() << ", " << p.y();
            }
        }
    }
}

TEST(FreeMeshPicking, ToUnitSquareOfADegenerateFormIsTheIdentity)
{
    Mesh mesh;
    // The last corner on the line through the other three is impossible for a rectangle; with
    // the first row squeezed to a line along the first column, three corners lie on x = 0.
    CurveData *firstRow = curveOf(mesh->rowEdges.first());
    firstRow->moveNode(firstRow->nodes.size() - 1, QPointF(0, 25));
    firstRow->markChanged();
    validateObjects({mesh.handle});
    EXPECT_TRUE(mesh->toUnitSquareTransform().isIdentity());
    EXPECT_TRUE(FreeMeshData::toUnitSquareTransform(vxGraphics()).isIdentity());
}

// Hit tests -------------------------------------------------------------------------------------

TEST(FreeMeshPicking, TheFormIsHitWhereAVisibleUnlockedTemplateCanDraw)
{
    struct Case
    {
        const char *name;
        int templates;
        bool locked, hidden;
        QPointF point;
        bool hit;
    } cases[] = {
        {"inside", 1, false, false, QPointF(50, 25), true},
        {"near a corner", 1, false, false, QPointF(99, 1), true},
        {"outside", 1, false, false, QPointF(101, 25), false},
        {"no template", 0, false, false, QPointF(50, 25), false},
        {"locked template", 1, true, false, QPointF(50, 25), false},
        {"hidden template", 1, false, true, QPointF(50, 25), false},
    };
    for (const Case &c : cases) {
        Mesh mesh;
        for (int i = 0; i < c.templates; ++i) {
            const vxGraphics t = mesh.addTemplate();
            t->visible = !c.hidden;
            t->locked = c.locked;
        }
        HitRecord record;
        record.distance = 3.0;
        record.kinds = 1;
        EXPECT_EQ(mesh->hitTest(c.point, record), c.hit) << c.name;
        if (c.hit) {
            EXPECT_EQ(record.object, mesh.handle);
            EXPECT_EQ(record.distance, 0.0);
        }
    }
}

TEST(FreeMeshPicking, WithThePictureFlagOnlyInkOfThePreviewIconCounts)
{
    Mesh mesh;
    mesh.addTemplate();
    HitRecord record;
    record.kinds = 4;
    EXPECT_FALSE(mesh->hitTest(QPointF(25, 25), record));

    // A 200 × 100 icon of the 100 × 50 mesh with ink in its left half only.
    QImage icon(200, 100, QImage::Format_ARGB32);
    icon.fill(0x00ffffffu);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            icon.setPixel(x, y, 0xff000000u);
    mesh->setPreviewIcon(BigPictData::create(icon, 1.0, 1.0));
    for (const auto &c : {qMakePair(QPointF(25, 25), true), qMakePair(QPointF(75, 25), false),
                          qMakePair(QPointF(-5, 25), false)}) {
        HitRecord r;
        r.kinds = 4;
        EXPECT_EQ(mesh->hitTest(c.first, r), c.second) << c.first.x();
        EXPECT_EQ(FreeMeshData::hitsImage(mesh.handle, c.first), c.second && c.first.x() > 0);
    }
    // distanceTo tests with every flag: 0 over ink, the tolerance elsewhere.
    EXPECT_EQ(mesh->distanceTo(QPointF(25, 25), 4.0), 0.0);
    EXPECT_EQ(mesh->distanceTo(QPointF(75, 25), 4.0), 4.0);
    EXPECT_EQ(mesh->distanceTo(QPointF(200, 25), 4.0), 4.0);
}

// A render leaves the mesh without an icon: picking by the picture makes it, and hits its ink.
TEST(FreeMeshPicking, PickingByThePictureMakesTheIconARenderLeftOut)
{
    Mesh mesh;
    QImage dark(100, 50, QImage::Format_RGB32);
    dark.fill(qRgb(40, 40, 40));
    mesh->setSourcePicture(PictData::create(dark, 1.0, 1.0));
    const vxGraphics linear = mesh.addTemplate(LinearStrokesTemplateData::create());
    LinearStrokesTemplateData::of(linear)->interval = 2.0;
    StrokesRenderContext context;
    mesh->render(context);
    ASSERT_GT(StrokesTemplateData::fromHandle(linear)->childCount(), 10);
    ASSERT_FALSE(mesh->cachedPreviewIcon());

    HitRecord record;
    record.kinds = 4;
    EXPECT_TRUE(mesh->hitTest(QPointF(50, 25), record));
    ASSERT_TRUE(mesh->cachedPreviewIcon());
    HitRecord outside;
    outside.kinds = 4;
    EXPECT_FALSE(mesh->hitTest(QPointF(150, 25), outside));
}

TEST(FreeMeshPicking, AnOpaqueWhiteMaskPixelIsNoHit)
{
    Mesh mesh;
    mesh.addTemplate();
    QImage source(100, 50, QImage::Format_ARGB32);
    source.fill(Qt::gray);
    const vxGraphics picture = PictData::create(source, 1.0, 1.0);
    mesh->setSourcePicture(picture);
    // The mask map covers the picture; its left half is masked out (opaque white).
    const QRectF pixels = PictData::pixelTransform(picture).mapRect(QRectF(0, 0, 100, 50));
    QImage map(int(pixels.width()), int(pixels.height()), QImage::Format_ARGB32);
    map.fill(Qt::black);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width() / 2; ++x)
            map.setPixel(x, y, 0xffffffffu);
    mesh->maskMap = map;
    mesh->mask_map_rect = pixels;
    mesh->mask_enabled = true;

    HitRecord masked;
    masked.kinds = 3;
    EXPECT_FALSE(mesh->hitTest(QPointF(20, 25), masked));
    HitRecord open;
    open.kinds = 3;
    EXPECT_TRUE(mesh->hitTest(QPointF(80, 25), open));
    // Without the mask flag the mask is not asked.
    HitRecord plain;
    plain.kinds = 1;
    EXPECT_TRUE(mesh->hitTest(QPointF(20, 25), plain));
}

TEST(FreeMeshPicking, DamagedPointsAndMasksGiveCleanAnswers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Mesh mesh;
    mesh.addTemplate();
    QImage source(100, 50, QImage::Format_ARGB32);
    source.fill(Qt::gray);
    mesh->setSourcePicture(PictData::create(source, 1.0, 1.0));
    QImage map(4, 4, QImage::Format_ARGB32);
    map.fill(0xffffffffu);
    mesh->maskMap = map;
    // A rectangle as a damaged file may give it: far larger than its image.
    mesh->mask_map_rect = QRectF(-1e300, -1e300, 2e300, 2e300);
    mesh->mask_enabled = true;
    QImage icon(200, 100, QImage::Format_ARGB32);
    icon.fill(0xff000000u);
    mesh->setPreviewIcon(BigPictData::create(icon, 1.0, 1.0));

    for (const QPointF &p : {QPointF(nan, 10), QPointF(10, inf), QPointF(1e300, -1e300),
                             QPointF(-inf, -inf), QPointF(50, 25)}) {
        const bool inside = p == QPointF(50, 25);
        for (quint32 kinds : {1u, 3u, 4u, 7u}) {
            HitRecord record;
            record.kinds = kinds;
            // Inside, the map's white pixels mask the form out only where they lie: (50, 25) is
            // far outside the 4 × 4 image.
            EXPECT_EQ(mesh->hitTest(p, record), inside) << p.x() << " " << kinds;
        }
        EXPECT_EQ(mesh->distanceTo(p, 2.0), inside ? 0.0 : 2.0);
        EXPECT_EQ(mesh->hitsImage(p), inside);
        const QPointF grid = mesh->inverseMap(p);
        EXPECT_EQ(grid.x() != NotFound, inside);
        double distance = 5.0;
        double parameter = 0.0;
        QPointF nearest;
        vxGraphics found;
        vxGraphics templ;
        EXPECT_FALSE(mesh->nearestGridEdge(p, distance, parameter, nearest, found));
        EXPECT_FALSE(mesh->nearestTemplateCurve(p, distance, parameter, nearest, found, templ));
    }
}

// Nearest curves --------------------------------------------------------------------------------

TEST(FreeMeshPicking, NearestGridEdgeTakesTheClosestWithinTheTolerance)
{
    Mesh mesh(QRectF(0, 0, 100, 100));
    // A point 3 from the first column edge (x = 0) and 4 from the first row edge (y = 0).
    const QPointF p(3, 4);
    double distance = 5.0;
    double parameter = -1;
    QPointF nearest;
    vxGraphics edge = mesh->rowEdges.last();
    ASSERT_TRUE(mesh->nearestGridEdge(p, distance, parameter, nearest, edge));
    EXPECT_EQ(edge, mesh->columnEdges.first());
    EXPECT_NEAR(distance, 3.0, 0.01);
    EXPECT_TRUE(near(nearest, QPointF(0, 4), 0.01));

    distance = 2.0;
    edge = mesh->rowEdges.last();
    EXPECT_FALSE(FreeMeshData::nearestGridEdge(mesh.handle, p, distance, parameter, nearest, edge));
    EXPECT_EQ(distance, 2.0);
    EXPECT_FALSE(edge);
}

TEST(FreeMeshPicking, NearestTemplateCurveSearchesFreeCurvesInGridCoordinates)
{
    Mesh mesh(QRectF(0, 0, 200, 100));
    const vxGraphics t = mesh.addTemplate(FreeCurvesTemplate::create());
    auto *free = static_cast<FreeCurvesTemplate *>(t.as<StrokesTemplateData>());
    // The horizontal line v = 0.5 of the grid: y = 50 on the mesh.
    const vxGraphics line =
        CurveData::fromPoints({QPointF(0.1, 0.5), QPointF(0.9, 0.5)}, false, Qt::red, Qt::red);
    free->curves.as<GraphicsGroupData>()->append(line);

    double distance = 5.0;
    double parameter = -1;
    QPointF nearest;
    vxGraphics curve;
    vxGraphics templ;
    ASSERT_TRUE(
        mesh->nearestTemplateCurve(QPointF(100, 53), distance, parameter, nearest, curve, templ));
    EXPECT_EQ(curve, line);
    EXPECT_EQ(templ, t);
    EXPECT_NEAR(distance, 3.0, 0.05);
    EXPECT_TRUE(near(nearest, QPointF(100, 50), 0.1));
    EXPECT_NEAR(parameter, 0.5, 0.02);

    // A wrinkle nearer in mesh coordinates wins, with no template.
    const vxGraphics wrinkle =
        CurveData::fromPoints({QPointF(0, 54), QPointF(200, 54)}, false, Qt::green, Qt::green);
    mesh->addWrinkle(wrinkle);
    distance = 5.0;
    ASSERT_TRUE(FreeMeshData::nearestTemplateCurve(mesh.handle, QPointF(100, 53), distance,
                                                   parameter, nearest, curve, templ));
    EXPECT_EQ(curve, wrinkle);
    EXPECT_FALSE(templ);
    EXPECT_NEAR(distance, 1.0, 0.05);

    // Locked templates and strokes clones are left out; too far is nothing.
    mesh->wrinkles.clear();
    for (int variant = 0; variant < 3; ++variant) {
        free->locked = variant == 0;
        free->is_clone_strokes = variant == 1;
        distance = variant == 2 ? 2.0 : 5.0;
        curve = vxGraphics();
        EXPECT_FALSE(mesh->nearestTemplateCurve(QPointF(100, 53), distance, parameter, nearest,
                                                curve, templ))
            << variant;
        EXPECT_FALSE(curve);
    }
}

} // namespace

} // namespace FreeMeshPickingTestFile
