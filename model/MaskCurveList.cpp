/*
 * Keeps the curves of a mask in a list and passes the geometric work on them to function pointers
 * in one process-wide Geometry. Adding, clearing and a combination that changed the area call
 * maskChanged after the list is updated, so an owner reacting there sees the new curves. Reading
 * from XML and sorting do not call it and leave any refresh to the caller.
 */
#include "model/MaskCurveList.h"

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Written once at start-up, before any document exists; read from every thread after.
MaskCurveList::Geometry &registeredGeometry()
{
    static MaskCurveList::Geometry geometry;
    return geometry;
}

bool acceptedAsCurve(const vxGraphics &object)
{
    if (!object)
        return false;
    const MaskCurveList::Geometry &geometry = registeredGeometry();
    if (geometry.acceptsCurve)
        return geometry.acceptsCurve(object);
    // With no acceptsCurve registered, only these two class codes count as curves.
    const quint32 code = object->classId();
    return code == ClassIds::Curve || code == ClassIds::MeshRoundedRectMask;
}

} // namespace

void MaskCurveList::setGeometry(const Geometry &geometry)
{
    registeredGeometry() = geometry;
}

MaskCurveList::MaskCurveList() = default;
MaskCurveList::~MaskCurveList() = default;

void MaskCurveList::addCurves(const QVector<vxGraphics> &list)
{
    // A batch causes one notification, even when it is empty. Unlike readCurvesXml, this does not
    // set the curves' parent.
    for (const vxGraphics &curve : list)
        maskCurves.append(curve);
    maskChanged();
}

void MaskCurveList::addCurve(const vxGraphics &curve)
{
    maskCurves.append(curve);
    maskChanged();
}

void MaskCurveList::clearCurves()
{
    maskCurves.clear();
    maskChanged();
}

bool MaskCurveList::readCurvesXml(const QDomElement &element, XmlIoContext *context,
                                  const vxGraphics &owner)
{
    // The old curves go first, so an element without children leaves an empty mask and still
    // counts as read.
    maskCurves.clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const vxGraphics curve = readGraphicsObject(child, context);
        // The owner itself (through a reference) would make the tree loop through its mask; any
        // other kind of object would be read as a curve by every user of the list.
        if (!curve || curve == owner || !acceptedAsCurve(curve))
            continue;
        maskCurves.append(curve);
        GraphicsBaseData::setParent(curve, owner);
    }
    return true;
}

void MaskCurveList::writeCurvesXml(QDomElement &element, QDomDocument &document,
                                   XmlIoContext *context)
{
    for (const vxGraphics &curve : qAsConst(maskCurves)) {
        // addCurve does not refuse a null handle, so one may be in the list; it gets no element.
        if (!curve)
            continue;
        QDomElement child = document.createElement(QStringLiteral("curve"));
        element.appendChild(child);
        curve->writeXml(child, document, context);
    }
}

QPainterPath MaskCurveList::maskPath() const
{
    const Geometry &geometry = registeredGeometry();
    if (geometry.path)
        return geometry.path(maskCurves);
    // A new QPainterPath has the odd-even rule; the winding rule is set so that the fallback
    // matches a registered path.
    QPainterPath empty;
    empty.setFillRule(Qt::WindingFill);
    return empty;
}

bool MaskCurveList::uniteCurve(const vxGraphics &curve)
{
    return combineCurve(curve, Unite);
}

bool MaskCurveList::subtractCurve(const vxGraphics &curve)
{
    return combineCurve(curve, Subtract);
}

bool MaskCurveList::combineCurve(const vxGraphics &curve, Operation operation)
{
    const Geometry &geometry = registeredGeometry();
    if (!geometry.combine || !geometry.combine(maskCurves, curve, operation))
        return false;
    maskChanged();
    return true;
}

void MaskCurveList::sortCurves()
{
    const Geometry &geometry = registeredGeometry();
    // The list is passed as const: sorting can change the curves themselves but not their order in
    // the list.
    if (geometry.sort)
        geometry.sort(maskCurves);
}
