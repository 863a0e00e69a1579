// The free kind's contour lines: the drawn curves go into a raster, every pixel gets its distance
// from them, and the lines of equal distance one interval apart become the strokes.
#include "templates/FreeStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveStepper.h"
#include "curves/RasterShapes.h"
#include "model/ScanlinesQImage.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

QPolygonF contourCorners(const QRectF &r)
{
    QPolygonF p;
    p << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
    return p;
}

} // namespace

void FreeStrokesTemplateData::buildContourStrokes(const QRectF &rect, const UnitSquareMap &form,
                                                  const QTransform &toUnitSquare)
{
    const QVector<vxGraphics> curves = usableCurves();
    if (curves.isEmpty() || !rect.isValid())
        return;
    // Ten pixels a point, unless the picture would pass the raster cap: then fewer, and the
    // spacing in pixels shrinks with them.
    const double scale = RasterShapes::cappedPixelsPerPoint(rect.size(), 10.0);
    if (!(scale > 0.0))
        return;
    const QRectF raster(0.0, 0.0, rect.width() * scale, rect.height() * scale);
    QTransform T;
    if (!QTransform::quadToQuad(contourCorners(rect), contourCorners(raster), T))
        return;
    const int W = int(std::ceil(raster.width())) + 1;
    const int H = int(std::ceil(raster.height())) + 1;
    QImage image(W, H, QImage::Format_ARGB32);
    if (image.isNull())
        return;
    image.fill(0xFFFFFFFFu);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setTransform(T);
        // Twenty-five chords a segment draw a curve of a few hundred nodes finely; a curve of a
        // million from a file made a path of a gigabyte. Past MaxContourSamples points in all the
        // curves are drawn with fewer chords a segment, and a point within half a pixel of the
        // last one drawn is passed over: the line is a pixel wide.
        qint64 segments = 0;
        for (const vxGraphics &handle : curves)
            segments += handle.as<CurveData>()->nodes.size();
        const int chords =
            int(std::clamp<qint64>(MaxContourSamples / std::max<qint64>(1, segments), 1, 25));
        const bool thinned = chords < 25;
        for (const vxGraphics &handle : curves) {
            const CurveData *curve = handle.as<CurveData>();
            QPointF last = form.map(curve->nodes.first().point());
            QPainterPath path(last);
            QPointF lastPixel = T.map(last);
            CurveStepper stepper(*curve, chords);
            bool first = true;
            bool pending = false;
            while (stepper.next()) {
                if (first) {
                    first = false;
                    continue;
                }
                const QPointF p = form.map(stepper.point);
                if (thinned) {
                    const QPointF pixel = T.map(p);
                    if (std::abs(pixel.x() - lastPixel.x()) < 0.5 &&
                        std::abs(pixel.y() - lastPixel.y()) < 0.5) {
                        last = p;
                        pending = true;
                        continue;
                    }
                    lastPixel = pixel;
                }
                path.lineTo(p);
                pending = false;
            }
            if (pending)
                path.lineTo(last);
            painter.drawPath(path);
        }
    }
    ScanlinesQImage lines(image);
    switch (type_conv) {
    case 3:
        RasterShapes::cityBlockDistanceMap(lines, 0);
        break;
    case 4:
        RasterShapes::chamferDistanceMap(lines, 0);
        break;
    default:
        RasterShapes::distanceMapByRadius(lines, 5, 0);
        break;
    }
    const QRectF step = T.mapRect(QRectF(0.0, 0.0, workingInterval(), workingInterval()));
    const double a = (step.width() + step.height()) / 2.0;
    // Under one pixel apart the lines would merge: none are drawn.
    if (!(a >= 1.0) || !std::isfinite(a))
        return;
    const int m = int(std::min(a, 1e9));
    const double shift = a * vert_disp / 100.0;
    const int o = std::isfinite(shift) ? int(std::max(-1e9, std::min(shift, 1e9))) : 0;
    // The offset enters the test as an unsigned sum: a negative one is brought into 0 … m - 1.
    const int offset = ((o % m) + m) % m;
    QVector<vxGraphics> traced;
    RasterShapes::traceRegionContours(traced, lines, m, offset, 10);

    const QTransform back = T.inverted() * toUnitSquare;
    GraphicsGroupData *group = groupOf(source_curves);
    for (const vxGraphics &handle : qAsConst(traced)) {
        CurveData *c = handle.as<CurveData>();
        for (CurveNode &node : c->nodes)
            node.setPoint(back.map(node.point()));
        c->refresh();
        group->append(handle);
    }
}
