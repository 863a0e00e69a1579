/*
 * Builds, edits, measures and resamples curves that are stored as a flat list of nodes, where the
 * kinds of neighbouring nodes decide how they are joined. nextSegment() reads the nodes at an
 * index as one cubic and moves the index on; the path, the lengths, the bounds of curves with
 * handles or splines and the segment edits all rest on that walk. refreshCaches() derives the
 * bounds and the segment count from the nodes and empties the cached path, length and area.
 * Several editing methods change the nodes without refreshing, so refresh() has to run before the
 * cached values describe the new nodes. During an update the width function goes first, then the
 * curve refreshes itself.
 */
#include "curves/CurveData.h"

#include <QVarLengthArray>

#include "curves/CurveSegments.h"
#include "curves/PiecewiseLinearFunction.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"

#include <QLineF>
#include <QPolygonF>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

double nodeDistance(const QPointF &p, const QPointF &q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// A zero vector gives (0, 0) instead of a division by zero, so a handle placed at anchor + unit(v)
// · length falls onto the anchor rather than becoming NaN.
QPointF unit(const QPointF &v)
{
    const double m = std::hypot(v.x(), v.y());
    return m > 0.0 ? v / m : QPointF(0.0, 0.0);
}

// The id is copied only when the source has one; toUInt() on an invalid variant would otherwise
// give the copy an id of 0.
void copySourceId(const GraphicsData &from, GraphicsData &to)
{
    const QVariant id = from.dynamicProperty("source_object_id");
    if (id.isValid())
        to.setDynamicProperty("source_object_id", id.toUInt());
}

} // namespace

CurveData::CurveData()
{
    markChanged();
}

CurveData::~CurveData()
{
    releaseVertexBuffer();
}

vxGraphics CurveData::create(int reserve)
{
    auto *curve = new CurveData;
    if (reserve > 0)
        curve->nodes.reserve(reserve);
    return vxGraphics(curve);
}

vxGraphics CurveData::fromNodes(const CurveNodeList &nodes, bool closed, const QColor &pen,
                                const QColor &brush)
{
    auto *curve = new CurveData;
    // Callers build nodes in a reused list whose room is that of the longest curve so far: shared
    // as it is, every curve would keep that room for good (gigabytes over a traced photograph).
    // Squeezing a shared list copies just the nodes, in one block.
    curve->nodes = nodes;
    curve->nodes.squeeze();
    curve->closed = closed;
    curve->pen = pen;
    curve->brush = brush;
    return vxGraphics(curve);
}

// Every point becomes an anchor, so nextSegment() joins them with straight lines.
vxGraphics CurveData::fromPoints(const QVector<QPointF> &points, bool closed, const QColor &pen,
                                 const QColor &brush)
{
    auto *curve = new CurveData;
    curve->nodes.reserve(points.size());
    for (const QPointF &p : points)
        curve->nodes.append(CurveNode(p, NodeKind::Anchor));
    curve->closed = closed;
    curve->pen = pen;
    curve->brush = brush;
    return vxGraphics(curve);
}

vxGraphics CurveData::fromLine(const QLineF &line, const QColor &pen, const QColor &brush)
{
    auto *curve = new CurveData;
    curve->nodes = {CurveNode(line.p1(), NodeKind::Anchor), CurveNode(line.p2(), NodeKind::Anchor)};
    curve->setPenColor(pen);
    curve->setBrushColor(brush);
    return vxGraphics(curve);
}

vxGraphics CurveData::fromTwoPoints(const QPointF &a, const QPointF &b, const QColor &color)
{
    auto *curve = new CurveData;
    curve->nodes = {CurveNode(a, NodeKind::Anchor), CurveNode(b, NodeKind::Anchor)};
    curve->pen = color;
    curve->brush = color;
    // Drawn by the user and listed by name in the layers: it is named as its type.
    curve->caption = defaultCaption(curve->classId());
    return vxGraphics(curve);
}

// The first corner is repeated at the end and the curve stays open: five nodes give the four sides
// without a closing segment.
vxGraphics CurveData::fromRect(const QRectF &rect, const QColor &pen, const QColor &brush)
{
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    return fromPoints(
        {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h), QPointF(x, y)},
        false, pen, brush);
}

// Spline nodes make the curve run smoothly through all the points: nextSegment() takes each
// piece's slopes from the neighbouring points.
vxGraphics CurveData::fromPointList(const QVector<QPointF> &points)
{
    auto *curve = new CurveData;
    curve->nodes.reserve(points.size());
    for (const QPointF &p : points)
        curve->nodes.append(CurveNode(p, NodeKind::Spline));
    return vxGraphics(curve);
}

// Walks the path elements once, collecting nodes in `list`, and hands the list over as a curve at
// each move and at the end. Colours, opacity and the closed flag are the same for every subpath.
// Curves are appended to `out`; what it holds already stays.
void CurveData::fromPainterPath(const QPainterPath &path, QVector<vxGraphics> &out, bool closed,
                                const QColor &pen, const QColor &brush, double opacity)
{
    const int count = path.elementCount();
    // Each subpath's nodes get one block of their own, sized from its elements (a node never
    // takes more than one), that the curve then keeps: paths of many thousand subpaths are made
    // with one allocation per curve, none regrown or copied.
    const auto reservedFrom = [&](int start) {
        int end = start + 1;
        while (end < count && path.elementAt(end).type != QPainterPath::MoveToElement)
            ++end;
        CurveNodeList fresh;
        fresh.reserve(end - start);
        return fresh;
    };
    CurveNodeList list = reservedFrom(0);
    // Does nothing while the list is empty, so the move that opens the path keeps the block
    // reserved before the loop. `next` is the element that starts the following subpath; at the
    // end of the path there is none and nothing is reserved.
    auto flush = [&](int next) {
        if (list.isEmpty())
            return;
        vxGraphics curve = fromNodes(list, closed, pen, brush);
        curve.as<CurveData>()->setOpacity(opacity);
        out.append(curve);
        list = next < count ? reservedFrom(next) : CurveNodeList();
    };
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            flush(i);
            list.append(CurveNode(e.x, e.y, NodeKind::Anchor));
            break;
        case QPainterPath::LineToElement:
            list.append(CurveNode(e.x, e.y, NodeKind::Anchor));
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements: this one with the first control point and two data
            // elements with the second control point and the end. Without both data elements there
            // is no cubic to make.
            if (i + 2 >= count)
                break;
            list.append(CurveNode(e.x, e.y, NodeKind::BezierControl));
            list.append(CurveNode(path.elementAt(i + 1).x, path.elementAt(i + 1).y,
                                  NodeKind::BezierControl));
            list.append(
                CurveNode(path.elementAt(i + 2).x, path.elementAt(i + 2).y, NodeKind::Anchor));
            // Steps over the two data elements just read; the loop's own increment then reaches
            // the element after them.
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    flush(count);
}

// ---- Whole curve ------------------------------------------------------------------------------

void CurveData::setClosed(bool flag)
{
    closed = flag;
    dropRepeatedEnd();
    markChanged();
}

void CurveData::dropRepeatedEnd()
{
    if (!closed || nodes.size() < 2 || nodes.at(0).kind() != NodeKind::Anchor)
        return;
    // Every repeat goes at once, so that a second refresh finds nothing more to drop: a closed
    // curve squeezed onto a point would otherwise lose one node at each refresh, and a state
    // read back by an undo would not be the state that was recorded.
    const QPointF first = nodes.at(0).point();
    while (nodes.size() >= 2) {
        const CurveNode &last = nodes.last();
        // A grid node is a free mesh's crossing with an edge of the other direction, even where
        // a ring squeezed to no width puts it on the first node: dropping it would break the
        // grid.
        if (last.kind() != NodeKind::Anchor || (last.state & NodeFlag::GridNode) ||
            nodeDistance(first, last.point()) >= 1e-4)
            return;
        nodes.removeLast();
    }
}

// Repeated end nodes have to go before the caches are filled, or the segment count and the node
// count would still include them.
void CurveData::refresh()
{
    dropRepeatedEnd();
    refreshCaches();
}

// Builds running sums of the node widths (y) and offsets (x), one entry per run of nodes, so that
// the sum over whole runs is the difference of two entries. Needs a refreshed curve of anchors
// only: the segment count is compared with the node count to catch nodes added or removed since
// the refresh.
void CurveData::keepWidthMeans()
{
    widthMeans.clear();
    const int n = nodes.size();
    if (n < 2 || !anchorsOnly || segmentCount != (closed ? n : n - 1))
        return;
    constexpr int Run = WidthMeans::NodesPerRun;
    // Rounds up, so a remainder forms a short last run. The arrays have one more entry than there
    // are runs, because entry r holds the sum before run r and the last entry holds the total.
    const int runs = (n + Run - 1) / Run;
    std::vector<double> &widths = widthMeans.widths;
    std::vector<double> &offsets = widthMeans.offsets;
    widths.resize(size_t(runs) + 1);
    offsets.clear();
    double widthSum = 0.0, offsetSum = 0.0;
    // The refresh found the nodes' bounds: the widths span top to bottom.
    const double widest = std::max(std::abs(bounds.top()), std::abs(bounds.bottom()));
    const CurveNode *node = nodes.constData();
    for (int r = 0; r < runs; ++r) {
        widths[size_t(r)] = widthSum;
        if (!offsets.empty())
            offsets[size_t(r)] = offsetSum;
        const int first = r * Run;
        const int end = std::min(n, first + Run);
        double width = 0.0, offset = 0.0;
        for (int k = first; k < end; ++k) {
            width += node[k].y;
            offset += node[k].x;
        }
        // A short last run is carried on by its mean to a whole one.
        const double whole = double(Run) / (end - first);
        widthSum += width * whole;
        offsetSum += offset * whole;
        // Every run before held offsets adding up to 0.
        if (offset != 0.0 && offsets.empty())
            offsets.assign(size_t(runs) + 1, 0.0);
    }
    widths[size_t(runs)] = widthSum;
    if (!offsets.empty())
        offsets[size_t(runs)] = offsetSum;
    // A node that is no number, or widths that only damaged settings give, leave sums that
    // mean nothing: the nodes are read instead.
    if (!std::isfinite(widthSum) || !std::isfinite(offsetSum) || !(widest < 1e30))
        return;
    widthMeans.widest = widest;
    widthMeans.nodeCount = n;
}

// Recomputes what is derived from the nodes, in one of two ways: a curve of anchors only takes its
// bounds straight from the node positions, any other is walked segment by segment. Unlike
// refresh() it never removes a node, which splitSegment() relies on.
void CurveData::refreshCaches()
{
    // These are reset before the early return, so a curve with no or one node ends with a count of
    // 0, which boundingRect() tells apart from the negative count of a curve never refreshed.
    segmentCount = 0;
    anchorsOnly = false;
    widthMeans.clear();
    cachedLength = -1.0;
    cachedArea = 0.0;
    if (nodes.size() <= 1)
        return;
    // Runs once per stroke and width function of every render: min and max, no rectangle union.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // Straight segments between anchors (width functions, polylines): the nodes are the bounds,
    // found in the same walk that checks the kinds.
    const CurveNode *node = nodes.constData();
    const int n = nodes.size();
    left = right = node[0].x;
    top = bottom = node[0].y;
    bool allAnchors = true;
    for (int i = 0; i < n; ++i) {
        if ((node[i].state & 7) != NodeKind::Anchor) {
            allAnchors = false;
            break;
        }
        left = std::min(left, node[i].x);
        right = std::max(right, node[i].x);
        top = std::min(top, node[i].y);
        bottom = std::max(bottom, node[i].y);
    }
    if (allAnchors) {
        anchorsOnly = true;
        bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        // A closed curve has one segment more than an open one, from the last node back to the
        // first: 4 nodes give 4 segments closed and 3 open.
        segmentCount = closed ? n : n - 1;
        cachedPath = QPainterPath();
        return;
    }
    int count = 0;
    int index = 0;
    CubicSegment segment;
    while (nextSegment(index, segment)) {
        // A segment lies within its control polygon. On an axis where the polygon is inside the
        // bounds so far (by more than any rounding of the two) the segment cannot widen them; on
        // an axis where the control values run one way, its extremes are its ends. Only the
        // others need the exact bounds, which solve for the turning points: long curves that
        // wind (spirals, circles) or run on (waves mapped onto a form) skip most of them.
        if (count > 0) {
            const QPointF c1 = segment.control1();
            const QPointF c2 = segment.control2();
            const QPointF e = segment.endPoint();
            const double margin =
                1e-9 * (1.0 + std::max(std::max(std::abs(left), std::abs(right)),
                                       std::max(std::abs(top), std::abs(bottom))));
            // Tells whether one axis can do without exact bounds. With bounds 0 to 10 so far,
            // control values 2, 5, 4, 3 lie inside; 8, 9, 11, 12 rise steadily, so the end point
            // is the extreme; 8, 13, 13, 8 are neither, and the turning point has to be solved
            // for.
            auto settled = [margin](double p0, double p1, double p2, double p3, double low,
                                    double high) {
                const double lo = std::min(std::min(p0, p1), std::min(p2, p3));
                const double hi = std::max(std::max(p0, p1), std::max(p2, p3));
                if (lo > low + margin && hi < high - margin)
                    return true;
                return (p0 <= p1 && p1 <= p2 && p2 <= p3) || (p0 >= p1 && p1 >= p2 && p2 >= p3);
            };
            if (settled(segment.d.x(), c1.x(), c2.x(), e.x(), left, right) &&
                settled(segment.d.y(), c1.y(), c2.y(), e.y(), top, bottom)) {
                // The end points still have to be taken in, because an axis settled by its steady
                // run may reach beyond the bounds so far, as 12 does past 10.
                left = std::min(left, std::min(segment.d.x(), e.x()));
                right = std::max(right, std::max(segment.d.x(), e.x()));
                top = std::min(top, std::min(segment.d.y(), e.y()));
                bottom = std::max(bottom, std::max(segment.d.y(), e.y()));
                ++count;
                continue;
            }
        }
        const QRectF r = segment.bounds();
        // The first segment replaces the values instead of widening them: left, top, right and
        // bottom still hold what the walk over the anchors gathered before it met another kind of
        // node.
        if (count == 0) {
            left = r.left();
            top = r.top();
            right = r.right();
            bottom = r.bottom();
        } else {
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
        ++count;
    }
    bounds = count ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
    segmentCount = count;
    cachedPath = QPainterPath();
}

QRectF CurveData::boundingRect() const
{
    // Reading the bounds of a curve never refreshed fills the cache, as the path does, and so
    // does reading a curve refreshed while it had no segment that has nodes to cut now. A curve
    // whose segments were counted keeps its bounds even when they are a point (a curve scaled
    // to nothing): the passes read a shared curve side by side, and refilling on every read
    // would make each of their reads a write.
    if (bounds.width() == 0.0 && bounds.height() == 0.0 &&
        (segmentCount < 0 || (segmentCount == 0 && nodes.size() > 1)))
        const_cast<CurveData *>(this)->refresh();
    return bounds;
}

// Every segment goes in as a cubic, straight ones included, with control points at the thirds of
// the line. The built path is kept and returned by later calls until the cache is emptied.
QPainterPath CurveData::path() const
{
    if (cachedPath.isEmpty() && !nodes.isEmpty()) {
        QPainterPath built;
        built.moveTo(nodes.at(0).point());
        int index = 0;
        CubicSegment s;
        while (nextSegment(index, s))
            built.cubicTo(s.control1(), s.control2(), s.endPoint());
        if (closed)
            built.closeSubpath();
        cachedPath = built;
    }
    return cachedPath;
}

// Maps an index to a node or to -1. On a closed curve it wraps both ways: with 4 nodes, 5 gives 1
// and -1 gives 3, where the correction is needed because % keeps the sign in C++. On an open curve
// anything outside the list gives -1.
int CurveData::wrappedIndex(int index) const
{
    const int n = nodes.size();
    if (n == 0)
        return -1;
    if (closed) {
        index %= n;
        return index < 0 ? index + n : index;
    }
    return index >= 0 && index < n ? index : -1;
}

bool CurveData::nodeAt(int index, CurveNode &out) const
{
    const int i = wrappedIndex(index);
    if (i < 0)
        return false;
    out = nodes.at(i);
    return true;
}

void CurveData::setTransform(const QTransform &transform)
{
    if (transform.type() == QTransform::TxNone)
        return;
    for (CurveNode &node : nodes)
        node.setPoint(transform.map(node.point()));
    refresh();
    markChanged();
}

// Stretches the bounds onto the rectangle, without keeping the proportions. An empty target, or a
// mapping that cannot be found, leaves the curve unchanged.
void CurveData::fitTo(const QRectF &rect)
{
    if (rect.width() <= 0.0 || rect.height() <= 0.0)
        return;
    QPolygonF from(boundingRect());
    QPolygonF to(rect);
    // A polygon made from a rectangle repeats its first corner as a fifth point, while
    // quadToQuad() takes exactly four.
    from.removeLast();
    to.removeLast();
    QTransform transform;
    if (QTransform::quadToQuad(from, to, transform))
        setTransform(transform);
}

// The angle is in radians; at π/2 a node at offset (1, 0) from the centre moves to offset (0, 1).
// dx and dy are taken before either coordinate is written, since both results need both old
// values.
void CurveData::rotate(const QPointF &centre, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (CurveNode &node : nodes) {
        const double dx = node.x - centre.x();
        const double dy = node.y - centre.y();
        node.x = centre.x() + dx * c - dy * s;
        node.y = centre.y() + dx * s + dy * c;
    }
    markChanged();
}

// Copies the nodes, the closed flag, the two colours and the source id; the width function is not
// carried over. Of each node's state only the low 8 bits are kept.
vxGraphics CurveData::clone() const
{
    auto *copy = new CurveData;
    copy->nodes = nodes;
    for (CurveNode &node : copy->nodes)
        node.state &= 0xFF;
    copy->closed = closed;
    copy->pen = pen;
    copy->brush = brush;
    copySourceId(*this, *copy);
    return vxGraphics(copy);
}

// Like clone(), but with the points mapped and without the colours: the caller sets pen and brush
// on the result.
vxGraphics CurveData::transformed(const QTransform &transform) const
{
    auto *copy = new CurveData;
    copy->nodes.reserve(nodes.size());
    for (const CurveNode &node : nodes)
        copy->nodes.append(CurveNode(transform.map(node.point()), node.state & 0xFF));
    copy->closed = closed;
    copySourceId(*this, *copy);
    return vxGraphics(copy);
}

// ---- Update protocol --------------------------------------------------------------------------

bool CurveData::update()
{
    bool result = updateState == UpdateUpdated;
    // The call stands before the `||`, so the width function is updated even when the curve itself
    // has already changed.
    if (widthFunc)
        result = updateObject(widthFunc) || result;
    return result;
}

// The width function finishes this phase before the curve refreshes its own caches.
void CurveData::postUpdate()
{
    if (widthFunc)
        postUpdateObject(widthFunc);
    refresh();
    drawDirty = true;
}

void CurveData::endUpdate()
{
    if (widthFunc && widthFunc->updateState != 1)
        endUpdateObject(widthFunc);
}

// ---- Segments ---------------------------------------------------------------------------------

bool CurveData::nextSegment(int &index, CubicSegment &out) const
{
    const int n = nodes.size();
    const int i = index;
    if (i < 0 || (i >= n - 1 && !closed) || i > n - 1) {
        out.index = -2;
        return false;
    }
    const CurveNode *N = nodes.constData();
    // The modulo lets the closing segment of a closed curve end on the first node. With 6 nodes,
    // anchor, two controls, anchor, two controls, the segment at 3 reads nodes 4, 5 and 0 and
    // leaves the index at 6, where the walk stops.
    auto at = [N, n](int k) -> const CurveNode & { return N[k % n]; };
    const CurveNode &n0 = N[i];
    const CurveNode &n1 = at(i + 1);
    const QPointF p0 = n0.point();
    const QPointF p1 = n1.point();
    const int kind0 = n0.state & 7;
    const int kind1 = n1.state & 7;
    const bool bit0 = (n0.state & 1) != 0;

    if (bit0 && kind1 == NodeKind::BezierControl) {
        const QPointF c1 = p1;
        const QPointF c2 = at(i + 2).point();
        const QPointF p3 = at(i + 3).point();
        // The Bezier form written out in powers of u. CubicSegment::control1() and control2() undo
        // this: d + c/3 gives c1 again.
        out.a = -p0 + 3.0 * c1 - 3.0 * c2 + p3;
        out.b = 3.0 * (p0 - 2.0 * c1 + c2);
        out.c = 3.0 * (c1 - p0);
        out.d = p0;
        out.kind = CubicSegment::Cubic;
        out.index = i;
        index = i + 3;
        return true;
    }
    if (bit0 && kind1 == NodeKind::Interior) {
        out = cubicThroughPoints(p0, p1, at(i + 2).point(), at(i + 3).point());
        out.index = i;
        index = i + 3;
        return true;
    }
    // One spline end is enough to make the piece a Catmull-Rom segment. The nodes before and after
    // it, o and t, set the slopes at its ends: (p1 − o)/2 at the start and (t − p0)/2 at the end.
    if (kind0 == NodeKind::Spline || kind1 == NodeKind::Spline) {
        QPointF o;
        if (kind0 == NodeKind::Spline && i > 0)
            o = N[i - 1].point();
        else if (kind0 == NodeKind::Spline && closed)
            o = N[n - 1].point();
        else
            o = 2.0 * p0 - p1;
        QPointF t;
        if (kind1 == NodeKind::Spline && i < n - 2)
            t = N[i + 2].point();
        else if (kind1 == NodeKind::Spline && closed)
            t = at(i - n + 2).point();
        else
            t = 2.0 * p1 - p0;
        out.a = (3.0 * p0 - o - 3.0 * p1 + t) / 2.0;
        out.b = (4.0 * p1 + 2.0 * o - 5.0 * p0 - t) / 2.0;
        out.c = (p1 - o) / 2.0;
        out.d = p0;
        out.kind = CubicSegment::Spline;
        out.index = i;
        index = i + 1;
        return true;
    }
    if (bit0 && (n1.state & 1) != 0) {
        out.a = QPointF(0.0, 0.0);
        out.b = QPointF(0.0, 0.0);
        out.c = p1 - p0;
        out.d = p0;
        out.kind = CubicSegment::Line;
        out.index = i;
        index = i + 1;
        return true;
    }
    out.index = -2;
    return false;
}

bool CurveData::nextSegment(const vxGraphics &curve, int &index, CubicSegment &out)
{
    if (!curve) {
        out.index = -2;
        return false;
    }
    return curve.as<CurveData>()->nextSegment(index, out);
}

CubicSegmentList CurveData::segments() const
{
    CubicSegmentList list;
    // The count is negative before the first refresh and may be out of date after an edit, so it
    // only serves to size the list.
    list.reserve(std::max(segmentCount, 0) + 1);
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s))
        list.append(s);
    return list;
}

// Gives the position in segments() of the segment starting at this node, or the segment count for
// the last node. For an open curve of anchor, control, control, anchor, anchor, node 3 gives 1,
// node 4 gives 2, and the control at node 1 gives -1 because no segment starts there.
int CurveData::segmentOfNode(int node) const
{
    int index = 0;
    CubicSegment s;
    int found = -1;
    int count = 0;
    while (nextSegment(index, s)) {
        if (s.index == node && found < 0)
            found = count;
        ++count;
    }
    if (count == 0)
        return -1;
    const int n = nodes.size();
    if (node == n - 1 || (closed && node == n))
        return count;
    return found;
}

// Measures every segment on three chords and leaves the cached length alone, so it works on a
// const curve; length() stores its result.
double CurveData::measureLength() const
{
    double total = 0.0;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s))
        total += s.length(3);
    return total;
}

double CurveData::length(int chordsPerSegment)
{
    cachedLength = 0.0;
    int index = 0;
    CubicSegment s;
    while (nextSegment(index, s))
        cachedLength += s.length(chordsPerSegment);
    return cachedLength;
}

double CurveData::signedArea() const
{
    // A value of 0 stands for not computed, so a curve whose sum really is 0 is summed again on
    // each call.
    if (cachedArea != 0.0)
        return cachedArea;
    // The full shoelace sum, closing pair included, not halved; refresh() forgets it.
    const int n = nodes.size();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const CurveNode &p = nodes.at(i);
        const CurveNode &q = nodes.at(i + 1 < n ? i + 1 : 0);
        // The unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, twice its area. The
        // same nodes in reverse order give -2.
        sum += p.x * q.y - q.x * p.y;
    }
    cachedArea = sum;
    return sum;
}

namespace {

// Fills f with (cumulative chord length, sample index) over m equal parameter steps, the end
// point not among them; returns the total length.
double sampleArcLength(CurveSegments &evaluator, PiecewiseLinearFunction &f, int m,
                       const QTransform &transform)
{
    f.clear();
    if (evaluator.count == 0)
        return 0.0;
    double s = 0.0;
    QPointF previous;
    for (int i = 0; i < m; ++i) {
        // The parameters are spread evenly over the whole curve: 2 segments and m = 4 give 0, 0.5,
        // 1 and 1.5. The points are mapped before they are measured, so the lengths are those of
        // the transformed curve.
        const QPointF q = transform.map(evaluator.pointAt(double(i) * evaluator.count / m));
        if (i > 0)
            s += nodeDistance(q, previous);
        previous = q;
        f.append(QPointF(s, i));
    }
    return s;
}

} // namespace

void CurveData::sampleTo(PiecewiseLinearFunction &function, int perNode,
                         const QTransform &transform) const
{
    CurveSegments evaluator(segments());
    sampleArcLength(evaluator, function, perNode * nodes.size(), transform);
}

// Places nodes at equal steps of length: a first pass tabulates the parameter against the length
// covered, a second looks up the parameter for each step. Lengths are measured before the
// transform, which is applied only to the final points. The result consists of anchors and does
// not take over the closed flag.
vxGraphics CurveData::resampledByLength(int perSegment, const QTransform &transform) const
{
    vxGraphics result = create();
    CurveSegments evaluator(segments());
    const int n = evaluator.count;
    if (n == 0 || perSegment < 1)
        return result;
    // The table maps length to parameter and includes the curve's end, so that the nodes come at
    // equal steps of length all the way; a table that stopped one sample short and was stretched
    // onto the whole curve would space them unevenly by up to a sample step.
    const int m = perSegment * std::max(nodes.size(), 2);
    PiecewiseLinearFunction f;
    double s = 0.0;
    QPointF previous = evaluator.pointAt(0.0);
    f.append(QPointF(0.0, 0.0));
    for (int i = 1; i <= m; ++i) {
        const double t = double(i) * n / m;
        const QPointF q = evaluator.pointAt(t);
        s += nodeDistance(q, previous);
        previous = q;
        f.append(QPointF(s, t));
    }
    // 2 segments with 5 steps each give 10 steps and 11 nodes, the start and the end included.
    const int total = n * perSegment;
    CurveData *curve = result.as<CurveData>();
    curve->nodes.reserve(total + 1);
    for (int e = 0; e <= total; ++e) {
        // The last node takes the parameter n directly, so that it lands on the curve's end
        // whatever the rounding in the table; the clamp holds the looked-up values within the
        // curve.
        const double u = e == total ? n : std::clamp(f.value(s * e / total), 0.0, double(n));
        curve->nodes.append(CurveNode(transform.map(evaluator.pointAt(u)), NodeKind::Anchor));
    }
    return result;
}

// Appends the curve parameter of each joint where the direction, in radians, jumps by more than
// the threshold: the joint between segments 0 and 1 is parameter 1. The joint between the last
// segment and the first is not examined, and `out` is not cleared.
void CurveData::cornerBreaks(const CubicSegmentList &segments, std::vector<double> &out,
                             double threshold)
{
    for (int i = 0; i + 1 < segments.size(); ++i) {
        const double end = segments.at(i).angleAt(1.0);
        const double start = segments.at(i + 1).angleAt(0.0);
        if (std::abs(end - start) > threshold)
            out.push_back(i + 1);
    }
}

void CurveData::cornerBreaks(std::vector<double> &out, double threshold) const
{
    cornerBreaks(segments(), out, threshold);
}

IntervalSet &CurveData::intervalSet(const vxGraphics &curve, int index)
{
    // A null curve or a negative index gets this scratch set, one per thread and emptied at each
    // such call, so that the caller always receives a reference. What is written into it is not
    // kept on a curve.
    static thread_local IntervalSet scratch;
    if (!curve || index < 0) {
        scratch.clear();
        return scratch;
    }
    QVector<IntervalSet> &sets = curve.as<CurveData>()->intervalSets;
    // Missing sets are added up to the index. That can move the stored sets, so a reference from
    // an earlier call must not be used after asking for a higher index.
    while (sets.size() <= index)
        sets.append(IntervalSet());
    return sets[index];
}

void CurveData::setIntervalSet(const vxGraphics &curve, int index, const IntervalSet &set)
{
    if (!curve || index < 0)
        return;
    QVector<IntervalSet> &sets = curve.as<CurveData>()->intervalSets;
    // Gaps are filled with empty sets: setting index 2 on a curve without sets adds two empty ones
    // before it.
    while (sets.size() < index)
        sets.append(IntervalSet());
    if (sets.size() > index)
        sets[index] = set;
    else
        sets.append(set);
}

// ---- Segment editing --------------------------------------------------------------------------

void CurveData::appendSegment(const CubicSegment &segment)
{
    if (nodes.isEmpty())
        nodes.append(CurveNode(segment.d, segment.kind == CubicSegment::Spline ? NodeKind::Spline
                                                                               : NodeKind::Anchor));
    switch (segment.kind) {
    case CubicSegment::Line:
        nodes.append(CurveNode(segment.endPoint(), NodeKind::Anchor));
        break;
    case CubicSegment::Spline:
    // A spline piece is written with handles as well: as spline nodes its shape would depend on
    // the neighbours it gets here, while the handles fix it as it was.
    case CubicSegment::Cubic:
    case 4:
        nodes.append(CurveNode(segment.control1(), NodeKind::BezierControl));
        nodes.append(CurveNode(segment.control2(), NodeKind::BezierControl));
        nodes.append(CurveNode(segment.endPoint(), NodeKind::Anchor));
        break;
    default:
        break;
    }
    markChanged();
}

// Puts the nodes of `s` directly behind the start node of the given segment; that segment's old
// nodes then follow the new end anchor and make up the next segment. Line and Cubic pieces are the
// kinds that insert anything, and the caches are left to the caller.
void CurveData::insertSegmentNodes(int segment, const CubicSegment &s)
{
    const CubicSegmentList list = segments();
    if (segment < 0 || segment >= list.size())
        return;
    const int at = list.at(segment).index + 1;
    if (s.kind == CubicSegment::Line) {
        nodes.insert(at, CurveNode(s.endPoint(), NodeKind::Anchor));
    } else if (s.kind == CubicSegment::Cubic) {
        // Each insertion goes to the same place and pushes the earlier ones back, so the nodes are
        // inserted last first to end up as control 1, control 2, anchor.
        nodes.insert(at, CurveNode(s.endPoint(), NodeKind::Anchor));
        nodes.insert(at, CurveNode(s.control2(), NodeKind::BezierControl));
        nodes.insert(at, CurveNode(s.control1(), NodeKind::BezierControl));
    }
}

// Overwrites the node positions of a segment with those of `s`, which must be of the same kind,
// since the number of nodes stays. The end is shared with the next segment, whose start moves
// along; the modulo reaches the first node for a closing segment.
void CurveData::replaceSegment(int segment, const CubicSegment &s)
{
    const CubicSegmentList list = segments();
    if (segment < 0 || segment >= list.size() || s.kind != list.at(segment).kind)
        return;
    const int n = nodes.size();
    const int h = list.at(segment).index;
    if (s.kind == CubicSegment::Line) {
        nodes[h].setPoint(s.d);
        nodes[(h + 1) % n].setPoint(s.endPoint());
    } else if (s.kind == CubicSegment::Cubic) {
        nodes[h].setPoint(s.d);
        nodes[(h + 1) % n].setPoint(s.control1());
        nodes[(h + 2) % n].setPoint(s.control2());
        nodes[(h + 3) % n].setPoint(s.endPoint());
    }
}

void CurveData::splitSegment(int segment, double u)
{
    const CubicSegmentList list = segments();
    if (segment < 0 || segment >= list.size())
        return;
    // This refers to the local list, not to the nodes, so it still describes the whole segment
    // after the first half has been inserted.
    const CubicSegment &s = list.at(segment);
    // The first half is inserted in front of the old nodes, which then form segment + 1 and are
    // moved onto the second half. Anchor A, controls, anchor B becomes A, two controls, the new
    // anchor, two controls, B. The order matters: segment + 1 is the other half only after the
    // insertion.
    insertSegmentNodes(segment, s.subSegment(0.0, u));
    replaceSegment(segment + 1, s.subSegment(u, 1.0));
    // The anchor made on a closing segment of no length lies on the first node: it stays, for
    // the caller to mark (a ring's new grid node).
    refreshCaches();
    markChanged();
}

// Turns a line into a Bezier piece of the same shape, ready for its handles to be pulled. Controls
// at the thirds reproduce the line exactly: from (0, 0) to (3, 0) they lie at (1, 0) and (2, 0).
// The one at 2/3 goes in first because the second insertion pushes it back.
void CurveData::makeSegmentCurved(int segment)
{
    const CubicSegmentList list = segments();
    if (segment < 0 || segment >= list.size() || list.at(segment).kind != CubicSegment::Line)
        return;
    const CubicSegment &s = list.at(segment);
    const int at = s.index + 1;
    nodes.insert(at, CurveNode(s.pointAt(2.0 / 3.0), NodeKind::BezierControl));
    nodes.insert(at, CurveNode(s.pointAt(1.0 / 3.0), NodeKind::BezierControl));
}

// ---- Node editing -----------------------------------------------------------------------------

void CurveData::moveNode(int index, const QPointF &point)
{
    const int i = wrappedIndex(index);
    if (i < 0)
        return;
    const QPointF offset = point - nodes.at(i).point();
    nodes[i].setPoint(point);
    for (const int neighbour : {index + 1, index - 1}) {
        const int k = wrappedIndex(neighbour);
        if (k >= 0 && k != i && nodes.at(k).kind() == NodeKind::BezierControl)
            nodes[k].setPoint(nodes.at(k).point() + offset);
    }
}

// Sets or clears the smooth mark on an anchor and, when setting it, turns the handles into line
// with each other. Between two plain anchors there is no handle to turn and the mark is not set.
void CurveData::smoothNode(int index, bool smooth)
{
    const int i = wrappedIndex(index);
    if (i < 0)
        return;
    nodes[i].state &= ~NodeFlag::Unnamed;
    if (nodes.at(i).kind() != NodeKind::Anchor)
        return;
    if (!smooth) {
        nodes[i].state &= ~(NodeFlag::Smooth | NodeFlag::Unnamed);
        markChanged();
        return;
    }
    const int ni = wrappedIndex(index + 1);
    const int pi = wrappedIndex(index - 1);
    if (ni < 0 || pi < 0)
        return;
    const int nextKind = nodes.at(ni).kind();
    const int prevKind = nodes.at(pi).kind();
    if (nextKind == NodeKind::BezierControl && prevKind == NodeKind::BezierControl) {
        const QPointF q = nodes.at(i).point();
        const QPointF next = nodes.at(ni).point();
        const QPointF prev = nodes.at(pi).point();
        // Both handles go onto the line through the anchor parallel to the one joining them, each
        // keeping its length. With the anchor at (0, 0), next (3, 0) and prev (0, -4), the
        // direction is (0.6, 0.8): next moves to (1.8, 2.4), prev to (-2.4, -3.2).
        const QPointF v = unit(next - prev);
        nodes[ni].setPoint(q + v * nodeDistance(next, q));
        nodes[pi].setPoint(q - v * nodeDistance(prev, q));
        nodes[i].state |= NodeFlag::Smooth;
        markChanged();
    } else if (nextKind == NodeKind::BezierControl && prevKind == NodeKind::Anchor) {
        // The mark has to be set before the call, because mirrorHandle() leaves an anchor without
        // it alone.
        nodes[i].state |= NodeFlag::Smooth;
        mirrorHandle(index - 1, false);
    } else if (nextKind == NodeKind::Anchor && prevKind == NodeKind::BezierControl) {
        nodes[i].state |= NodeFlag::Smooth;
        mirrorHandle(index + 1, false);
    }
}

// Turns the handle on the far side of a smooth anchor so that it points away from node `index`.
// The anchor and handle are looked for after the node first, then before it; if neither side has
// an anchor followed by a control, nothing happens.
void CurveData::mirrorHandle(int index, bool mirrorLength)
{
    const int qi = wrappedIndex(index);
    if (qi < 0)
        return;
    int ai = wrappedIndex(index + 1);
    int hi = wrappedIndex(index + 2);
    if (ai < 0 || hi < 0 || nodes.at(ai).kind() != NodeKind::Anchor ||
        nodes.at(hi).kind() != NodeKind::BezierControl) {
        ai = wrappedIndex(index - 1);
        hi = wrappedIndex(index - 2);
        if (ai < 0 || hi < 0 || nodes.at(ai).kind() != NodeKind::Anchor ||
            nodes.at(hi).kind() != NodeKind::BezierControl)
            return;
    }
    if (!(nodes.at(ai).state & NodeFlag::Smooth))
        return;
    const QPointF q = nodes.at(qi).point();
    const QPointF a = nodes.at(ai).point();
    const QPointF h = nodes.at(hi).point();
    // The handle keeps its own length or takes that of the opposite side. With the anchor at (0,
    // 0), the node at (3, 0) and the handle at (0, 5), it goes to (-5, 0), or to (-3, 0) when the
    // length is mirrored.
    const double length = mirrorLength ? nodeDistance(a, q) : nodeDistance(a, h);
    nodes[hi].setPoint(a + unit(a - q) * length);
    markChanged();
}

void CurveData::alignHandles(CurveNode &prev, CurveNode &anchor, CurveNode &next)
{
    if (next.kind() != NodeKind::BezierControl)
        return;
    const QPointF v = next.point() - prev.point();
    const double m = std::hypot(v.x(), v.y());
    // Where the two outer points nearly coincide there is no direction to align to, and dividing
    // by m would throw them far off.
    if (m < 1e-4)
        return;
    const QPointF a = anchor.point();
    const double nextLength = nodeDistance(a, next.point());
    const double prevLength = nodeDistance(a, prev.point());
    next.setPoint(a + v * nextLength / m);
    prev.setPoint(a - v * prevLength / m);
    anchor.state |= NodeFlag::Smooth;
}

// Aligns the handles at those anchors where the curve turns by no more than maxTurn degrees,
// leaving real corners sharp. An open curve's end nodes are skipped, having a neighbour on one
// side only.
void CurveData::smoothJoins(double maxTurn)
{
    const int n = nodes.size();
    if (n < 5)
        return;
    for (int i = closed ? 0 : 1; i <= n - 2; ++i) {
        const int pi = wrappedIndex(i - 1);
        if (pi < 0 || nodes.at(i).kind() != NodeKind::Anchor)
            continue;
        CurveNode &p = nodes[pi];
        CurveNode &q = nodes[i];
        CurveNode &r = nodes[i + 1];
        const double turn = QLineF(p.point(), q.point()).angleTo(QLineF(q.point(), r.point()));
        // angleTo() gives 0 to 360 degrees, so a slight turn the other way comes out just below
        // 360: with maxTurn 20, both 15 and 350 pass and 90 does not.
        if (turn <= maxTurn || turn >= 360.0 - maxTurn)
            alignHandles(p, q, r);
    }
}

void CurveData::smoothNodes(int window, int flags)
{
    smoothNodeRange(0, nodes.size() - 1, window, flags);
}

// A moving average written back into the nodes: `lead` brings values into the window, `trail`
// takes them out, and the mean goes to the node midway between. The rings hold the values as they
// were read, because a node may already have been overwritten with a mean by the time its value
// leaves the sum.
void CurveData::smoothNodeRange(int start, int end, int window, int flags)
{
    const int n = nodes.size();
    if (start < 0 || end >= n || start > end)
        return;
    const int len = end - start;
    const int w = std::min(len, window);
    if (w < 2)
        return;
    const QPointF ps = nodes.at(start).point();
    const QPointF pe = nodes.at(end).point();
    int firstLead = start;
    int leadLimit = end;
    // A range shorter than the window is walked from its length before the start to its length
    // past the end, with the end points standing in for the missing nodes. For nodes 0 to 2 and a
    // window of 5, `lead` runs from -2 to 4.
    if (len < window) {
        firstLead = start - len;
        leadLimit = end + len;
    }
    // The window holds at most w + 1 values: rings over buffers made once per call. The walk is
    // compiled per axis choice, since the strokes engine smooths one axis of every width function.
    const int capacity = w + 1;
    CurveNode *node = nodes.data();
    const auto walk = [&](auto xTag, auto yTag) {
        constexpr bool smoothX = decltype(xTag)::value;
        constexpr bool smoothY = decltype(yTag)::value;
        QVarLengthArray<double, 64> ringX(smoothX ? capacity : 0);
        QVarLengthArray<double, 64> ringY(smoothY ? capacity : 0);
        int head = 0;
        int tail = 0;
        int size = 0;
        double sx = 0.0;
        double sy = 0.0;
        int trail = firstLead;
        int lead = firstLead;
        int sizeOfInverse = 0;
        double inverse = 0.0;
        while (trail < end) {
            const QPointF v = lead < start ? ps : lead >= end ? pe : node[lead].point();
            if (smoothX) {
                ringX[tail] = v.x();
                sx += v.x();
            }
            if (smoothY) {
                ringY[tail] = v.y();
                sy += v.y();
            }
            if (++tail == capacity)
                tail = 0;
            ++size;
            ++lead;
            if (lead - trail > w || lead == leadLimit) {
                if (smoothX)
                    sx -= ringX[head];
                if (smoothY)
                    sy -= ringY[head];
                if (++head == capacity)
                    head = 0;
                --size;
                ++trail;
            }
            if (size == 0)
                break;
            // Halves round away from zero; lead + trail may be negative before the start.
            const int twice = lead + trail;
            const int mid = twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
            if (mid >= start && mid <= end) {
                // The size stays the same over most of a long walk, so the division is made only
                // when it changes.
                if (size != sizeOfInverse) {
                    sizeOfInverse = size;
                    inverse = 1.0 / size;
                }
                if (smoothX)
                    node[mid].x = sx * inverse;
                if (smoothY)
                    node[mid].y = sy * inverse;
            }
        }
    };
    // Bit 1 smooths x and bit 2 smooths y. With neither set no node is averaged, though the check
    // of the first two nodes below still runs.
    switch (flags & 3) {
    case 1:
        walk(std::true_type(), std::false_type());
        break;
    case 2:
        walk(std::false_type(), std::true_type());
        break;
    case 3:
        walk(std::true_type(), std::true_type());
        break;
    default:
        break;
    }
    // When both axes are smoothed from node 0 with a window no longer than the range, the first
    // steps average nothing but node 0 into node 1. The two then coincide, and one of them goes.
    if (nodes.size() > 1 && std::abs(nodes.at(0).x - nodes.at(1).x) < 1e-12 &&
        std::abs(nodes.at(0).y - nodes.at(1).y) < 1e-12)
        nodes.removeFirst();
}

// Removes the node next to either end when it lies on the end node, or when the gap behind it is
// more than five times the gap to the end. At 0, 1, 10 the gaps are 1 and 9 and the middle node
// goes; at 0, 2, 10 they are 2 and 8, a ratio of 4, and it stays.
void CurveData::trimEndNodes()
{
    if (nodes.size() < 3)
        return;
    {
        const QPointF q0 = nodes.at(0).point();
        const QPointF q1 = nodes.at(1).point();
        const QPointF q2 = nodes.at(2).point();
        if (nodes.at(1).state & 3) {
            const double m = nodeDistance(q1, q0);
            if (m == 0.0 || nodeDistance(q1, q2) / m > 5.0)
                nodes.removeAt(1);
        }
    }
    // The count is read again, since the front may just have lost a node; with two left there is
    // nothing between the ends.
    const int n = nodes.size();
    if (n < 3)
        return;
    const QPointF e0 = nodes.at(n - 1).point();
    const QPointF e1 = nodes.at(n - 2).point();
    const QPointF e2 = nodes.at(n - 3).point();
    if (nodes.at(n - 2).state & 3) {
        const double m = nodeDistance(e1, e0);
        if (m == 0.0 || nodeDistance(e1, e2) / m > 5.0)
            nodes.removeAt(n - 2);
    }
}

void CurveData::scatter(double amount)
{
    if (amount == 0.0)
        return;
    QRandomGenerator *random = QRandomGenerator::global();
    for (CurveNode &node : nodes) {
        // The mask keeps the number non-negative as an int, so the remainder is 0 to 1999 and each
        // coordinate moves by between -0.999 and 1 times the amount. The global generator makes
        // every call come out differently.
        const int r1 = int(random->generate() & 0x7fffffff);
        const int r2 = int(random->generate() & 0x7fffffff);
        node.y += (1000 - r1 % 2000) * amount / 1000.0;
        node.x += (1000 - r2 % 2000) * amount / 1000.0;
    }
    markChanged();
}

// Shifts the curve without scaling it. Each axis has its own group of flags, and the first one set
// in a group wins; an axis without a flag stays where it is. Both shifts come from the bounds
// before the move.
void CurveData::alignTo(const QRectF &rect, int flags)
{
    const QRectF b = boundingRect();
    double dx = 0.0;
    double dy = 0.0;
    if (flags & 0x1)
        dx = rect.left() - b.left();
    else if (flags & 0x2)
        dx = rect.right() - b.right();
    else if (flags & 0x4)
        dx = rect.center().x() - b.center().x();
    if (flags & 0x20)
        dy = rect.top() - b.top();
    else if (flags & 0x40)
        dy = rect.bottom() - b.bottom();
    else if (flags & 0x80)
        dy = rect.center().y() - b.center().y();
    for (CurveNode &node : nodes) {
        node.x += dx;
        node.y += dy;
    }
    markChanged();
}

// Works in place. On an open curve the two handles of a Bezier piece swap together with its
// anchors, so the shape stays and only the direction of travel changes.
void CurveData::reverse()
{
    std::reverse(nodes.begin(), nodes.end());
}

vxGraphics CurveData::rotatedToStart(const vxGraphics &curve, int start)
{
    if (!curve)
        return vxGraphics();
    return curve.as<CurveData>()->rotatedToStart(start);
}

// Gives a closed copy that begins at node `start`, taken modulo the node count and without its
// sign. The copy has a black pen and a transparent brush, not the colours of this curve.
vxGraphics CurveData::rotatedToStart(int start) const
{
    const int n = nodes.size();
    CurveNodeList list;
    if (n > 0) {
        const int s = std::abs(start) % n;
        const CurveNode &first = nodes.at(0);
        const CurveNode &last = nodes.at(n - 1);
        // A last node equal to the first in place and state would end up in the middle of the new
        // list as a double, so it is left out: P0 P1 P2 P0 started at 1 becomes P1 P2 P0.
        const bool repeated = std::abs(first.x - last.x) < 1e-12 &&
                              std::abs(first.y - last.y) < 1e-12 && first.state == last.state;
        const int stop = repeated ? n - 1 : n;
        list.reserve(n + 1);
        for (int i = s; i < stop; ++i)
            list.append(nodes.at(i));
        for (int i = 0; i < s; ++i)
            list.append(nodes.at(i));
    }
    vxGraphics result = fromNodes(list, false, Qt::black, QColor(0, 0, 0, 0));
    CurveData *curve = result.as<CurveData>();
    // The start is repeated as an anchor to finish the round. setClosed() drops it again when the
    // first node is an anchor; behind a first node of another kind it stays.
    if (!curve->nodes.isEmpty())
        curve->nodes.append(CurveNode(curve->nodes.at(0).point(), NodeKind::Anchor));
    curve->setClosed(true);
    return result;
}

// ---- Queries ----------------------------------------------------------------------------------

bool CurveData::containsCurve(const vxGraphics &other) const
{
    if (!other)
        return true;
    const QPainterPath outline = path();
    for (const CurveNode &node : qAsConst(other.as<CurveData>()->nodes)) {
        if (!outline.contains(node.point()))
            return false;
    }
    return true;
}

// Counts left against right turns at every node, whatever their size, and returns the sign of the
// majority. The square (0,0), (1,0), (1,1), (0,1) has four positive turns and gives -1; reversed
// it gives 1, and a balance, as in an even figure of eight, gives 0.
int CurveData::orientation() const
{
    const int n = nodes.size();
    if (n <= 2)
        return 0;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const CurveNode &s = nodes.at(i);
        const CurveNode &r = nodes.at((i + 1) % n);
        const CurveNode &t = nodes.at((i + 2) % n);
        const double cross = (r.x - s.x) * (t.y - r.y) - (r.y - s.y) * (t.x - r.x);
        sum += (cross > 0.0) - (cross < 0.0);
    }
    return sum > 0 ? -1 : sum < 0 ? 1 : 0;
}

bool CurveData::sameNodeKinds(const CurveNodeList &other) const
{
    if (other.size() != nodes.size())
        return false;
    for (int i = 0; i < nodes.size(); ++i) {
        if (other.at(i).kind() != nodes.at(i).kind())
            return false;
    }
    return true;
}

bool CurveData::hasPinnedNodes() const
{
    return std::any_of(nodes.cbegin(), nodes.cend(),
                       [](const CurveNode &node) { return node.state & NodeFlag::Pinned; });
}

// ---- Handle operations ------------------------------------------------------------------------

vxGraphics copyCurve(const vxGraphics &curve)
{
    return curve ? curve.as<CurveData>()->clone() : vxGraphics();
}

// Reverses the given curve itself and returns the same handle, not a copy; use copyCurve() first
// to keep the original.
vxGraphics reverseCurve(const vxGraphics &curve)
{
    if (curve)
        curve.as<CurveData>()->reverse();
    return curve;
}

// A null handle gives an empty curve rather than a null one, so the result can be used as a curve
// without a test.
vxGraphics resampleCurve(const vxGraphics &curve, int n, const QTransform &transform)
{
    if (!curve)
        return CurveData::create();
    return curve.as<CurveData>()->resampledByLength(n, transform);
}

// Goes by the node count alone and does not check that the nodes form a segment.
bool curveHasSegments(const vxGraphics &curve)
{
    return curve && curve.as<CurveData>()->nodes.size() > 1;
}

// Position of the foot of p on the line through a and b: 0 at a, 1 at b, and not clamped. For a =
// (0, 0), b = (4, 0), p = (6, 3) it is 24 / 16 = 1.5. Where a and b practically coincide the
// result is 0.
double projectionParameter(const QPointF &a, const QPointF &b, const QPointF &p)
{
    const double e = (b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y());
    if (std::abs(e) <= 1e-12)
        return 0.0;
    return ((p.x() - a.x()) * (b.x() - a.x()) + (p.y() - a.y()) * (b.y() - a.y())) / e;
}

// Builds a new group with the same nesting, holding transformed copies of the curves; nested
// groups are handled by recursion. Children that are neither a curve nor a group are left out, and
// so are null ones. The copies come from CurveData::transformed() and so carry no colours from
// their originals.
vxGraphics GraphicsGroupData::transformedCurves(const QTransform &transform) const
{
    vxGraphics group = GraphicsGroupData::create();
    auto *result = group.as<GraphicsGroupData>();
    for (const vxGraphics &child : children) {
        if (!child)
            continue;
        if (child->classId() == 0x01002400u)
            result->append(child.as<CurveData>()->transformed(transform));
        else if (const auto *group = dynamic_cast<const GraphicsGroupData *>(child.data()))
            result->append(group->transformedCurves(transform));
    }
    return group;
}
