#pragma once

#include "curves/CubicSegment.h"
#include "curves/CurveNode.h"
#include "curves/GraphFuncData.h"
#include "curves/IntervalSet.h"
#include "curves/WidthMeans.h"

#include <QPainterPath>
#include <QVector>

#include <functional>
#include <vector>

class PiecewiseLinearFunction;
class QLineF;

// The document object of every curve: an ordered list of nodes cut into cubic segments by the
// kinds of the nodes. Node edits leave the caches (segment count, bounds, path, length) stale
// until refresh() runs: the editing caller runs it, or the next update pass does.
//
// Curves are shared by the GUI and render threads without locks; reading the caches writes them,
// so a curve being evaluated on one thread must not be edited on another. Evaluation state lives
// in a CurveSegments evaluator, one per user.
class CurveData : public GraphFuncData
{
public:
    CurveData();
    ~CurveData() override;

    static vxGraphics create(int reserve = 0);
    static vxGraphics fromNodes(const CurveNodeList &nodes, bool closed, const QColor &pen,
                                const QColor &brush);
    static vxGraphics fromPoints(const QVector<QPointF> &points, bool closed, const QColor &pen,
                                 const QColor &brush);
    static vxGraphics fromLine(const QLineF &line, const QColor &pen, const QColor &brush);
    static vxGraphics fromTwoPoints(const QPointF &a, const QPointF &b, const QColor &color);
    static vxGraphics fromRect(const QRectF &rect, const QColor &pen, const QColor &brush);
    static vxGraphics fromPointList(const QVector<QPointF> &points);
    // Splits a painter path into curves, one per subpath, appended to `out`.
    static void fromPainterPath(const QPainterPath &path, QVector<vxGraphics> &out, bool closed,
                                const QColor &pen, const QColor &brush, double opacity);

    quint32 classId() const override { return 0x01002400u; }
    GraphicsData *newInstance() const override { return new CurveData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool update() override;
    void postUpdate() override;
    void endUpdate() override;
    bool readStream(ObjStreamReader &reader) override;
    QRectF boundingRect() const override;
    void fitTo(const QRectF &rect) override;
    void rotate(const QPointF &centre, double angle) override;
    void setTransform(const QTransform &transform) override;
    void writeEps(QTextStream &stream, ExportContext &context) override;
    void paint(QPainter &painter, const PaintContext &context) override;
    void paintThumbnail(QPainter &painter, const QRectF &rect) override;
    void draw(DrawContext &context) override;

    // Painting. A curve with a width function in effect is filled as its variable-width outline
    // (sides fitted when `fit`), outlined by a cosmetic one-pixel pen so that it is as wide as the
    // width function says plus at most a device pixel, whatever the scale. Curves with a node that
    // is not a finite number are not painted.
    void paintVariableWidth(QPainter &painter, bool fit) const;

    // GL drawing of a curve whose points are grid coordinates of a four-sided form: the curve is
    // walked with 15 to 50 steps per segment (by its length on the form times the view scale),
    // mapped through the form into a vertex buffer kept in the curve, and drawn as one line strip
    // in the pen colour. The buffer is filled again only after the curve changed (drawDirty, set
    // by every post-update), under the same name. `Form` is anything with
    // `QPointF map(const QPointF &)` and `double curveLength(const vxGraphics &)`: the free
    // meshes pass their FormCalculator. Needs a current context with GLEW initialised.
    //
    // A buffer belongs to the GL share group it was made in. A curve dropped (on any thread) or
    // drawn in another share group hands its buffer back to that group, which deletes it at the
    // next drawGLBuffer made in it; a destroyed group's buffers are gone with it.
    template <class Form>
    static void drawGLBuffer(const vxGraphics &curve, double viewScale, Form &form)
    {
        if (!curve || curve->classId() != 0x01002400u)
            return;
        curve.as<CurveData>()->drawVertexBuffer(
            viewScale, [&form, &curve]() { return form.curveLength(curve); },
            [&form](const QPointF &p) { return form.map(p); });
    }
    void drawVertexBuffer(double viewScale, const std::function<double()> &mappedLength,
                          const std::function<QPointF(const QPointF &)> &map);
    // Steps per segment of the GL walk: mappedLength × viewScale / segments, truncated, within
    // 15 … 50; 15 for a length that is not a number or a curve without segments.
    static int glStepsPerSegment(double mappedLength, double viewScale, int segments);

    // Whole curve.
    void setClosed(bool flag);
    void dropRepeatedEnd();
    void refresh();
    // The caches of refresh, keeping every node.
    void refreshCaches();
    // For a width function just written and refreshed, polyline nodes alone: the running sums
    // of its nodes that thumbnails read instead of the nodes (see WidthMeans). Other curves get
    // none.
    void keepWidthMeans();
    QPainterPath path() const;
    QPainterPath outlinePath() const override { return path(); }
    bool nodeAt(int index, CurveNode &out) const;
    vxGraphics clone() const;
    vxGraphics transformed(const QTransform &transform) const;
    int nodeCount() const { return nodes.size(); }

    // Segments.
    bool nextSegment(int &index, CubicSegment &out) const;
    static bool nextSegment(const vxGraphics &curve, int &index, CubicSegment &out);
    CubicSegmentList segments() const;
    int segmentOfNode(int node) const;
    double measureLength() const;
    double length(int chordsPerSegment);
    double signedArea() const;
    void sampleTo(PiecewiseLinearFunction &function, int perNode,
                  const QTransform &transform) const;
    vxGraphics resampledByLength(int perSegment, const QTransform &transform) const;
    static void cornerBreaks(const CubicSegmentList &segments, std::vector<double> &out,
                             double threshold);
    void cornerBreaks(std::vector<double> &out, double threshold) const;

    // Interval sets by engraving pass; growing the vector as needed.
    static IntervalSet &intervalSet(const vxGraphics &curve, int index);
    static void setIntervalSet(const vxGraphics &curve, int index, const IntervalSet &set);

    // Segment editing.
    void appendSegment(const CubicSegment &segment);
    void insertSegmentNodes(int segment, const CubicSegment &s);
    void replaceSegment(int segment, const CubicSegment &s);
    void splitSegment(int segment, double u);
    void makeSegmentCurved(int segment);

    // Node editing.
    void moveNode(int index, const QPointF &point);
    void smoothNode(int index, bool smooth);
    void mirrorHandle(int index, bool mirrorLength);
    static void alignHandles(CurveNode &prev, CurveNode &anchor, CurveNode &next);
    void smoothJoins(double maxTurn);
    void smoothNodes(int window, int flags);
    void smoothNodeRange(int start, int end, int window, int flags);
    void trimEndNodes();
    void scatter(double amount);
    void alignTo(const QRectF &rect, int flags);
    void reverse();
    static vxGraphics rotatedToStart(const vxGraphics &curve, int start);
    vxGraphics rotatedToStart(int start) const;

    // Clipping against a rectangle: 0 nothing inside, 1 the whole curve (the curve itself is
    // appended), 2 pieces appended.
    int clipToRect(const QRectF &rect, QVector<vxGraphics> &out);
    int clipIntervals(const QRectF &rect, IntervalSet &out);
    void appendSegmentNodes(const CubicSegment &segment, const CurveNodeList &source);

    // Hit tests.
    double distanceTo(const QPointF &point, double tolerance) const override;
    bool hitTestDistance(const QPointF &point, double tolerance) const override;
    bool hitTest(const QPointF &point, HitRecord &record) override;

    // Queries.
    bool containsCurve(const vxGraphics &other) const;
    int orientation() const;
    bool sameNodeKinds(const CurveNodeList &other) const;
    bool sameNodeKinds(const CurveData &other) const { return sameNodeKinds(other.nodes); }
    bool hasPinnedNodes() const;

    CurveNodeList nodes;
    bool closed = false;
    int segmentCount = -1;
    // Whether the last refresh found anchors alone (straight segments node to node, as the
    // thickness pass writes width functions); false until a refresh says so.
    bool anchorsOnly = false;
    // Kept by the thickness pass for a width function; cleared by every refresh.
    WidthMeans widthMeans;
    double cachedLength = -1.0;
    mutable double cachedArea = 0.0; // 0: not computed
    double allocation_t = 0.5;
    int strokeIndex = -1;
    QRectF bounds;
    mutable QPainterPath cachedPath;

    // GL drawing state, owned by the GUI thread's canvas painting.
    QVector<double> glParameters;
    bool drawDirty = true;
    quint32 vertexBuffer = 0;
    int vertexCount = 0;
    quint64 vertexBufferGroup = 0; // serial of the GL share group that owns vertexBuffer

    QVector<IntervalSet> intervalSets;

private:
    void releaseVertexBuffer();
    int wrappedIndex(int index) const;
    bool readNodesCompressed(const QDomElement &nodesElement, int count);
};

// Operations on curve handles that the meshes, templates and strokes code share.
vxGraphics copyCurve(const vxGraphics &curve);
vxGraphics reverseCurve(const vxGraphics &curve);
vxGraphics resampleCurve(const vxGraphics &curve, int n, const QTransform &transform);
bool curveHasSegments(const vxGraphics &curve);
inline bool isCurve(const vxGraphics &object)
{
    return object && object->classId() == 0x01002400u;
}
// The parameter of the projection of p on the line through a and b; 0 when a and b coincide.
double projectionParameter(const QPointF &a, const QPointF &b, const QPointF &p);
