/*
 * Paints a list of curves as a single path and carries that list through XML and the update
 * phases. update() refreshes the curves, gathers their bounds and drops the cached path when one
 * reports a change; the next draw() then rebuilds it through path(). A shape fresh from create()
 * or readXml() has no bounds for its curves until update() has run.
 */
#include "curves/ShapeData.h"

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QPainter>

ShapeData::~ShapeData() = default;

vxGraphics ShapeData::create(const QVector<vxGraphics> &curves, const QPen &pen,
                             const QBrush &brush, double opacity)
{
    auto *shape = new ShapeData;
    shape->curves = curves;
    shape->shapePen = pen;
    shape->shapeBrush = brush;
    shape->shapeOpacity = opacity;
    return vxGraphics(shape);
}

void ShapeData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    QDomElement curvesElement = document.createElement(QStringLiteral("curves"));
    element.appendChild(curvesElement);
    // A plain group writes the list; it does not become the curves' parent.
    const vxGraphics group = GraphicsGroupData::create(curves);
    group->writeXml(curvesElement, document, context);
}

bool ShapeData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;
    const QDomElement curvesElement = element.firstChildElement(QStringLiteral("curves"));
    if (curvesElement.isNull())
        return false;
    bool ok = false;
    const quint32 groupType = curvesElement.attribute(QStringLiteral("type")).toUInt(&ok, 10);
    // Both bits of the mask must be set and the others are ignored, so a curve's own type
    // 0x01002400, which lacks 0x100, is refused. Returning before the list is cleared keeps the
    // previous curves.
    if (!ok || (groupType & 0x01000100u) != 0x01000100u)
        return false;
    // The group's children are read one by one rather than through a group object: what is not a
    // curve is never made, and the curves get no parent link to a group that would be dropped.
    curves.clear();
    const QDomElement objects = curvesElement.firstChildElement(QStringLiteral("Objects"));
    for (QDomElement child = objects.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // Types are stored in decimal: a curve reads 16786432.
        const quint32 type = child.attribute(QStringLiteral("type")).toUInt(&ok, 10);
        if (!ok || type != 0x01002400u)
            continue;
        const vxGraphics curve = readGraphicsObject(child, context);
        if (isCurve(curve))
            curves.append(curve);
    }
    cachedPath = QPainterPath();
    markChanged();
    return true;
}

bool ShapeData::update()
{
    // Starting from a null rectangle lets the bounds shrink again, and uniting with it does not
    // pull the origin in.
    bounds = QRectF(0, 0, 0, 0);
    bool changed = false;
    for (const vxGraphics &curve : qAsConst(curves)) {
        if (!curve)
            continue;
        // updateObject() stands left of the || so that it runs for every curve; the other way
        // round, the first change would skip the rest.
        changed = updateObject(curve) || changed;
        bounds |= curve.as<GraphicsBaseData>()->boundingRect();
    }
    if (changed)
        cachedPath = QPainterPath();
    return changed;
}

void ShapeData::postUpdate()
{
    for (const vxGraphics &curve : qAsConst(curves))
        postUpdateObject(curve);
}

void ShapeData::endUpdate()
{
    for (const vxGraphics &curve : qAsConst(curves)) {
        if (curve && curve->updateState != 1)
            endUpdateObject(curve);
    }
}

const QPainterPath &ShapeData::path() const
{
    // An empty path doubles as the "not built" mark, so a shape whose curves give no path elements
    // goes through the list on each call.
    if (cachedPath.isEmpty()) {
        QPainterPath built;
        for (const vxGraphics &curve : curves) {
            if (isCurve(curve))
                built.addPath(curve.as<CurveData>()->path());
        }
        cachedPath = built;
    }
    return cachedPath;
}

void ShapeData::draw(DrawContext &context)
{
    QPainter *painter = context.painter;
    if (!painter)
        return;
    painter->setPen(shapePen);
    painter->setBrush(shapeBrush);
    painter->setOpacity(shapeOpacity);
    // Drawing the sum once keeps the fills of overlapping curves from building up under a partial
    // opacity. The path has Qt's default odd-even rule, so an area inside two simple curves stays
    // unfilled.
    painter->drawPath(path());
}
