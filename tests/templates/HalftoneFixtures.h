#pragma once

#include "../meshes/MeshOutputFixtures.h"
#include "templates/HalftoneStrokesTemplateData.h"

#include <QImage>

// Halftone templates on meshes over made pictures, rendered by the engine.
namespace HalftoneFixtures {

using Halftone = HalftoneStrokesTemplateData;

// A closed polygon through the points, black.
inline vxGraphics polygon(const QVector<QPointF> &points)
{
    vxGraphics c = CurveData::fromPoints(points, true, Qt::black, Qt::black);
    c.as<CurveData>()->refresh();
    return c;
}

inline vxGraphics unitSquare()
{
    return polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

// A regular polygon of n corners about (0.5, 0.5), radius 0.5.
inline vxGraphics regular(int n)
{
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        points.append(QPointF(0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)));
    }
    return polygon(points);
}

inline QImage uniform(const QSize &size, int grey)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(grey, grey, grey));
    return image;
}

// A mesh over `rect` whose picture covers it exactly, with one halftone template.
struct Scene
{
    Scene(const QRectF &rect, const QImage &picture, const QVector<vxGraphics> &shapes = {unitSquare()})
        : mesh(rect)
    {
        mesh.m().setSourcePicture(PictData::create(picture, picture.width() / rect.width(),
                                                   picture.height() / rect.height()));
        templ = mesh.add(Halftone::create());
        for (const vxGraphics &shape : shapes)
            Halftone::insertCellShape(templ, 1 << 20, shape);
        t().base_width = 0.1;
        t().multiplier = 1.0;
    }
    Halftone &t() { return *Halftone::of(templ); }
    void render()
    {
        StrokesRenderContext context;
        mesh.m().render(context);
    }
    std::shared_ptr<const HalftoneCells> cells() { return t().cells(); }
    int visible()
    {
        int n = 0;
        for (const HalftoneCells::Cell &c : cells()->cells)
            n += c.shape >= 0;
        return n;
    }

    MeshOutput::InstalledDocument document{QSizeF(200, 200), 72};
    MeshOutput::Mesh mesh;
    vxGraphics templ;
};

} // namespace HalftoneFixtures
