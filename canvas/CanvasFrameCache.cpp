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

CanvasFrameCache::CanvasFrameCache() = default;

// Qt frees the names of framebuffers dropped without their context current once a context of
// their group is current again, or with the group.
CanvasFrameCache::~CanvasFrameCache() = default;

void CanvasFrameCache::release()
{
    multisampled.reset();
    resolved.reset();
    pixels = QSize();
    built = false;
}

bool CanvasFrameCache::placement(const QTransform &view, const QSize &deviceSize, int ratio,
                                 quint64 key, QPoint &topLeft) const
{
    if (!built || key != contentKey || ratio != builtRatio)
        return false;
    if (view.m11() != builtView.m11() || view.m12() != builtView.m12() ||
        view.m21() != builtView.m21() || view.m22() != builtView.m22() ||
        view.m13() != builtView.m13() || view.m23() != builtView.m23() ||
        view.m33() != builtView.m33())
        return false;
    const double dx = (view.dx() - builtView.dx()) * ratio;
    const double dy = (view.dy() - builtView.dy()) * ratio;
    if (!(std::abs(dx) <= margin) || !(std::abs(dy) <= margin))
        return false;
    const double rx = std::round(dx);
    const double ry = std::round(dy);
    // A copy moved by part of a pixel would blur or shift the strokes: such a pan draws anew.
    if (std::abs(dx - rx) > 1e-3 || std::abs(dy - ry) > 1e-3)
        return false;
    topLeft = QPoint(int(rx) - margin, int(ry) - margin);
    return topLeft.x() <= 0 && topLeft.y() <= 0 &&
           topLeft.x() + pixels.width() >= deviceSize.width() &&
           topLeft.y() + pixels.height() >= deviceSize.height();
}

bool CanvasFrameCache::build(const QTransform &view, const QSize &deviceSize, int ratio,
                             unsigned widgetFramebuffer, const Content &content, bool transparent)
{
    built = false;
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
    const int wantedMargin = std::min(longest / MarginDivisor, (limit - longest) / 2);
    if (wantedMargin < 0)
        return false;
    const QSize wanted = deviceSize + QSize(2 * wantedMargin, 2 * wantedMargin);

    const bool sizeChanged = !resolved || resolved->size() != wanted;
    if (sizeChanged || samples != madeForSamples) {
        madeForSamples = samples;
        multisampled.reset();
        resolved.reset();
        if (samples > 0) {
            QOpenGLFramebufferObjectFormat format;
            format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
            format.setSamples(samples);
            multisampled = std::make_unique<QOpenGLFramebufferObject>(wanted, format);
            if (!multisampled->isValid() || multisampled->format().samples() <= 0)
                multisampled.reset();
        }
        QOpenGLFramebufferObjectFormat plain;
        plain.setAttachment(multisampled ? QOpenGLFramebufferObject::NoAttachment
                                         : QOpenGLFramebufferObject::CombinedDepthStencil);
        resolved = std::make_unique<QOpenGLFramebufferObject>(wanted, plain);
        if (!resolved->isValid()) {
            release();
            gl->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
            return false;
        }
    }

    margin = wantedMargin;
    pixels = wanted;
    builtView = view;
    builtRatio = ratio;
    drawContent(content, true, transparent);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    built = true;
    return true;
}

bool CanvasFrameCache::extend(unsigned widgetFramebuffer, const Content &content)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!built || !resolved || !context)
        return false;
    drawContent(content, false, false);
    context->functions()->glBindFramebuffer(GL_FRAMEBUFFER, widgetFramebuffer);
    return true;
}

void CanvasFrameCache::drawContent(const Content &content, bool clear, bool transparent)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    QOpenGLFramebufferObject *target = multisampled ? multisampled.get() : resolved.get();
    target->bind();
    {
        QOpenGLPaintDevice device(pixels);
        device.setDevicePixelRatio(builtRatio);
        QPainter painter(&device);
        painter.beginNativePainting();
        gl->glViewport(0, 0, pixels.width(), pixels.height());
        if (clear) {
            GLfloat clearColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (transparent) {
                gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
                gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            }
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            if (transparent)
                gl->glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        }
        painter.endNativePainting();
        const double shift = double(margin) / builtRatio;
        content(painter, builtView * QTransform::fromTranslate(shift, shift), pixels);
    }
    if (multisampled) {
        QOpenGLFramebufferObject::blitFramebuffer(resolved.get(), multisampled.get(),
                                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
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
    CanvasGL::layTexture(resolved->texture(), coveredRect(), delta, deviceSize, !wholePixels);
}
