#pragma once

#include "canvas/AbstractToolData.h"
#include "canvas/vGLWidget.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QTransform>
#include <QVector>

class commChangeCurve;
class FormCalculator;

// Emits curveChanged after a curve, node or form drag; a separate object so that the control
// itself needs no signal of its own.
class CurveControlNotifier : public QObject
{
    Q_OBJECT
signals:
    void curveChanged(TGraphicsBase curve);
};

// The canvas control that edits the nodes of one curve in place: markers on the nodes and an
// add-node icon in the middle of every segment; clicks select nodes and split segments, drags
// move nodes, whole curves (and clones of template curves) or the form the curve belongs to,
// double clicks smooth and unsmooth anchors. Every change is one undo step.
//
// It lives in the project layer because its steps are the curve, mesh and mask commands; the
// canvas's selection tool reaches it through the canvas services installed at start-up.
//
// Document positions of the nodes are cached and rebuilt only when the curve, the form of its
// mesh or the transforms change, so hover tests and drags never walk the form map per move.
//
// THREAD-SAFETY: GUI thread only. The canvas holds the document guard for the whole of a drag,
// so the render thread is out of the tree while a drag edits the curve.
class CurveControlData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit CurveControlData(vGLWidget *canvas);
    ~CurveControlData() override;

    static vxGraphics create(vGLWidget *canvas);
    static CurveControlData *of(const vxGraphics &object);
    static void setCurve(const vxGraphics &control, const vxGraphics &curve,
                         const QTransform &transform);
    static vxGraphics curve(const vxGraphics &control);
    static bool removeCurve(const vxGraphics &control);
    static bool removeSelectedNodes(const vxGraphics &control);

    // The control edits the outline of its form (Frame Control): each outline node stands for
    // the boundary-edge node(s) at its place, which a node drag moves (both edges at a corner).
    void setOutlineOf(const vxGraphics &mesh);
    bool editsOutline() const { return bool(outlineMesh); }

    quint32 classId() const override { return CurveNodesControl; }
    GraphicsData *newInstance() const override { return new CurveControlData(canvas()); }
    void dispose() override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    QRectF boundingRect() const override;
    void draw(DrawContext &context) override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    void dragDropped() override;
    bool acceptsClick(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    void doubleClicked(const vCanvasEvent &event) override;
    bool acceptsHover(const vCanvasEvent &event) override;
    void hoverEntered(const vCanvasEvent &event) override;
    void hoverLeft(const vCanvasEvent &event) override;
    void holdSelf() override { self = vxGraphics(this); }
    void dropSelf() override { self.reset(); }

    int hoveredNode() const { return hoverNode; }
    int hoveredIcon() const { return hoverIcon; }
    int selectedNode() const { return selectNode; }
    bool isHovered() const { return hover; }
    const QTransform &curveTransform() const { return nodeTransform; }
    CurveControlNotifier *notifier() { return &notify; }
    // Document position of a node and of a segment's add-node icon (cached).
    QPointF nodePosition(int index);
    QPointF iconPosition(int segment);

public slots:
    void _selection_changed(vxGraphics, bool) {}
    void setCurve(vxGraphics curve, QTransform transform);
    bool removeCurve();
    bool removeSelectedNodes();

private:
    bool isTemplateCurve() const;
    vxGraphics meshOfCurve() const;
    // The form whose row or column edge the curve is; null otherwise.
    vxGraphics gridFormOfCurve() const;
    void validateDragStep(vGLWidget *canvas) const;
    vxGraphics templateOfCurve() const;
    QPointF toCurve(const QPointF &scenePoint) const;
    void rebuildPositions();
    void ensurePositions();
    double zoom() const;
    void pushPending();
    void afterEditRefresh(bool full);
    void finishOutlineDrag();
    void moveOutlineNode(int index, const QPointF &curvePoint);
    void emitNodeSnippet(bool will, int index);
    bool splitSegment(int segment, bool notifyPush);
    void removeAllCurveControls();

    QPointF pressPoint;
    commChangeCurve *pending = nullptr;
    vxGraphics mesh;
    bool curveHit = false;
    QPointF lastLocal;
    bool meshMove = false;
    QPointF grabbedNode;
    QTransform meshTransform;
    bool clone = false;
    bool constrain = false;
    bool offsetMode = false;
    int side = 0;
    double snapStep = 0.0;
    QList<QPair<vxGraphics, vxGraphics>> clonePairs;
    vxGraphics self;
    vxGraphics edited;
    QList<TGraphicsBase> moving;
    QTransform nodeTransform;
    bool hover = false;
    bool nodeDrag = false;
    int hoverIcon = -1;
    CurveControlNotifier notify;
    int hoverNode = -1;
    int selectNode = -1;

    // Frame Control on a form's outline.
    vxGraphics outlineMesh;
    QList<TGraphicsBase> outlineEdges;

    // Cached document positions and the key they were made under.
    QVector<QPointF> nodeScene;
    QVector<QPointF> iconScene;
    QTransform cachedChain;
    bool positionsDirty = true;
};

// Makes the controls the canvas's selection tool and the template-curve commands open.
void installCurveControls();
