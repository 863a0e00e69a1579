#pragma once

#include "canvas/AbstractToolData.h"

#include <QPainterPath>
#include <QPointF>
#include <QTransform>
#include <QVector>

class QKeyEvent;
struct MaskEditRequest;

// The mask brush (tool type 2): paints with a round brush into the raster mask map of the
// selected form, or paints a new form into being. Every stroke or click becomes one outline that
// the layers above the canvas record as one undo step (vEnvironment::maskEditRequested). The
// tool hides the system pointer and draws its own cursor, a circle as wide as the brush with a
// mark for the mode, as a canvas control; a drag shows a translucent preview of the band.
//
// Modes (brushMode): 1 solid into the selected form, 2 hole into it, 3 a new form, 4 a new form
// whose map is cleared first, 6 a new form whose outline follows the stroke (a ribbon).
//
// THREAD-SAFETY: GUI thread only.
class MaskToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit MaskToolData(vGLWidget *canvas, double width = 5.0);
    ~MaskToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static MaskToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new MaskToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override { return chooseTarget(event); }
    bool acceptsClick(const vCanvasEvent &event) override { return chooseTarget(event); }
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool tracesPath() const override { return true; }
    void mouseMoved(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    bool keyPressed(QKeyEvent *key) override;
    void keyReleased(QKeyEvent *key) override;
    void holdSelf() override;
    void dropSelf() override;

    void setRadius(double width);
    void setMode(int mode);
    double brushWidth() const { return width; }
    int mode() const { return currentMode; }
    int brushMode(bool alt, bool shift) const;
    // The single selected free mesh (a selected template stands for its form); null otherwise.
    vxGraphics selectedMesh() const;
    // Widths a brush may have: settings and Ctrl-drags are bounded by these.
    static constexpr double MinWidth = 1.0;
    static constexpr double MaxWidth = 1000.0;
    // Points a stroke holds at most; longer drags are thinned.
    static constexpr int MaxStrokePoints = 16384;
    static double boundedWidth(double width);

    // The controls the tool puts on the canvas (the cursor, the stroke preview).
    vxGraphics cursorGroup() const { return cursorHolder; }
    vxGraphics previewGroup() const { return preview; }
    // Points of the current stroke and the preview runs made for it, for tests and benches.
    int strokePointCount() const { return strokePoints.size(); }

    // A new form whose outline follows the polyline like a ribbon of the given width: sides of
    // about one node per half width, ends of two nodes. A rectangular form on the band's bounds
    // when the band's outline is not one simple loop.
    static vxGraphics ribbonForm(const QVector<QPointF> &stroke, double width);

private slots:
    void _view_point_changed();
    void _selection_changed(vxGraphics object, bool selected);

private:
    bool chooseTarget(const vCanvasEvent &event);
    bool pictureTransform(QTransform &out) const;
    void rebuildCursor(bool alt, bool shift);
    void moveCursorTo(const QPointF &point);
    void extendPreview(const QPointF &point, int mode);
    void clearPreview();
    QPainterPath strokeOutline() const;
    // True when the step was pushed; else what the caller made for it is still the caller's.
    bool commit(int mode, const QPainterPath &outline, const QColor &colour,
                const vxGraphics &form, const vxGraphics &source, bool notify);

    vxGraphics self;
    int currentMode = 2;
    vxGraphics target;
    vxGraphics maskPicture;
    vxGraphics preview;
    vxGraphics cursorHolder;
    vxGraphics cursorObject;
    bool restart = true;
    QVector<QPointF> strokePoints;
    double spacing = 0.5; // the least distance between stroke points
    // The preview is built run by run: frozen runs stay as they are, only the open run
    // (the last points) is outlined again at each move, so a move costs the same however long
    // the stroke is.
    int openRunStart = 0;
    vxGraphics openRun;
    QPainterPath unitCircle;
    double width = 5.0;
    vxGraphics section;
    QPointF cursorPoint;
    QPointF pointerPosition;
    bool selectNew = false;
    QPointF dragStart;
    bool resizing = false;
    bool lastAlt = false;
    bool lastShift = false;
};
