#pragma once

#include "curves/CurveNode.h"
#include "project/UndoCommands.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>

// Undo commands of curve edits: node inserts, segment divisions, smoothing, free edits recorded
// before and after, and the template curves of free-curve templates.
//
// Every command stands on UndoCommandFrame, so its redo and undo run under an edit hold of the
// document guard: the render thread is out of the tree while a curve changes.

// The operations on a free-curve template's curves. The curves are the children of the group
// the template answers from templateCurves(), each with the template as its parent.
namespace FreeCurveTemplate {
bool isFreeCurveTemplate(const vxGraphics &object);
QVector<vxGraphics> curves(const vxGraphics &templ);
int indexOf(const vxGraphics &templ, const vxGraphics &curve);
// A curve of fewer than two nodes is no template curve and is ignored.
void addCurve(const vxGraphics &templ, const vxGraphics &curve);
// Many curves at once (a conversion's outlines): the template's curves are looked through once,
// not once per curve.
void addCurves(const vxGraphics &templ, const QVector<vxGraphics> &curves);
// recolor: a new template curve is drawn red; one put back keeps its colour.
void insertCurve(const vxGraphics &templ, int index, const vxGraphics &curve, bool recolor = true);
void removeCurve(const vxGraphics &templ, const vxGraphics &curve);

// Rebuilds a template's strokes from its curves at once; the template kind registers it
// (keepList: the strokes are refreshed in place, the stroke list is kept).
using StrokesBuilder = void (*)(const vxGraphics &templ, bool keepList);
void setStrokesBuilder(StrokesBuilder builder);
// Brings a template's strokes and canvas vertex arrays up to date after its curves changed,
// without a render pass. Inside an edit hold of the document guard: the vertex arrays are handed
// to the render thread's store whole, under the store's own lock.
void refreshStrokes(const vxGraphics &templ);
} // namespace FreeCurveTemplate

// The curve controls that the template-curve commands show: the control kind registers how a
// control is made for a curve (under a transform from the unit square) and which curve a
// control edits. Until then no control is shown.
struct CurveControlHooks
{
    vxGraphics (*make)(vGLWidget *canvas, const vxGraphics &curve,
                       const QTransform &transform) = nullptr;
    vxGraphics (*curveOf)(const vxGraphics &control) = nullptr;
};
void setCurveControlHooks(const CurveControlHooks &hooks);
// The curve a control of the curve-control kind edits; null for any other object or before the
// control kind has registered its hooks.
vxGraphics curveOfControl(const vxGraphics &control);
constexpr int CurveControlClassId = 0x01001004;

// A curve's content, read back into the same curve object: its attributes as XML, its node
// list by value.
class CurveState
{
public:
    void record(const vxGraphics &curve);
    void restore(const vxGraphics &curve, bool rereadReferenced = false) const;
    bool isEmpty() const { return element.isNull(); }

private:
    QDomDocument document;
    QDomElement element;
    CurveNodeList nodes;
};

class commAddNode : public UndoCommandFrame
{
public:
    commAddNode(const QString &text, const vxGraphics &curve, int index, const CurveNode &node,
                vGLWidget *canvas);
    ~commAddNode() override;
    int id() const override { return 40; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics curve;
    CurveNode node;
    int index;
    CurveState before;
};

class commDivideSeg : public UndoCommandFrame
{
public:
    commDivideSeg(const QString &text, const vxGraphics &curve, int segment, double t,
                  vGLWidget *canvas);
    ~commDivideSeg() override;
    int id() const override { return 20; }
    int segmentIndex() const { return segment; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics curve;
    int segment;
    double t;
    CurveState before;
};

class commSmoothNode : public UndoCommandFrame
{
public:
    commSmoothNode(const QString &text, const vxGraphics &curve, int index, bool smooth,
                   vGLWidget *canvas);
    ~commSmoothNode() override;
    int id() const override { return 39; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    CurveState before;
    vxGraphics curve;
    int index;
    bool smooth;
};

// Records curves before (at construction) and after (at the first redo) an edit that its
// creator makes between the construction and the push.
class commChangeCurve : public UndoCommandFrame
{
public:
    commChangeCurve(const QString &text, const QList<TGraphicsBase> &curves, vGLWidget *canvas);
    commChangeCurve(const QString &text, const vxGraphics &curve, vGLWidget *canvas);
    ~commChangeCurve() override;
    int id() const override { return 22; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    void restore(const QList<CurveState> &states);

    QList<TGraphicsBase> curves;
    QList<CurveState> beforeList;
    QList<CurveState> afterList;
    bool afterTaken = false;
};

// Re-draws part of a template curve with a piece the pencil drew.
class commEditCurveTmpl : public UndoCommandFrame
{
public:
    commEditCurveTmpl(const QString &text, const vxGraphics &curve, const vxGraphics &piece,
                      double from, double to, const vxGraphics &templ);
    ~commEditCurveTmpl() override;
    int id() const override { return 26; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics curve;
    vxGraphics piece;
    double from;
    double to;
    vxGraphics templ;
    CurveState before;
};

class commAddCurveToFreeTmpl : public UndoCommandFrame
{
public:
    commAddCurveToFreeTmpl(const QString &text, const QList<TGraphicsBase> &curves,
                           const vxGraphics &templ, vGLWidget *canvas, bool showControls);
    commAddCurveToFreeTmpl(const QString &text, const vxGraphics &curve, const vxGraphics &templ,
                           vGLWidget *canvas, bool showControls);
    ~commAddCurveToFreeTmpl() override;
    int id() const override { return 23; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    void showControlFor(const vxGraphics &curve);
    void restoreControlCurves();

    vxGraphics templ;
    QList<TGraphicsBase> curves;
    QList<TGraphicsBase> controlCurves;
    int index = -1;
    bool showControls;
    QList<CurveState> controlSnapshots;
};

class commRemoveCurveFromFreeTmpl : public UndoCommandFrame
{
public:
    commRemoveCurveFromFreeTmpl(const QString &text, const vxGraphics &curve,
                                const vxGraphics &templ, vGLWidget *canvas);
    ~commRemoveCurveFromFreeTmpl() override;
    int id() const override { return 24; }

protected:
    void redoChange() override;
    void undoChange() override;

private:
    vxGraphics templ;
    vxGraphics curve;
    int index = -1;
};
