#pragma once

// A free-curve template kind for the edit-command tests: parallel lines that also keep a group of
// template curves (unit coordinates of their form), written under "TemplateCurves". Its strokes
// builder makes one stroke per template curve, which is what the refresh after a curve edit needs
// to show; the control hooks make a plain test control that remembers its curve.
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"
#include "project/CurveCommands.h"
#include "project/DocumentKinds.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDomElement>

class TestFreeCurveTemplate : public LinearStrokesTemplateData
{
public:
    static vxGraphics create() { return vxGraphics(new TestFreeCurveTemplate); }
    quint32 classId() const override { return 0x0100110au; }
    GraphicsData *newInstance() const override { return new TestFreeCurveTemplate; }
    vxGraphics templateCurves() const override { return curves; }
    // The generator choice of the free-curve kind (property 0x11000053); 1 places strokes at
    // the curves' allocation points.
    int intProperty(quint32 id, int defaultValue) const override
    {
        return id == 0x11000053u ? typeConv
                                 : LinearStrokesTemplateData::intProperty(id, defaultValue);
    }
    void setIntProperty(quint32 id, int value) override
    {
        if (id == 0x11000053u)
            typeConv = value;
        else
            LinearStrokesTemplateData::setIntProperty(id, value);
    }

    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override
    {
        LinearStrokesTemplateData::writeXml(element, document, context);
        if (context && !context->writeTemplateCurves)
            return;
        QDomElement group;
        writeGraphicsObject(curves, group, QStringLiteral("TemplateCurves"), document, context);
        element.appendChild(group);
    }
    bool readXml(const QDomElement &element, XmlIoContext *context) override
    {
        if (!LinearStrokesTemplateData::readXml(element, context))
            return false;
        const QDomElement group = element.firstChildElement(QStringLiteral("TemplateCurves"));
        if (group.isNull())
            return true;
        const vxGraphics read = readGraphicsObject(group, context);
        if (!groupOf(read))
            return true;
        curves = read;
        for (const vxGraphics &curve : groupOf(curves)->childList())
            GraphicsBaseData::setParent(curve, vxGraphics(this));
        return true;
    }
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override
    {
        LinearStrokesTemplateData::forEachOwned(visit);
        visit(curves);
    }
    // The template curves hold the template as their parent: they go with it.
    void dispose() override
    {
        if (curves)
            curves->dispose();
        LinearStrokesTemplateData::dispose();
    }

    vxGraphics curves = GraphicsGroupData::create();
    int strokeBuilds = 0;
    int typeConv = 1;
};

// A control of the curve-control kind that only holds its curve.
class TestCurveControl : public GraphicsBaseData
{
public:
    quint32 classId() const override { return quint32(CurveControlClassId); }
    vxGraphics curve;
    QTransform transform;
};

namespace FreeCurveTestKind {

inline void buildStrokes(const vxGraphics &templ, bool)
{
    auto *t = dynamic_cast<TestFreeCurveTemplate *>(templ.data());
    if (!t)
        return;
    ++t->strokeBuilds;
    const QVector<vxGraphics> old = t->childList();
    for (const vxGraphics &stroke : old)
        t->GraphicsGroupData::removeChild(stroke);
    for (const vxGraphics &curve : groupOf(t->curves)->childList())
        t->GraphicsGroupData::appendChild(curve.as<CurveData>()->clone());
}

inline vxGraphics makeControl(vGLWidget *, const vxGraphics &curve, const QTransform &transform)
{
    auto *control = new TestCurveControl;
    control->curve = curve;
    control->transform = transform;
    return vxGraphics(control);
}

inline vxGraphics curveOfControl(const vxGraphics &control)
{
    auto *c = dynamic_cast<TestCurveControl *>(control.data());
    return c ? c->curve : vxGraphics();
}

// Plugs the control hooks only: the program's own free kind and its builder stay.
inline void installControls()
{
    CurveControlHooks hooks;
    hooks.make = makeControl;
    hooks.curveOf = curveOfControl;
    setCurveControlHooks(hooks);
}

// Registers the kind with the object factory (snapshots read templates back by type code) and
// plugs the builder and the control hooks.
inline void install()
{
    registerGraphicsCreator(0x0100110au, makeGraphicsObject<TestFreeCurveTemplate>);
    FreeCurveTemplate::setStrokesBuilder(buildStrokes);
    installControls();
}

// A free-curve template whose curves (unit coordinates) are the given point lists.
inline vxGraphics templateWithCurves(const QVector<QVector<QPointF>> &lines)
{
    const vxGraphics templ = TestFreeCurveTemplate::create();
    for (const QVector<QPointF> &points : lines) {
        const vxGraphics curve = CurveData::fromPoints(points, false, Qt::red, QColor(0, 0, 0, 0));
        FreeCurveTemplate::addCurve(templ, curve);
    }
    return templ;
}

// The program's own free template (its kind and builder registered again, should a test have
// put the stand-in in their place) with curves made of the given point lists.
inline vxGraphics programTemplateWithCurves(const QVector<QVector<QPointF>> &lines)
{
    registerFreeCurveKind();
    installControls();
    const vxGraphics templ = FreeCurveStrokesTemplateData::create();
    for (const QVector<QPointF> &points : lines)
        FreeCurveTemplate::addCurve(
            templ, CurveData::fromPoints(points, false, Qt::red, QColor(0, 0, 0, 0)));
    return templ;
}

} // namespace FreeCurveTestKind
