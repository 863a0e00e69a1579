#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

// The canvas's own GL calls. Kept apart from the widget: GLEW's header and Qt's GL headers
// cannot meet in one file.
namespace CanvasGL {

// Loads the GL entry points through GLEW for the current context; false with `error` set when
// that fails. GLEW answers "no GLX display" under EGL although the entry points it found work,
// so that answer counts as success.
bool initGlew(QString *error);
// Viewport and projection for a framebuffer of the given device pixels: (0, 0) top left, y
// downwards, one unit a device pixel. The model-view matrix is left as it is, and current.
void setPixelProjection(int width, int height);
// The smallest line width and the granularity of line widths of the implementation.
void lineWidthLimits(float &minimum, float &granularity);
// Fills the ring between `inner` and `outer` with one triangle strip in the colour, blended,
// with the current model-view matrix.
void shadeRing(const QRectF &inner, const QRectF &outer, const QColor &color);

// Copies the texture, unblended and pixel for pixel, onto `target` (device pixels, y downwards)
// of a bound framebuffer of `framebuffer` pixels; the texture's rows run upwards as GL stores
// them. The matrices and the state it changes are as they were afterwards.
void copyTexture(unsigned texture, const QRect &target, const QSize &framebuffer);
// Lays a texture of premultiplied pixels over a bound framebuffer of `framebuffer` pixels,
// blended unless `opaque`: its rectangle `source` (device pixels) is carried by `transform`
// (which may be a projection), sampled linearly when `smooth`, else nearest. State as
// `copyTexture` leaves it.
void layTexture(unsigned texture, const QRect &source, const QTransform &transform,
                const QSize &framebuffer, bool smooth, bool opaque = false);

} // namespace CanvasGL
