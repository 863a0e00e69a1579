#include "ClipperReferee.h"

#include "curves/CurveData.h"
#include "curves/IntervalSet.h"
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QPainterPath>

namespace {

vxGraphics maskCurve(const QPainterPath &path)
{
    QVector<vxGraphics> curves;
    CurveData::fromPainterPath(path, curves, true, Qt::red, Qt::transparent, 1.0);
    curves.first().as<CurveData>()->refresh();
    return curves.first();
}

} // namespace

// The whole road of a vector mask: edited with the mask operations, collected by the render,
// cut into every stroke. The polygon-clipping library, given the same polygons, is the judge.
TEST(VectorMaskRender, StrokesOfAMaskedMeshKeepWhatClipperKeeps)
{
    const QRectF page(0, 0, 595, 842);
    const double factor = 300.0 / 72.0;
    const vxGraphics mesh = FreeMeshData::create(page);
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    // Dark everywhere: continuity keeps every stroke whole, so only the mask cuts, and Clipper is
    // given each whole stroke.
    QImage image(int(page.width() * factor), int(page.height() * factor), QImage::Format_RGB32);
    image.fill(qRgb(30, 30, 30));
    m->setSourcePicture(PictData::create(image, factor, factor));
    const vxGraphics linear = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(linear)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
    m->appendChild(linear);

    const QPointF centre(300, 420);
    QPainterPath circle;
    circle.addEllipse(centre, 150, 150);
    QPainterPath square;
    square.addRect(QRectF(centre - QPointF(50, 50), QSizeF(100, 100)));
    ASSERT_TRUE(m->uniteCurve(maskCurve(circle)));
    ASSERT_TRUE(m->subtractCurve(maskCurve(square)));
    ASSERT_EQ(m->curves().size(), 2);

    StrokesRenderContext context;
    context.pixelsPerPoint = factor;
    m->render(context);

    // The referee flattens finely: where a stroke grazes the circle, a chord 0.05 pt inside it
    // moves the crossing by a third of a point.
    QVector<QPolygonF> mask;
    for (const vxGraphics &curve : m->curves())
        mask << ClipperReferee::flatten(curve, 0.001);
    const auto *t = StrokesTemplateData::fromHandle(linear);
    ASSERT_GT(t->childCount(), 590); // 842 pt at 0.5 mm
    int inside = 0;
    for (const vxGraphics &stroke : t->childList()) {
        const QVector<ClipperReferee::Stretch> theirs =
            ClipperReferee::keptByClipper(stroke, mask, {});
        inside += theirs.isEmpty() ? 0 : 1;
        for (int set : {4, 6}) {
            const QString difference =
                ClipperReferee::compare(ClipperReferee::keptBySet(stroke, set), theirs, 0.2);
            EXPECT_TRUE(difference.isEmpty()) << "set " << set << "\n" << qPrintable(difference);
        }
    }
    // 300 pt of the page's height at 0.5 mm: about 212 strokes reach into the ring.
    EXPECT_GT(inside, 200);
    mesh->dispose();
}
