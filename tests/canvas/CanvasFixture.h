#pragma once

#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "tests/support/HangBound.h"
#include "tests/support/SourceImageState.h"
#include "tests/support/TestArtifacts.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A canvas shown in a window of its own, registered in the hub as the canvas, with a clock the
// test moves by hand. Pixel tests ask for no multisampling, so edges fall on whole pixels.
struct ShownCanvas
{
    explicit ShownCanvas(const QSize &size = QSize(400, 300), int samples = 0)
        : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        canvas->setFormat(vGLWidget::surfaceFormat(samples));
        canvas->setClock([this] { return clock; });
        canvas->resize(size);
        canvas->show();
        exposed = QTest::qWaitForWindowExposed(canvas.get());
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
    }
    ~ShownCanvas()
    {
        if (vEnvironment::instance()->canvasLink() == canvas.get())
            vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }

    vGLWidget *operator->() const { return canvas.get(); }
    vGLWidget *get() const { return canvas.get(); }
    // A frame drawn now, at device pixels, kept under <build>/test-artifacts/canvas/.
    QImage grab(const QString &name = QString()) const
    {
        const QImage image = canvas->grabFramebuffer();
        if (!name.isEmpty())
            image.save(testArtifactPath(QStringLiteral("canvas"), name + QStringLiteral(".png")));
        return image;
    }

    std::unique_ptr<vGLWidget> canvas;
    qint64 clock = 0;
    bool exposed = false;
};

// A document object that records what each draw was asked and fills its rectangle with one
// colour through GL, as the strokes drawings do (the painter's transform loaded as the GL matrix,
// scaled by the device pixel ratio).
class DrawProbe : public GraphicsBaseData
{
public:
    struct Seen
    {
        bool drawStrokes;
        bool drawDecorations;
        bool highlight;
        bool tintSelected;
        bool maskOverlay;
        double zoom;
        int devicePixelRatio;
        QColor selectionColor;
        bool guardHeld;
        bool canvasPainting;
    };

    static vxGraphics create(const QRectF &rect, const QColor &color)
    {
        auto *probe = new DrawProbe;
        probe->rect = rect;
        probe->color = color;
        return vxGraphics(probe);
    }
    static DrawProbe *of(const vxGraphics &object)
    {
        return static_cast<DrawProbe *>(object.data());
    }

    // In no family of the type codes.
    quint32 classId() const override { return 0x01000011u; }
    QRectF boundingRect() const override { return rect; }
    void draw(DrawContext &context) override
    {
        const vCanvasLink *link = vEnvironment::instance()->canvasLink();
        seen.append({context.drawStrokes, context.drawDecorations, context.highlight,
                     context.tintSelected, context.maskOverlay, context.zoom,
                     context.devicePixelRatio, context.selectionColor,
                     DocumentGuard::instance().isHeld(), link && link->isPainting()});
        if (!context.drawStrokes || !context.painter)
            return;
        context.painter->beginNativePainting();
        const double ratio = context.devicePixelRatio;
        pushGLTransform(context.painter->transform() * QTransform::fromScale(ratio, ratio));
        drawGLRect(rect, color);
        popGLTransform();
        context.painter->endNativePainting();
    }

    QRectF rect;
    QColor color;
    QVector<Seen> seen;
};

// Runs the event loop until the condition holds; false when the wait has hung (see HangBound: the
// render and tessellation threads of a canvas still working on a loaded machine keep it going).
inline bool waitFor(const std::function<bool()> &condition)
{
    HangBound bound;
    while (!condition()) {
        if (bound.expired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

// Colours equal within a small tolerance per channel.
inline bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
