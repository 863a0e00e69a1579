/*
 * Builds a space-filling stroke by recursively splitting a square into quads, then offers it as a
 * template with a depth parameter and an optional motif laid along it. The quads sit in one flat
 * list and refer to each other by index; the leaves are chained in drawing order, and painting,
 * bounds and curve conversion all walk that chain. On generate, the template builds the quads
 * afresh, turns them into one open spline curve, applies the motif if enabled, fits the result to
 * the template rect and places it in the source curves. Setters, XML and stream reading only store
 * parameters.
 */
#include "templates/PeanoStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveJoining.h"
#include "strokes/InvalidationLevels.h"
#include "templates/FormulaKindSupport.h"

#include <QColor>
#include <QDomElement>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace FormulaKinds;

// PeanoData -------------------------------------------------------------------------------------

PeanoData::PeanoData()
{
    caption = QStringLiteral("Peano");
}

PeanoData::~PeanoData() = default;

// The corner order, clockwise from the top left on screen, is also the order in which a leaf's
// corners are drawn, so it fixes where the curve starts and ends. At least one subdivision is made
// whatever depth is passed.
vxGraphics PeanoData::create(const QRectF &rect, int depth)
{
    auto *data = new PeanoData;
    vxGraphics result(data);
    Quad root;
    root.corners[0] = rect.topLeft();
    root.corners[1] = rect.topRight();
    root.corners[2] = rect.bottomRight();
    root.corners[3] = rect.bottomLeft();
    const int d = std::max(1, std::min(depth, PeanoStrokesTemplateData::MaxDepth - 2));
    // Every level keeps its parents: 4^d leaves and a third as many inner quads.
    data->quadList.reserve(size_t((std::pow(4.0, d + 1) - 1.0) / 3.0) + 1);
    data->quadList.push_back(root);
    data->first = data->subdivide(0, d).first;
    return result;
}

PeanoData *PeanoData::fromHandle(const vxGraphics &object)
{
    // Null for an empty handle as well as for an object of another class, so the result needs a
    // check unless the handle comes straight from create.
    return dynamic_cast<PeanoData *>(object.data());
}

// Splits the quad at index d more times, depth first, and returns the first and last leaf beneath
// it. The caller needs just these two ends to join neighbouring branches; a quad with d = 0 is its
// own first and last leaf.
std::pair<int, int> PeanoData::subdivide(int index, int d)
{
    quadList[size_t(index)].depth = d;
    if (d == 0)
        return {index, index};
    // A copy, not a reference: the push_back calls below may move the list's storage, and p must
    // stay valid through the whole loop.
    const Quad parent = quadList[size_t(index)];
    const QPointF *p = parent.corners;
    const QPointF u = (p[2] - p[0]) / 4.0;
    const QPointF v = (p[3] - p[1]) / 4.0;
    // Each child is half the parent's side and centred on one parent corner. For the unit square u
    // = (0.25, 0.25) and v = (-0.25, 0.25), so child 0 runs (-0.25, -0.25), (-0.25, 0.25), (0.25,
    // 0.25), (0.25, -0.25) and child 1 starts at (0.75, -0.25), one child side further on. The
    // differing corner orders of the first and last child keep that join one side long at every
    // level. The curve therefore grows beyond the root square.
    const QPointF quarters[4][4] = {
        {p[0] - u, p[0] + v, p[0] + u, p[0] - v},
        {p[1] - u, p[1] - v, p[1] + u, p[1] + v},
        {p[2] - u, p[2] - v, p[2] + u, p[2] + v},
        {p[3] + u, p[3] - v, p[3] - u, p[3] + v},
    };
    int firstLeaf = -1;
    int lastLeaf = -1;
    for (int c = 0; c < 4; ++c) {
        Quad child;
        std::copy(quarters[c], quarters[c] + 4, child.corners);
        const int childIndex = int(quadList.size());
        quadList.push_back(child);
        quadList[size_t(index)].children[c] = childIndex;
        const std::pair<int, int> chain = subdivide(childIndex, d - 1);
        // Links the end of the previous child's chain to the start of this one; the first child
        // has no predecessor and supplies the start of the whole chain.
        if (lastLeaf >= 0)
            quadList[size_t(lastLeaf)].next = chain.first;
        else
            firstLeaf = chain.first;
        lastLeaf = chain.second;
    }
    return {firstLeaf, lastLeaf};
}

GraphicsData *PeanoData::newInstance() const
{
    auto *copy = new PeanoData;
    if (first >= 0) {
        Quad leaf = quadList[size_t(first)];
        // The child and next indexes refer to the source's list and would point outside the
        // one-element list of the new object.
        std::fill(leaf.children, leaf.children + 4, -1);
        leaf.next = -1;
        copy->quadList.push_back(leaf);
        copy->first = 0;
    }
    copy->bounds = bounds;
    copy->boundsKnown = boundsKnown;
    return copy;
}

int PeanoData::leafCount() const
{
    int count = 0;
    for (int leaf = first; leaf >= 0; leaf = quadList[size_t(leaf)].next)
        ++count;
    return count;
}

QRectF PeanoData::boundingRect() const
{
    // Computed on the first call and kept; this works because the quads do not change once they
    // are built. With no leaves the stored rect is returned as it is.
    if (!boundsKnown && first >= 0) {
        QPolygonF corners;
        for (int leaf = first; leaf >= 0; leaf = quadList[size_t(leaf)].next)
            corners << quadList[size_t(leaf)].corners[0] << quadList[size_t(leaf)].corners[1]
                    << quadList[size_t(leaf)].corners[2] << quadList[size_t(leaf)].corners[3];
        bounds = corners.boundingRect();
        boundsKnown = true;
    }
    return bounds;
}

void PeanoData::draw(DrawContext &context)
{
    if (!context.painter || first < 0)
        return;
    QPainter &painter = *context.painter;
    painter.save();
    painter.setTransform(transform(), true);
    painter.setPen(QColor(2, 0, 0));
    QPolygonF strip;
    for (int leaf = first; leaf >= 0; leaf = quadList[size_t(leaf)].next) {
        const Quad &q = quadList[size_t(leaf)];
        strip.resize(0);
        strip << q.corners[0] << q.corners[1] << q.corners[2] << q.corners[3];
        // Extending the strip to the next leaf's first corner closes the gap between leaves; the
        // last leaf has no successor and ends at its fourth corner.
        if (q.next >= 0)
            strip << quadList[size_t(q.next)].corners[0];
        painter.drawPolyline(strip);
    }
    painter.restore();
}

// Yields four spline nodes per leaf in chain order, as an open curve with a transparent fill.
vxGraphics PeanoData::toCurve() const
{
    CurveNodeList nodes;
    nodes.reserve(4 * leafCount());
    for (int leaf = first; leaf >= 0; leaf = quadList[size_t(leaf)].next) {
        for (const QPointF &corner : quadList[size_t(leaf)].corners)
            nodes.append(CurveNode(corner, NodeKind::Spline));
    }
    return CurveData::fromNodes(nodes, false, Qt::black, QColor(0, 0, 0, 0));
}

// PeanoStrokesTemplateData ----------------------------------------------------------------------

PeanoStrokesTemplateData::PeanoStrokesTemplateData()
{
    passMask = Invalidation::LinearFamilyPasses;
    vertexStep = SamplingFactor;
    motifCurve = CurveData::create();
}

PeanoStrokesTemplateData::~PeanoStrokesTemplateData() = default;

vxGraphics PeanoStrokesTemplateData::create()
{
    return handle(new PeanoStrokesTemplateData);
}

PeanoStrokesTemplateData *PeanoStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<PeanoStrokesTemplateData>() : nullptr;
}

// Drops the fraction and limits the range while still in double, so that huge or infinite values
// never reach the int conversion; 7.9 gives 7. NaN has to be caught first because it has no int
// value.
int PeanoStrokesTemplateData::clampDepth(double depth)
{
    if (std::isnan(depth))
        return DefaultDepth;
    return int(std::max(double(MinDepth), std::min(double(MaxDepth), std::trunc(depth))));
}

double PeanoStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    if (id == DepthId)
        return peanoDepth;
    return StrokesTemplateData::doubleProperty(id, defaultValue);
}

void PeanoStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    if (id != DepthId) {
        StrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // A depth below 3 would recurse without end, one above 10 ask for millions of nodes.
    if (std::isnan(value))
        return;
    // Compared after clamping, so a value that lands on the current depth, such as 7.4 when it is
    // 7, does not trigger a new generation.
    const int depth = clampDepth(value);
    if (depth == peanoDepth)
        return;
    peanoDepth = depth;
    invalidate(Invalidation::BaseLevel);
}

QList<int> PeanoStrokesTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    // A strokes clone does not offer the depth for editing.
    if (!is_clone_strokes)
        ids << int(DepthId);
    return ids;
}

void PeanoStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                        XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("peano_depth"), peanoDepth);
}

bool PeanoStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    // Files written before the depth was saved read with the depth they were drawn with.
    bool ok = false;
    const int depth = element.attribute(QStringLiteral("peano_depth")).toInt(&ok);
    // A missing attribute or one that is not a whole number, such as "7.5", gives the default; a
    // whole number outside the range is clamped instead.
    peanoDepth = ok ? clampDepth(depth) : DefaultDepth;
    return true;
}

bool PeanoStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    qint32 depth = 0;
    quint8 enabled = 0;
    vxGraphics motif;
    qint32 step = 0;
    double stored = 0.0;
    double height = 0.0;
    double unusedDouble = 0.0;
    // The record is positional, so the order of reads and skips must not change. Everything goes
    // into locals first, and a short record leaves this class's own fields untouched.
    if (!reader.readInt(depth) || !reader.readByte(enabled) || !reader.readObject(motif) ||
        !reader.skipBytes(2) || !reader.readInt(step) || !reader.skipBytes(5 * 4) ||
        !reader.readDouble(stored) || !reader.readDouble(height) ||
        !reader.readDouble(unusedDouble))
        return false;
    peanoDepth = clampDepth(depth);
    motifEnabled = enabled != 0;
    // An object of any other kind is dropped here, which is why generateCurve tests the motif
    // again before using it.
    motifCurve = isCurve(motif) ? motif : vxGraphics();
    motifStep = step;
    storedValue = stored;
    motifHeight = finiteOr(height, 1.0);
    return true;
}

void PeanoStrokesTemplateData::generate(StrokesRenderContext &context)
{
    generateCurve(templateRectOf(context, template_rect));
}

void PeanoStrokesTemplateData::generateCurve(const QRectF &rect)
{
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;
    if (!source_curves)
        return;
    source_curves.as<GraphicsGroupData>()->clear();
    // The depth may have come from anywhere since it was last set.
    peanoDepth = clampDepth(peanoDepth);
    // The first two depth steps are not subdivisions: depth 3 splits once, giving 4 leaves and 16
    // nodes, and each further step multiplies the nodes by four. The unit square is enough here
    // because the finished curve is fitted to the rect below.
    const vxGraphics peano = PeanoData::create(QRectF(0, 0, 1, 1), peanoDepth - 2);
    vxGraphics curve = PeanoData::fromHandle(peano)->toCurve();

    if (motifEnabled && isCurve(motifCurve)) {
        // Counted in 64 bits because the product of guide and motif nodes can exceed an int at
        // large depths.
        const qint64 guideNodes = curve.as<CurveData>()->nodes.size();
        const qint64 motifNodes = std::max(1, motifCurve.as<CurveData>()->nodes.size());
        // Copies times motif nodes stay within the bound: a dense motif goes on fewer nodes.
        qint64 step = std::max(1, motifStep);
        // The new step is the full product divided by the bound, plus one, so the copies stay
        // below it: a product 3.5 times the bound gives step 4. A larger step already asked for is
        // kept.
        if (guideNodes / step * motifNodes > MaxMotifNodes)
            step = std::max<qint64>(step, guideNodes * motifNodes / MaxMotifNodes + 1);
        // Tests the stored step, not the raised one: zero or a negative value means no motif,
        // although step itself was lifted to 1 to allow the division.
        if (motifStep >= 1) {
            const vxGraphics laid = applyMotif(curve, motifCurve, motifHeight, int(step));
            // A result that is no curve or has fewer than two nodes is discarded and the plain
            // curve is drawn instead.
            if (isCurve(laid) && laid.as<CurveData>()->nodes.size() >= 2)
                curve = laid;
        }
    }
    // The stroke itself, which swings a little past its outer nodes, keeps the margin: the
    // source curves then span the template rect exactly when they are brought into the unit
    // square.
    curve.as<CurveData>()->fitTo(rect.adjusted(0.05, 0.05, -0.05, -0.05));
    appendInStrokes(source_curves.as<GraphicsGroupData>(), curve);
    resetSourceCurves();
}
