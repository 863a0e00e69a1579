/*
 * Paints the work area with immediate-mode OpenGL inside a QPainter session: the page rectangle in
 * one colour and the area around it, out to the stored rectangle, in another. The page is looked
 * up through the canvas link at each draw, so its size is not kept here. A GL colour applies to
 * the vertices that follow it, so it is set before each shape.
 */
#include "model/BackgroundData.h"

#include "model/DocumentData.h"
#include "model/vEnvironment.h"

#include <QPainter>

#include <GL/gl.h>

namespace {

void setGLColor(const QColor &color)
{
    glColor4f(GLfloat(color.redF()), GLfloat(color.greenF()), GLfloat(color.blueF()),
              GLfloat(color.alphaF()));
}

void vertex(double x, double y)
{
    glVertex2f(GLfloat(x), GLfloat(y));
}

void quad(const QRectF &r)
{
    glBegin(GL_QUADS);
    vertex(r.x(), r.y());
    vertex(r.x() + r.width(), r.y());
    vertex(r.x() + r.width(), r.y() + r.height());
    vertex(r.x(), r.y() + r.height());
    glEnd();
}

} // namespace

BackgroundData::BackgroundData() = default;
BackgroundData::~BackgroundData() = default;

vxGraphics BackgroundData::create(const QRectF &rect, const QColor &outsideColor)
{
    auto *background = new BackgroundData;
    background->rectangle = rect;
    background->outside = outsideColor;
    return vxGraphics(background);
}

void BackgroundData::setColor(const QColor &color)
{
    pageColor = color;
    markChanged();
}

void BackgroundData::draw(DrawContext &context)
{
    if (!context.painter)
        return;
    // From here to endNativePainting only GL calls may draw, and no path returns early, so the
    // session and the pushed transform are both closed again.
    context.painter->beginNativePainting();
    const double ratio = context.devicePixelRatio;
    // The pixel ratio is applied after the painter's transform, so translations scale too: x = 5
    // moved by 10 at ratio 2 lands on 30.
    pushGLTransform(context.painter->transform() * QTransform::fromScale(ratio, ratio));

    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    const vxGraphics page = isDocument(document) ? DocumentData::docPict(document) : vxGraphics();
    const QRectF &b = rectangle;
    if (page) {
        const QRectF p = page.as<GraphicsBaseData>()->boundingRect();
        setGLColor(pageColor);
        quad(p);

        // A ring from the page's corners out to the area's corners.
        setGLColor(outside);
        // Ten vertices make four quads; the first pair is repeated at the end to close the ring.
        glBegin(GL_QUAD_STRIP);
        vertex(p.x(), p.y());
        vertex(b.x(), b.y());
        vertex(p.x() + p.width(), p.y());
        vertex(b.x() + b.width(), b.y());
        vertex(p.x() + p.width(), p.y() + p.height());
        vertex(b.x() + b.width(), b.y() + b.height());
        vertex(p.x(), p.y() + p.height());
        vertex(b.x(), b.y() + b.height());
        vertex(p.x(), p.y());
        vertex(b.x(), b.y());
        glEnd();
    } else {
        setGLColor(outside);
        quad(b);
    }

    popGLTransform();
    context.painter->endNativePainting();
}
