#pragma once

#include "model/vxGraphics.h"

#include <QVector>

class QDomDocument;
class QDomElement;
class XmlIoContext;

// The list of closed curves that limits where the strokes of a section layer or a strokes group
// are drawn. It is a second base of its owner: the owner reacts to every change through
// maskChanged (a section re-renders its free meshes, a strokes group invalidates its templates).
class MaskCurveList
{
public:
    MaskCurveList();
    MaskCurveList(const MaskCurveList &) = delete;
    MaskCurveList &operator=(const MaskCurveList &) = delete;
    virtual ~MaskCurveList();

    virtual void addCurves(const QVector<vxGraphics> &list);
    virtual void addCurve(const vxGraphics &curve);
    virtual void clearCurves();
    // Replaces the list by the objects read from every child element of the element, whatever
    // its name; each becomes a child of the owner. Children that do not read are skipped.
    virtual bool readCurvesXml(const QDomElement &element, XmlIoContext *context,
                               const vxGraphics &owner);
    // Appends one "curve" element per curve, each written by the curve itself (no sharing by
    // reference: a mask curve belongs to one mask).
    virtual void writeCurvesXml(QDomElement &element, QDomDocument &document,
                                XmlIoContext *context);
    virtual void maskChanged() {}

    const QVector<vxGraphics> &curves() const { return maskCurves; }
    bool hasCurves() const { return !maskCurves.isEmpty(); }
    // For the mask editing operations, which change several curves and then call maskChanged
    // once themselves.
    QVector<vxGraphics> &curveList() { return maskCurves; }

protected:
    QVector<vxGraphics> maskCurves;
};
