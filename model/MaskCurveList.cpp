#include "model/MaskCurveList.h"

#include "model/GraphicsBaseData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>

MaskCurveList::MaskCurveList() = default;
MaskCurveList::~MaskCurveList() = default;

void MaskCurveList::addCurves(const QVector<vxGraphics> &list)
{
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
    maskCurves.clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const vxGraphics curve = readGraphicsObject(child, context);
        // The owner itself (through a reference) would make the tree loop through its mask.
        if (!curve || curve == owner)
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
        if (!curve)
            continue;
        QDomElement child = document.createElement(QStringLiteral("curve"));
        element.appendChild(child);
        curve->writeXml(child, document, context);
    }
}
