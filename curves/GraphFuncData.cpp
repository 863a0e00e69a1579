/*
 * Holds a curve's line width, colours, opacity and optional width function, and carries the width
 * and the function through XML. The static setters forward to the object's own setters, so the
 * rules for change marking and handle replacement live in one place. The function counts only
 * while its flag is on: writeXml leaves it out otherwise, and readXml then does not look for it.
 */
#include "curves/GraphFuncData.h"

#include "curves/CurveData.h"

#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QDomElement>

GraphFuncData::GraphFuncData() = default;

GraphFuncData::~GraphFuncData() = default;

// Marks the object changed even when the value is the same, unlike the colour setters, which
// return early on an equal colour.
void GraphFuncData::setWidth(double width)
{
    lineWidth = width;
    markChanged();
}

void GraphFuncData::setOpacity(double value)
{
    opacity = value;
    markChanged();
}

void GraphFuncData::setPenColor(const QColor &color)
{
    if (pen == color)
        return;
    pen = color;
    markChanged();
}

void GraphFuncData::setBrushColor(const QColor &color)
{
    if (brush == color)
        return;
    brush = color;
    markChanged();
}

void GraphFuncData::setWidthFunction(const vxGraphics &function)
{
    // The handle copy references the new function before the old one is released.
    if (widthFunc != function)
        widthFunc = function;
}

void GraphFuncData::setWidthProfile(const vxGraphics &profile)
{
    if (widthProfileCurve != profile)
        widthProfileCurve = profile;
}

// A null handle gives 0.0, which a caller cannot tell from an object of zero width. The result of
// as is used unchecked here and in the other statics, so a handle that is not null must hold a
// GraphFuncData or a class derived from it.
double GraphFuncData::width(const vxGraphics &object)
{
    return object ? object.as<GraphFuncData>()->lineWidth : 0.0;
}

void GraphFuncData::setWidth(const vxGraphics &object, double width)
{
    if (object)
        object.as<GraphFuncData>()->setWidth(width);
}

void GraphFuncData::setOpacity(const vxGraphics &object, double value)
{
    if (object)
        object.as<GraphFuncData>()->setOpacity(value);
}

// A null handle gives an invalid QColor, not the black that a new object starts with.
QColor GraphFuncData::penColor(const vxGraphics &object)
{
    return object ? object.as<GraphFuncData>()->pen : QColor();
}

void GraphFuncData::setPenColor(const vxGraphics &object, const QColor &color)
{
    if (object)
        object.as<GraphFuncData>()->setPenColor(color);
}

QColor GraphFuncData::brushColor(const vxGraphics &object)
{
    return object ? object.as<GraphFuncData>()->brush : QColor();
}

void GraphFuncData::setBrushColor(const vxGraphics &object, const QColor &color)
{
    if (object)
        object.as<GraphFuncData>()->setBrushColor(color);
}

vxGraphics GraphFuncData::widthFunction(const vxGraphics &object)
{
    return object ? object.as<GraphFuncData>()->widthFunc : vxGraphics();
}

void GraphFuncData::setWidthFunction(const vxGraphics &object, const vxGraphics &function)
{
    if (object)
        object.as<GraphFuncData>()->setWidthFunction(function);
}

// Reports the flag alone, which is true on a new object that has no function yet. hasWidthFunction
// also needs the function itself.
bool GraphFuncData::widthFunctionEnabled(const vxGraphics &object)
{
    return object && object.as<GraphFuncData>()->enbl_width_func;
}

bool GraphFuncData::hasWidthFunction(const vxGraphics &object)
{
    return object && object.as<GraphFuncData>()->hasWidthFunction();
}

vxGraphics GraphFuncData::widthProfile(const vxGraphics &object)
{
    return object ? object.as<GraphFuncData>()->widthProfileCurve : vxGraphics();
}

void GraphFuncData::setWidthProfile(const vxGraphics &object, const vxGraphics &profile)
{
    if (object)
        object.as<GraphFuncData>()->setWidthProfile(profile);
}

void GraphFuncData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    // Seventeen significant digits bring a finite double back exactly; 0.1 is written as
    // 0.10000000000000001.
    element.setAttribute(QStringLiteral("width"), QString::number(lineWidth, 'g', 17));
    // A function that is switched off is not written, so it does not survive saving and loading.
    // The missing attribute reads back as 0, which keeps the flag off.
    if (!enbl_width_func)
        return;
    element.setAttribute(QStringLiteral("enbl_width_func"), 1);
    if (widthFunc) {
        QDomElement functionElement;
        writeObjectReference(widthFunc, functionElement, QStringLiteral("WidthFunc"), document,
                             context, false);
        element.appendChild(functionElement);
    }
}

bool GraphFuncData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;
    // A missing width and one that does not parse as a number both become 0.
    lineWidth = element.attribute(QStringLiteral("width"), QStringLiteral("0")).toDouble();
    enbl_width_func =
        element.attribute(QStringLiteral("enbl_width_func"), QStringLiteral("0")).toInt() != 0;
    // Cleared first so that an object read into a second time does not keep its former function
    // when the element brings none.
    widthFunc.reset();
    if (enbl_width_func) {
        const QDomElement functionElement = element.firstChildElement(QStringLiteral("WidthFunc"));
        // The passes and the outline builder read the function as a curve; another object
        // there is a damaged file and reads as no function.
        const vxGraphics function = functionElement.hasChildNodes()
                                        ? readGraphicsObject(functionElement, context)
                                        : vxGraphics();
        // When the object is rejected the flag stays on with an empty handle, so
        // widthFunctionEnabled is true while hasWidthFunction is false.
        if (isCurve(function))
            widthFunc = function;
    }
    return true;
}
