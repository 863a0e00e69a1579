#pragma once

#include "model/vxGraphics.h"

#include <QPainterPath>
#include <QVector>

class QDomDocument;
class QDomElement;
class XmlIoContext;

// The list of closed curves that limits where the strokes of a section layer or a strokes group
// are drawn. It is a second base of its owner: the owner reacts to every change through
// maskChanged (a section re-renders its free meshes, a strokes group invalidates its templates).
//
// The list only holds the curves. Their geometry (the area, the combination with a new curve,
// the orientation of nested curves) needs the curve and stroke-piece code above this folder,
// which registers it at start-up (MaskCurveList::setGeometry); until then the geometric
// operations change nothing.
class MaskCurveList
{
public:
    // How a newly drawn closed curve is combined with the mask.
    enum Operation { Unite = 7, Subtract = 8 };

    // The geometric operations, registered from above.
    struct Geometry
    {
        // Whether the object can be a mask curve (a curve of any curve class).
        bool (*acceptsCurve)(const vxGraphics &object) = nullptr;
        // The paths of the curves in list order, with the winding fill rule.
        QPainterPath (*path)(const QVector<vxGraphics> &curves) = nullptr;
        // Combines the curve into the list; true when the mask area changed.
        bool (*combine)(QVector<vxGraphics> &curves, const vxGraphics &curve,
                        Operation operation) = nullptr;
        // Closes every curve, makes nested curves alternate their direction so that the winding
        // rule cuts holes, and gives the curves the mask pen.
        void (*sort)(const QVector<vxGraphics> &curves) = nullptr;
    };
    static void setGeometry(const Geometry &geometry);

    MaskCurveList();
    MaskCurveList(const MaskCurveList &) = delete;
    MaskCurveList &operator=(const MaskCurveList &) = delete;
    virtual ~MaskCurveList();

    virtual void addCurves(const QVector<vxGraphics> &list);
    virtual void addCurve(const vxGraphics &curve);
    virtual void clearCurves();
    // Replaces the list by the curves read from every child element of the element, whatever
    // its name; each becomes a child of the owner. Children that do not read, or that read as
    // something other than a curve (a group, a picture, the owner itself), are skipped.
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

    // The masked area: every curve's path with the winding fill rule.
    QPainterPath maskPath() const;
    // Union with, or difference from, the area of a closed curve; maskChanged and true only when
    // the area changed. The curve itself may become a mask curve.
    bool uniteCurve(const vxGraphics &curve);
    bool subtractCurve(const vxGraphics &curve);
    bool combineCurve(const vxGraphics &curve, Operation operation);
    void sortCurves();

protected:
    QVector<vxGraphics> maskCurves;
};
