#pragma once

#include "canvas/AbstractToolData.h"
#include "canvas/PencilEditRequest.h"

#include <QColor>
#include <QPointF>
#include <QTransform>
#include <QVector>

class QKeyEvent;
class QUndoCommand;

// The pencil (tool type 4): draws the template curves of a free-curve template inside a form.
// A drag is fitted into a curve and added ("pencil"); a drag that starts on the curve a curve
// control edits redraws part of it ("edit curve"); clicks build a curve node by node ("drawing"),
// ended by a double click, Escape or a change of tool. The target is found anew at each release
// and first click: the selected free-curve template, a template made in the selected form, or a
// new form in the layer. Every stroke or polyline is one undo step holding all it changed (the
// layers above the canvas record it, CanvasServices::pencilEdit), the form grown round the
// drawn curves included.
//
// THREAD-SAFETY: GUI thread only.
class PencilToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit PencilToolData(vGLWidget *canvas);
    ~PencilToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static PencilToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new PencilToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &) override { return true; }
    bool acceptsClick(const vCanvasEvent &) override { return true; }
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool tracesPath() const override { return true; }
    void mouseMoved(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    void doubleClicked(const vCanvasEvent &event) override;
    bool keyPressed(QKeyEvent *key) override;
    void keyReleased(QKeyEvent *key) override;
    void holdSelf() override;
    void dropSelf() override;

    void setAveraging(int value);
    void setColor(const QColor &color);
    // The colour and averaging a pencil made now starts with.
    static void storedOptions(QColor &color, int &averaging);
    int averaging() const { return averagingValue; }
    QColor color() const { return drawingColor; }

    // Where the next curve goes, as the start of a step: the layer, form and template, each
    // marked when it is to be made. False when there is nowhere to draw.
    bool resolveTarget(PencilEditRequest &request);
    // The rectangle (in the form's own coordinates) that holds the form and the local bounds
    // with a margin of one unit; null when the form holds them already.
    static QRectF grownRect(const QRectF &form, const QRectF &bounds, bool newForm);

    bool drawingPolyline() const { return polyline; }
    bool onCurve() const { return onEditedCurve; }
    vxGraphics previewGroup() const { return preview; }
    vxGraphics strokesGroup() const { return strokes; }
    int dragPointCount() const { return dragPoints.size(); }

    // Points a stroke keeps at most: a longer drag is thinned, so the fit stays bounded.
    static constexpr int MaxStrokePoints = 4096;
    // Strokes of fewer recorded points are dropped.
    static constexpr int MinStrokePoints = 4;

private slots:
    void _rendering_finished(bool success);
    void _hit_detection();
    void _clear_hit_info();

private:
    bool hitTest(const QPointF &documentPoint);
    void refreshReach();
    QPointF bounded(const QPointF &point) const;
    QTransform documentToLocal(const PencilEditRequest &request) const;
    void addControls();
    void finishPolyline(bool render);
    void updateRubber();
    void afterPush(const PencilEditRequest &request);

    vxGraphics self;
    vxGraphics markers;
    vxGraphics preview;
    vxGraphics strokes;
    vxGraphics strokeCurve;
    vxGraphics rubber;
    QPointF pointer;
    bool onEditedCurve = false;
    vxGraphics editedCurve;
    vxGraphics editedMesh;
    vxGraphics editedTemplate;
    double hitParameter = -1.0;
    bool editMode = false;
    bool polyline = false;
    QColor drawingColor = Qt::black;
    int averagingValue = 3;
    QVector<QPointF> dragPoints;
    // The polyline under way: its target, and the step that added its curve.
    PencilEditRequest pending;
    const QUndoCommand *polylineStep = nullptr;
    QRectF polylineBounds; // local bounds of its nodes
    QRectF reach;          // where the pointer's points are held, in document coordinates
};
