/*
 * Supplies undo tests with a canvas and a document whose structure and values are known in
 * advance. An UndoCanvas has to exist first, because UndoDocument takes the model from it and
 * appends its objects there. The canvas registers itself in the process-wide vEnvironment instance
 * and withdraws when destroyed. The free functions build the pictures, templates and sections that
 * the document is put together from.
 */
#pragma once

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QImage>

#include <memory>

// A canvas that is never shown, installed as the hub's canvas, with a document of its own.
struct UndoCanvas
{
    UndoCanvas() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        canvas->setDocument(DocumentData::create(QSizeF(60, 40), 72));
    }
    // The environment outlives this canvas, so the link is removed before the unique_ptr frees it.
    // The comparison leaves the link alone if another canvas has been installed since.
    ~UndoCanvas()
    {
        if (vEnvironment::instance()->canvasLink() == canvas.get())
            vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }
    vGLWidget *operator->() const { return canvas.get(); }
    vGLWidget *get() const { return canvas.get(); }
    vxGraphics model() const { return canvas->model(); }

    std::unique_ptr<vGLWidget> canvas;
};

// Children and bounds are reached through GraphicsBaseData, while captions and properties are used
// straight from the handle.
inline GraphicsBaseData *base(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

// Grey climbs from 0 to 255 across the width, is raised by the shift and wraps at 256: with width
// 32 and shift 90 the last column has (255 + 90) % 256 = 89. The qMax keeps a picture one pixel
// wide from dividing by zero.
inline vxGraphics gradientPicture(int width, int height, int shift)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int grey = (x * 255 / qMax(1, width - 1) + shift) % 256;
            image.setPixel(x, y, qRgb(grey, grey, (y * 4) % 256));
        }
    }
    return PictData::create(image, 1.0, 1.0);
}

inline vxGraphics linearTemplate(double interval, double angle)
{
    const vxGraphics templ = LinearStrokesTemplateData::create();
    templ->setDoubleProperty(LinearStrokesTemplateData::IntervalId, interval);
    templ->setDoubleProperty(LinearStrokesTemplateData::AngleId, angle);
    return templ;
}

inline vxGraphics namedSection(const QString &caption)
{
    return LrSectionData::create(caption);
}

// The document every undo test starts from: nested sections (the outer with its own picture,
// the inner inheriting it), a strokes group and free meshes with linear templates, one template
// sampling the outer section's picture as its thickness picture (so that picture is shared), and
// a plain group of curves.
struct UndoDocument
{
    explicit UndoDocument(const UndoCanvas &canvas)
    {
        model = canvas.model();
        shared = gradientPicture(64, 48, 0);
        // Attached to nothing here, so a test can use it as a replacement that differs from the
        // shared picture.
        other = gradientPicture(32, 32, 90);

        outer = namedSection(QStringLiteral("outer"));
        LrSectionData::setSourcePict(outer, shared);
        inner = namedSection(QStringLiteral("inner"));
        group = StrokesGroupData::create();
        group->caption = QStringLiteral("group");
        // The order of appending matters: tests take child 0 of this group and expect its interval
        // to be 4.0.
        base(group)->appendChild(linearTemplate(4.0, 0.0));
        base(group)->appendChild(linearTemplate(6.0, 45.0));
        base(inner)->appendChild(group);
        base(outer)->appendChild(inner);

        meshA = FreeMeshData::create(QRectF(8, 8, 64, 32));
        meshA->caption = QStringLiteral("mesh a");
        const vxGraphics sampling = linearTemplate(3.0, 30.0);
        // The link gets the same handle as the outer section, so a test can tell the very picture
        // from an equal copy. This template must stay the mesh's first child, where the tests look
        // for it.
        sampling->setLink(PropertyIds::ThicknessPict, shared);
        base(meshA)->appendChild(sampling);
        base(meshA)->appendChild(linearTemplate(5.0, 90.0));
        base(outer)->appendChild(meshA);

        meshB = FreeMeshData::create(QRectF(16, 48, 48, 16));
        meshB->caption = QStringLiteral("mesh b");
        base(meshB)->appendChild(linearTemplate(2.0, 60.0));

        curves = GraphicsGroupData::create();
        curves->caption = QStringLiteral("curves");
        base(curves)->appendChild(
            CurveData::fromLine(QLineF(0, 0, 32, 16), Qt::black, QColor(0, 0, 0, 0)));
        base(curves)->appendChild(
            CurveData::fromRect(QRectF(4, 4, 16, 8), Qt::black, QColor(0, 0, 0, 0)));
        base(curves)->appendChild(
            CurveData::fromPoints({QPointF(1, 1), QPointF(9, 3), QPointF(17, 1), QPointF(25, 5)},
                                  false, Qt::black, QColor(0, 0, 0, 0)));

        base(model)->appendChild(outer);
        base(model)->appendChild(meshB);
        base(model)->appendChild(curves);
        canvas->validateObjects();
    }

    vxGraphics model, shared, other, outer, inner, group, meshA, meshB, curves;
};
