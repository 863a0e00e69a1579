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
// A drawing is made apart from the texture shown and takes its place once finished: a heavy
// page drawn over several frames pays for one resolve, at its end, and the frames before show
// the drawing finished last (laid under the view of the moment) rather than a half-drawn page.
// Without multisampling the drawing goes into a framebuffer of its own, swapped with the shown
// one at the end.
//
// Whether the content is still the one in the texture is the canvas's to say, through the key
// it gives with each drawing.
//
class CanvasFrameCache
{
public:
    CanvasFrameCache();
    ~CanvasFrameCache();
    CanvasFrameCache(const CanvasFrameCache &) = delete;
    CanvasFrameCache &operator=(const CanvasFrameCache &) = delete;

    // Frees the framebuffers; the canvas's context must be current.
    void release();
    // Forgets the drawings, the one shown and the one under way; the framebuffers stay for the
    // next one.
    void invalidate()
    {
        built = false;
        drawing = false;
    }
    // A finished drawing is shown.
    bool isBuilt() const { return built; }
    quint64 key() const { return contentKey; }
    // A key read after the drawing: what the content looked like once drawn. It goes to the
    // drawing under way when there is one, else to the one shown.
    void setKey(quint64 key) { (drawing ? drawingKey : contentKey) = key; }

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

    // A drawing in parts: begin() draws the first part as build() does but leaves the shown
    // texture as it was, extend() draws more over it for the view it was begun for, finish()
    // shows it. The widget's framebuffer is bound again at the end of each. False when there
    // is nothing to draw into, or no drawing under way to add to.
    bool begin(const QTransform &view, const QSize &deviceSize, int ratio,
               unsigned widgetFramebuffer, const Content &content, bool transparent = false);
    bool extend(unsigned widgetFramebuffer, const Content &content);
    void finish(unsigned widgetFramebuffer);
    // Shows the drawing under way as far as it got, and keeps it under way: for a drawing that
    // has no finished one to stand in for it.
    void showUnfinished(unsigned widgetFramebuffer);
    bool isDrawing() const { return drawing; }
    // Whether the drawing under way serves `view` with content `key` once finished (the view
    // it was begun for, or a pan of it within the margin by whole pixels).
    bool drawingServes(const QTransform &view, const QSize &deviceSize, int ratio,
                       quint64 key) const;

    // Copies the texture onto the bound framebuffer with its top left at `topLeft`, for a
    // framebuffer of `deviceSize` pixels. Inside the painter's native painting.
    void draw(const QPoint &topLeft, const QSize &deviceSize) const;
    // Lays the drawing shown over the bound framebuffer, its device pixels carried by `delta`
    // (device pixels of the view it was drawn for to those of the framebuffer); a transparent
    // drawing lets what lies below show through.
    void drawMoved(const QTransform &delta, const QSize &deviceSize) const;
    // The move of the shown drawing's device pixels to those of `view` at `ratio`; false when
    // the drawing cannot be carried there (none shown, another pixel ratio).
    bool deltaTo(const QTransform &view, int ratio, QTransform &delta) const;

    QTransform view() const { return builtView; }
    int ratio() const { return builtRatio; }
    // The device pixels of the drawn view the texture covers.
    QRect coveredRect() const { return QRect(QPoint(-builtMargin, -builtMargin), pixels); }

    QSize pixelSize() const { return pixels; }

private:
    // Draws the content onto the framebuffer of the drawing under way, cleared first or not.
    void drawContent(const Content &content, bool clear, bool transparent);
    // The framebuffer the drawing under way goes into.
    QOpenGLFramebufferObject *drawingTarget() const;
    // The shown texture now holds the drawing under way's view and content.
    void showDrawingsPlacement();

    // The drawing under way: multisampled, or without samples a framebuffer apart from the
    // shown texture, `resolved`.
    std::unique_ptr<QOpenGLFramebufferObject> multisampled;
    std::unique_ptr<QOpenGLFramebufferObject> unresolved;
    std::unique_ptr<QOpenGLFramebufferObject> resolved;
    QSize pixels;
    int madeForSamples = -1; // the widget's samples the framebuffers were made for
    // The drawing shown.
    int builtMargin = 0;
    int builtRatio = 1;
    QTransform builtView;
    quint64 contentKey = 0;
    bool builtTransparent = false;
    bool built = false;
    // The drawing under way.
    int drawingMargin = 0;
    int drawingRatio = 1;
    QTransform drawingView;
    quint64 drawingKey = 0;
    bool drawingTransparent = false;
    bool drawing = false;
};
