#pragma once

#include "canvas/AbstractToolData.h"

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QTransform>

// Picks the region of similar brightness around the clicked pixel of the mask picture (a flood
// over a blurred copy, within the bucket tolerance), traces its outline into fitted contours and
// paints it into the selected form's mask as solid or hole, clears the mask, or makes a new form
// of it. The edit itself is the raster mask step that the layers above the canvas provide.
class FillerToolData : public AbstractToolData
{
    Q_OBJECT

public:
    enum FillMode { PaintSolid = 1, PaintHole = 2, NewForm = 3, ClearMask = 4, NoFill = 6 };

    explicit FillerToolData(vGLWidget *canvas);
    ~FillerToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static FillerToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new FillerToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    bool acceptsClick(const vCanvasEvent &event) override { return chooseTarget(event); }
    void clicked(const vCanvasEvent &event) override;
    // A press that moves is taken and ignored.
    bool acceptsDrag(const vCanvasEvent &) override { return true; }
    bool keyPressed(QKeyEvent *event) override;
    void keyReleased(QKeyEvent *event) override;
    void holdSelf() override;
    void dropSelf() override;

    bool chooseTarget(const vCanvasEvent &event);
    // The form whose mask a click edits: the single selected free mesh, or the form of a single
    // selected strokes template; null otherwise.
    vxGraphics selectedMesh() const;
    int fillMode(bool alt, bool shift) const;
    // The mask picture's pixels from document coordinates, through its combined transform.
    bool pictureTransform(QTransform &out) const;
    // The outline of the region around the document point, in document coordinates (odd-even
    // fill: holes are contours of their own). False when there is no region to fill.
    bool traceRegion(const QPointF &documentPoint, QPainterPath &path, int tolerance);

    // Marks the pixels reachable from the seed by eight-way steps over pixels whose brightness
    // lies in [low, high]: a marked pixel's alpha becomes 0, every other pixel's 255 (the
    // brightness reads colour only, so the image itself keeps the marks). The outer frame is set
    // to white first, and a seed on it or outside is refused. True when more than one pixel was
    // marked.
    static bool floodFill(QImage &image, int low, int high, const QPoint &seed,
                          qint64 *marked = nullptr);
    static bool isMarked(QRgb pixel) { return qAlpha(pixel) == 0; }
    static int brightness(QRgb pixel)
    {
        return (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) / 32;
    }
    // The process-wide tolerance, clamped to 0..99 as the tool bar's slider does.
    static int tolerance();

    vxGraphics maskPicture() const { return picture; }

private:
    QCursor cursorFor(int mode) const;

    vxGraphics self;
    bool selectNew = false;
    vxGraphics section;
    vxGraphics target;
    vxGraphics picture;
    QCursor fillCursor;
    QCursor solidCursor;
    QCursor holeCursor;
    QCursor removeCursor;
};
