#pragma once

#include <QPoint>
#include <QSize>
#include <QTransform>

#include <functional>
#include <memory>

class QOpenGLFramebufferObject;
class QPainter;

// What the canvas draws below its overlays (the page, the source picture and the strokes) kept
// in a texture at one zoom, so that a frame which only pans, repaints overlays or moves the
// selection marks copies pixels instead of replaying every stroke's triangles.
//
// The texture covers the widget and a margin around it: a pan shifts the copy as long as what
// the pan reveals lies in the margin, and a shift of a fraction of a pixel, a zoom or a pan
// beyond the margin needs a new drawing. The drawing is made in a multisampled framebuffer of
// the widget's own sample count and resolved into the texture, so that a copied frame has the
// pixels a frame drawn straight on the widget would have.
//
// Whether the content is still the one in the texture is the canvas's to say, through the key
// it gives with each drawing.
//
// THREAD-SAFETY: GUI thread only, always with the GL context of the canvas current: the
// framebuffers are the context's and die with it (release() when it is about to go).
class CanvasFrameCache
{
public:
    CanvasFrameCache();
    ~CanvasFrameCache();
    CanvasFrameCache(const CanvasFrameCache &) = delete;
    CanvasFrameCache &operator=(const CanvasFrameCache &) = delete;

    // Frees the framebuffers; the canvas's context must be current.
    void release();
    // Forgets the drawing; the framebuffers stay for the next one.
    void invalidate() { built = false; }
    bool isBuilt() const { return built; }
    quint64 key() const { return contentKey; }
    // A key read after the drawing: what the content looked like once drawn.
    void setKey(quint64 key) { contentKey = key; }

    // Where the texture's top left lands, in the widget's device pixels, when the view is
    // `view`: false when the texture cannot serve it (another zoom or device pixel ratio, a
    // shift by a fraction of a pixel, a part of the widget it does not cover, another key).
    bool placement(const QTransform &view, const QSize &deviceSize, int ratio, quint64 key,
                   QPoint &topLeft) const;

    // Draws the content into the texture: it gets a painter on the texture's framebuffer, the
    // view shifted by the margin (the painter's transform to start from) and the texture's size
    // in device pixels.
    using Content =
        std::function<void(QPainter &, const QTransform &shiftedView, const QSize &pixels)>;

    // Draws the content anew for `view` and a widget of `deviceSize` device pixels, multisampled
    // as the widget's framebuffer `widgetFramebuffer` is; that one is bound again at the end.
    // False when the framebuffers cannot be made (the canvas then draws straight).
    // A transparent drawing starts from clear pixels (no colour, no alpha) instead of the
    // context's clear colour, for a picture laid over another one.
    bool build(const QTransform &view, const QSize &deviceSize, int ratio,
               unsigned widgetFramebuffer, const Content &content, bool transparent = false);
    // Draws more content over the drawing kept, for the view it was made for (a drawing made in
    // parts over several frames); the widget's framebuffer is bound again at the end. False
    // when there is no drawing to add to.
    bool extend(unsigned widgetFramebuffer, const Content &content);

    // Copies the texture onto the bound framebuffer with its top left at `topLeft`, for a
    // framebuffer of `deviceSize` pixels. Inside the painter's native painting.
    void draw(const QPoint &topLeft, const QSize &deviceSize) const;
    // Lays a transparent drawing over the bound framebuffer, its device pixels carried by
    // `delta` (device pixels of the view it was drawn for to those of the framebuffer).
    void drawMoved(const QTransform &delta, const QSize &deviceSize) const;

    QTransform view() const { return builtView; }
    int ratio() const { return builtRatio; }
    // The device pixels of the drawn view the texture covers.
    QRect coveredRect() const { return QRect(QPoint(-margin, -margin), pixels); }

    QSize pixelSize() const { return pixels; }

private:
    // Draws the content onto the framebuffers of the built view, cleared first or not, and
    // resolves them into the texture.
    void drawContent(const Content &content, bool clear, bool transparent);

    std::unique_ptr<QOpenGLFramebufferObject> multisampled;
    std::unique_ptr<QOpenGLFramebufferObject> resolved;
    QSize pixels;
    int madeForSamples = -1; // the widget's samples the framebuffers were made for
    int margin = 0;
    int builtRatio = 1;
    QTransform builtView;
    quint64 contentKey = 0;
    bool built = false;
};
