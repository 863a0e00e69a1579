#pragma once

#include "model/GraphicsBaseData.h"

#include <QColor>

// The drawable base of curves: what a curve needs to be drawn as a line of some width and colour,
// and the optional width function (a curve of (offset, full width) samples) that makes the width
// vary along it. The accessors come twice: on the object and, for callers that hold handles, as
// statics taking the handle.
class GraphFuncData : public GraphicsBaseData
{
public:
    GraphFuncData();
    ~GraphFuncData() override;

    quint32 classId() const override { return 0x01000400u; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    bool readStream(ObjStreamReader &reader) override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    double width() const { return lineWidth; }
    void setWidth(double width);
    void setOpacity(double value);
    const QColor &penColor() const { return pen; }
    void setPenColor(const QColor &color);
    const QColor &brushColor() const { return brush; }
    void setBrushColor(const QColor &color);
    const vxGraphics &widthFunction() const { return widthFunc; }
    void setWidthFunction(const vxGraphics &function);
    bool widthFunctionEnabled() const { return enbl_width_func; }
    bool hasWidthFunction() const { return enbl_width_func && widthFunc; }
    const vxGraphics &widthProfile() const { return widthProfileCurve; }
    void setWidthProfile(const vxGraphics &profile);

    static double width(const vxGraphics &object);
    static void setWidth(const vxGraphics &object, double width);
    static void setOpacity(const vxGraphics &object, double value);
    static QColor penColor(const vxGraphics &object);
    static void setPenColor(const vxGraphics &object, const QColor &color);
    static QColor brushColor(const vxGraphics &object);
    static void setBrushColor(const vxGraphics &object, const QColor &color);
    static vxGraphics widthFunction(const vxGraphics &object);
    static void setWidthFunction(const vxGraphics &object, const vxGraphics &function);
    static bool widthFunctionEnabled(const vxGraphics &object);
    static bool hasWidthFunction(const vxGraphics &object);
    static vxGraphics widthProfile(const vxGraphics &object);
    static void setWidthProfile(const vxGraphics &object, const vxGraphics &profile);

    double lineWidth = 0.0;
    double opacity = 1.0; // canvas drawing only; no file keeps it
    QColor pen = Qt::black;
    QColor brush = QColor(0, 0, 0, 0);
    bool enbl_width_func = true;

protected:
    // Members go in reverse order, so the profile is released before the width function.
    vxGraphics widthFunc;
    vxGraphics widthProfileCurve;
};
