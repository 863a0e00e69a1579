#include "curves/ShapeData.h"

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QPainter>

#include <utility>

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
    const vxGraphics group = readGraphicsObject(curvesElement, context);
    if (!isGroupFamily(group))
        return false;
    // The group made its children point back at it. A shape is no parent: those links go, and
    // whatever is not a curve is dropped. A group the file shares with another place (through
    // "href_id") is left as it is.
    auto *source = group.as<GraphicsGroupData>();
    QVector<vxGraphics> children = source->childList();
    int backLinks = 0;
    for (const vxGraphics &child : qAsConst(children))
        backLinks += child && child.as<GraphicsBaseData>()->parent() == group;
    const bool own = group->ref.loadRelaxed() == 1 + backLinks;
    if (own)
        source->clear();
    curves.clear();
    for (vxGraphics &child : children) {
        if (!child)
            continue;
        if (!isCurve(child)) {
            if (own)
                releaseDroppedChild(std::exchange(child, vxGraphics()), group.data());
            continue;
        }
        if (own && child.as<GraphicsBaseData>()->parent() == group)
            GraphicsBaseData::setParent(child, vxGraphics());
        curves.append(child);
    }
    cachedPath = QPainterPath();
    markChanged();
    return true;
}

bool ShapeData::update()
{
    bounds = QRectF(0, 0, 0, 0);
    bool changed = false;
    for (const vxGraphics &curve : qAsConst(curves)) {
        if (!curve)
            continue;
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
    painter->drawPath(path());
}
