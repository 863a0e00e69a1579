/*
 * Keeps a drawing of the canvas content in a texture and puts it on screen again by copying or by
 * laying it under a transform. A drawing starts in begin(), may grow through extend(), and becomes
 * the shown one in finish(); build() does the first and last in one go. Two sets of fields run
 * side by side, one for the drawing shown and one for the drawing under way, and
 * showDrawingsPlacement() carries the second over to the first. Drawing, copying and laying all
 * need a current OpenGL context.
 */
#include "canvas/CanvasFrameCache.h"

#include "canvas/CanvasGL.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The margin around the widget, on every side, as a part of its longer side: a pan of up to a
// sixteenth of the widget is a copy, and a drawing into the cache fills about 1.4 times the
// widget's pixels for a wide window (llvmpipe pays for every one of them).
constexpr int MarginDivisor = 16;

} // namespace

// Constructor and destructor are defined here because the header only declares
// QOpenGLFramebufferObject, and the unique_ptr members need the complete type to delete it.
CanvasFrameCache::CanvasFrameCache() = default;

// Qt frees the names of framebuffers dropped without their context current once a context of
// their group is current again, or with the group.
CanvasFrameCache::~CanvasFrameCache() = default;

// With `resolved` gone, the next begin() makes its framebuffers anew even for an unchanged size.
void CanvasFrameCache::release()
{
    multisampled.reset();
    unresolved.reset();
    resolved.reset();
    pixels = QSize();
    built = false;
    drawing = false;
}

namespace {

// Where a texture drawn for `drawnView` at `drawnRatio` with `margin` lands for `view`: see
// CanvasFrameCache::placement.
bool placeTexture(const QTransform &view, const QSize &deviceSize, int ratio,
                  const QTransform &drawnView, int drawnRatio, int margin, const QSize &pixels,
                  QPoint &topLeft)
{
    if (ratio != drawnRatio)
        return false;
    // Everything but the translation must match exactly; the smallest change of zoom or rotation
    // refuses the texture.
    if (view.m11() != drawnView.m11() || view.m12() != drawnView.m12() ||
        view.m21() != drawnView.m21() || view.m22() != drawnView.m22() ||
        view.m13() != drawnView.m13() || view.m23() != drawnView.m23() ||
        view.m33() != drawnView.m33())
        return false;
    // The translation is in logical pixels: a pan of 5 at ratio 2 moves the texture by 10 device
    // pixels.
    const double dx = (view.dx() - drawnView.dx()) * ratio;
    const double dy = (view.dy() - drawnView.dy()) * ratio;
    // Written as a negated test so that a NaN offset is refused too, before the conversions to int
    // below.
    if (!(std::abs(dx) <= margin) || !(std::abs(dy) <= margin))
        return false;
    const double rx = std::round(dx);
    const double ry = std::round(dy);
    // A copy moved by part of a pixel would blur or shift the strokes: such a pan draws anew.
    if (std::abs(dx - rx) > 1e-3 || std::abs(dy - ry) > 1e-3)
        return false;
    // Without a pan the texture starts one margin above and left of the widget. With a margin of
    // 120, a pan of 10 to the right gives x = -110.
    topLeft = QPoint(int(rx) - margin, int(ry) - margin);
    // The widget may have grown since the drawing was made, so coverage is checked against its
    // present size. For a width of 1920 and a texture of 2160, x = -240 still just reaches the
    // right edge.
    return topLeft.x() <= 0 && topLeft.y() <= 0 &&
           topLeft.x() + pixels.width() >= deviceSize.width() &&
           topLeft.y() + pixels.height() >= deviceSize.height();
}

} // namespace

bool CanvasFrameCache::placement(const QTransform &view, const QSize &deviceSize, int ratio,
                                 quint64 key, QPoint &topLeft) const
{
    return built && key == contentKey &&
           placeTexture(view, deviceSize, ratio, builtView, builtRatio, builtMargin, pixels,
                        topLeft);
}

bool CanvasFrameCache::drawingServes(const QTransform &view, const QSize &deviceSize, int ratio,
                                     quint64 key) const
{
    QPoint topLeft;
    // begin() sets the drawing's key to 0, so a caller's key matches only after setKey() has given
    // it to the drawing under way.
    return drawing && key == drawingKey &&
           placeTexture(view, deviceSize, ratio, drawingView, drawingRatio, drawingMargin,
                        pixels, topLeft);
}

bool CanvasFrameCache::build(const QTransform &view, const QSize &deviceSize, int ratio,
                             unsigned widgetFramebuffer, const Content &content, bool transparent)
{
    if (!begin(view, deviceSize, ratio, widgetFramebuffer, content, transparent))
        return false;
    // finish() also clears `drawing`, so a setKey() after build() goes to the drawing shown.
    finish(widgetFramebuffer);
    return true;
}

bool CanvasFrameCache::begin(const QTransform &view, const QSize &deviceSize, int ratio,
                             unsigned widgetFramebuffer, const Content &content, bool transparent)
{
    // A begin() that fails still abandons the drawing under way. The one shown survives unless the
    // framebuffers had to be remade.
    drawing = false;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || deviceSize.isEmpty() || ratio <= 0 ||
        !QOpenGLFramebufferObject::hasOpenGLFramebufferObjects())
        return false;
    QOpenGLFunctions *gl = context->functions();
    // The samples of the widget's framebuffer, bound now: the context's own format does not
    // tell them.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    GLint samples = 0;
    gl->glGetIntegerv(GL_SAMPLES, &samples);

    GLint maxTexture = 0;
    GLint maxRenderbuffer = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    const int limit = std::min(maxTexture, maxRenderbuffer);
    const int longest = std::max(deviceSize.width(), deviceSize.height());
    // A 1920 x 1080 widget gets a margin of 120 and a texture of 2160 x 1320. If the limit were
    // 2000, the margin would shrink to 40 to fit.
    const int wantedMargin = std::min(longest / MarginDivisor, (limit - longest) / 2);
    if (wantedMargin < 0)
        return false;
    const QSize wanted = deviceSize + QSize(2 * wantedMargin, 2 * wantedMargin);

    const bool sizeChanged = !resolved || resolved->size() != wanted;
    if (sizeChanged || samples != madeForSamples) {
        // The texture shown goes with the framebuffers.
        built = false;
        // Records what the widget has, not what was obtained: if multisampling fails below, the
        // next begin() finds the same number and keeps the fallback instead of trying again.
        madeForSamples = samples;
        multisampled.reset();
        unresolved.reset();
        resolved.reset();
        if (samples > 0) {
            QOpenGLFramebufferObjectFormat format;
            format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
            format.setSamples(samples);
            multisampled = std::make_unique<QOpenGLFramebufferObject>(wanted, format);
            // A valid framebuffer may still come without samples; either way the drawing then goes
            // into `unresolved`.
            if (!multisampled->isValid() || multisampled->format().samples() <= 0)
                multisampled.reset();
        }
        QOpenGLFramebufferObjectFormat plain;
        plain.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        if (!multisampled)
            unresolved = std::make_unique<QOpenGLFramebufferObject>(wanted, plain);
        // The shown texture is only copied from and into: it needs no depth or stencil, unless
        // it is swapped with the drawing's.
        if (multisampled)
            plain.setAttachment(QOpenGLFramebufferObject::NoAttachment);
        resolved = std::make_unique<QOpenGLFramebufferObject>(wanted, plain);
        if (!resolved->isValid() || (unresolved && !unresolved->isValid())) {
            release();
            gl->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
            return false;
        }
    }

    // These fields must be set before drawContent(), which reads the size, margin, view and ratio
    // from them.
    pixels = wanted;
    drawingMargin = wantedMargin;
    drawingView = view;
    drawingRatio = ratio;
    drawingKey = 0;
    drawingTransparent = transparent;
    drawing = true;
    drawContent(content, true, transparent);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    return true;
}

bool CanvasFrameCache::extend(unsigned widgetFramebuffer, const Content &content)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!drawing || !drawingTarget() || !context)
        return false;
    // Without clearing, the new part goes over the earlier ones, with the view and margin begin()
    // stored.
    drawContent(content, false, false);
    context->functions()->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    return true;
}

void CanvasFrameCache::finish(unsigned widgetFramebuffer)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!drawing || !context)
        return;
    if (multisampled) {
        QOpenGLFramebufferObject::blitFramebuffer(resolved.get(), multisampled.get(),
                                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        // The finished drawing becomes the shown texture; the one shown until now takes the
        // next drawing.
        std::swap(resolved, unresolved);
    }
    context->functions()->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    drawing = false;
    showDrawingsPlacement();
}

void CanvasFrameCache::showUnfinished(unsigned widgetFramebuffer)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!drawing || !context)
        return;
    // Copies even without multisampling: a swap would take away the framebuffer that later
    // extend() calls must add to.
    QOpenGLFramebufferObject::blitFramebuffer(resolved.get(), drawingTarget(),
                                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
    context->functions()->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    showDrawingsPlacement();
}

void CanvasFrameCache::showDrawingsPlacement()
{
    // The values are copied and the drawing's own left in place, as showUnfinished() calls this
    // while the drawing goes on.
    built = true;
    builtView = drawingView;
    builtRatio = drawingRatio;
    builtMargin = drawingMargin;
    builtTransparent = drawingTransparent;
    contentKey = drawingKey;
}

QOpenGLFramebufferObject *CanvasFrameCache::drawingTarget() const
{
    return multisampled ? multisampled.get() : unresolved.get();
}

void CanvasFrameCache::drawContent(const Content &content, bool clear, bool transparent)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    QOpenGLFramebufferObject *target = drawingTarget();
    target->bind();
    {
        // The inner block ends the painter before the device it paints on is destroyed, and both
        // before the caller binds the widget's framebuffer again.
        QOpenGLPaintDevice device(pixels);
        device.setDevicePixelRatio(drawingRatio);
        QPainter painter(&device);
        // Direct OpenGL calls between a QPainter's operations must be bracketed like this, or the
        // painter's idea of the OpenGL state goes wrong.
        painter.beginNativePainting();
        gl->glViewport(0, 0, pixels.width(), pixels.height());
        if (clear) {
            GLfloat clearColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (transparent) {
                // The clear colour is context state that opaque drawings rely on, so it is saved
                // here and put back after the clear.
                gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
                gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            }
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            if (transparent)
                gl->glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        }
        painter.endNativePainting();
        // The painter works in logical pixels: a margin of 120 at ratio 2 is a shift of 60, which
        // the device's pixel ratio turns back into 120. The shift is applied after the view, so
        // zoom does not scale it.
        const double shift = double(drawingMargin) / drawingRatio;
        content(painter, drawingView * QTransform::fromTranslate(shift, shift), pixels);
    }
}

void CanvasFrameCache::draw(const QPoint &topLeft, const QSize &deviceSize) const
{
    if (!built || !resolved)
        return;
    CanvasGL::copyTexture(resolved->texture(), QRect(topLeft, pixels), deviceSize);
}

void CanvasFrameCache::drawMoved(const QTransform &delta, const QSize &deviceSize) const
{
    if (!built || !resolved)
        return;
    // A move by whole pixels keeps the drawing's pixels as they are; any other is resampled.
    const bool wholePixels = delta.type() <= QTransform::TxTranslate &&
                             std::abs(delta.dx() - std::round(delta.dx())) < 1e-6 &&
                             std::abs(delta.dy() - std::round(delta.dy())) < 1e-6;
    // A transparent drawing has to be blended with what lies below, so it takes the other path
    // even when moved by whole pixels.
    if (wholePixels && !builtTransparent) {
        const QPoint shift(int(std::round(delta.dx())), int(std::round(delta.dy())));
        // With a margin of 120 and a move of (10, 0), the texture's corner lands at (-110, -120),
        // as placement() would have it.
        CanvasGL::copyTexture(resolved->texture(), coveredRect().translated(shift), deviceSize);
        return;
    }
    CanvasGL::layTexture(resolved->texture(), coveredRect(), delta, deviceSize, !wholePixels,
                         !builtTransparent);
}

bool CanvasFrameCache::deltaTo(const QTransform &view, int ratio, QTransform &delta) const
{
    // The content key is not compared, so a drawing of older content can be carried too; whether
    // that will do is up to the caller.
    if (!built || !resolved || ratio != builtRatio)
        return false;
    bool invertible = false;
    const QTransform scale = QTransform::fromScale(ratio, ratio);
    // A view that cannot be inverted, such as one with zero scale, gives no way back from device
    // pixels to the scene.
    const QTransform back = (builtView * scale).inverted(&invertible);
    if (!invertible)
        return false;
    // Qt applies the leftmost transform first: old device pixels go back to the scene, then
    // through the new view to device pixels. At ratio 1, going from zoom 1 to zoom 2 carries (100,
    // 50) to (200, 100).
    delta = back * view * scale;
    return true;
}
