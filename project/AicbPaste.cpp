#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/AicbReader.h"
#include "project/ClipboardFormat.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "project/UndoCommands.h"
#include "project/UnitSquareMap.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QMimeData>

namespace {

// The artwork's y axis points up: it is flipped about its own centre and centred on the
// reference. An empty box has no such map.
QTransform placementMap(const QRectF &box, const QRectF &reference)
{
    if (box.isEmpty())
        return QTransform();
    const QPointF c = box.center();
    const QPointF r = reference.center();
    return QTransform(1, 0, 0, -1, r.x() - c.x(), r.y() + c.y());
}

void mapCurves(const QVector<vxGraphics> &curves, const QTransform &map)
{
    if (map.isIdentity())
        return;
    for (const vxGraphics &curve : curves) {
        GraphicsBaseData *base = baseOf(curve);
        base->setTransform(base->transform() * map);
    }
}

// Template curves live in the form's unit square: a form squeezed to no width or height has none
// to put them in, and page coordinates taken for unit ones would throw them off the page.
QString noUnitSquareText()
{
    return QStringLiteral("The form has no width or no height to place the artwork in: nothing "
                          "was pasted.");
}

QRectF curvesBounds(const QVector<vxGraphics> &curves)
{
    QRectF bounds;
    for (const vxGraphics &curve : curves)
        bounds = bounds.united(baseOf(curve)->boundingRect());
    return bounds;
}

// A new free-curve template "Import" holding the curves, of whatever kind answers the
// free-curve type code; null when no such kind is registered.
vxGraphics importTemplate(const QVector<vxGraphics> &curves)
{
    const vxGraphics templ = createGraphicsObject(ClassIds::FreeCurveTemplate);
    if (!FreeCurveTemplate::isFreeCurveTemplate(templ)) {
        if (templ)
            templ->dispose();
        return vxGraphics();
    }
    for (const vxGraphics &curve : curves)
        FreeCurveTemplate::addCurve(templ, curve);
    templ->setIntProperty(0x11000018u, 0);
    // The program's own kind remembers that its curves came from Illustrator artwork.
    if (auto *free = dynamic_cast<FreeStrokesTemplateData *>(templ.data()))
        free->is_imported = true;
    templ->caption = QStringLiteral("Import");
    templ->markChanged();
    StrokesTemplateData::invalidateHandle(templ, 1);
    return templ;
}

struct Artwork
{
    QVector<vxGraphics> curves;
    QRectF box;
};

bool readArtwork(const QMimeData &data, Artwork &out)
{
    const QByteArray bytes = data.data(ClipboardFormat::aicbMimeType());
    if (bytes.isEmpty())
        return false;
    QList<vxGraphics> paths;
    QRectF box;
    // Whatever the reader made of damaged text is used; only artwork without paths is refused.
    readAICBPaths(bytes, paths, box);
    for (const vxGraphics &path : qAsConst(paths)) {
        if (path && path.as<CurveData>()->nodeCount() >= 2)
            out.curves.append(path);
    }
    out.box = box;
    return true;
}

vxGraphics selectedForm(vGLWidget *canvas)
{
    const vxGraphics first = canvas->firstSelected();
    return first && first->classId() == ClassIds::FreeMesh ? first : vxGraphics();
}

QRectF documentBounds(vGLWidget *canvas)
{
    const vxGraphics document = canvas->document();
    return document ? baseOf(document)->boundingRect() : QRectF();
}

} // namespace

void vProjectHandler::addCurvesAsForm(const QVector<vxGraphics> &curves, const vxGraphics &parent,
                                      const vxGraphics &givenForm, const QString &text)
{
    if (!glWidget || !parent || curves.isEmpty())
        return;
    vxGraphics form = givenForm;
    if (!form) {
        // A form around the curves. A straight line has no height (or width) to map a unit
        // square from: its form keeps a side of a point about it.
        QRectF bounds = curvesBounds(curves);
        const QPointF middle = bounds.center();
        if (bounds.width() < 1.0) {
            bounds.setLeft(middle.x() - 0.5);
            bounds.setWidth(1.0);
        }
        if (bounds.height() < 1.0) {
            bounds.setTop(middle.y() - 0.5);
            bounds.setHeight(1.0);
        }
        form = FreeMeshData::create(bounds);
    }
    // Template curves live in the form's unit square, a new form's as well: left in page
    // coordinates they would be drawn as if the unit square were the page, far off the form.
    QTransform toUnit;
    if (!unitSquareMapOf(form, toUnit)) {
        if (!givenForm)
            form->dispose();
        ask.warn(noUnitSquareText());
        return;
    }
    mapCurves(curves, toUnit);
    const vxGraphics templ = importTemplate(curves);
    if (!templ) {
        if (!givenForm)
            form->dispose();
        return;
    }
    baseOf(form)->appendChild(templ);
    glWidget->pushUndoCommand(new commAddToModel(text, parent, form, glWidget), true);
    glWidget->selectObjects({form}, true);
}

void vProjectHandler::pasteAICBAsTemplate(const vxGraphics &layer, const QMimeData &data)
{
    Artwork artwork;
    if (!glWidget || !readArtwork(data, artwork))
        return;
    if (artwork.curves.isEmpty()) {
        ask.warn(QStringLiteral("The Illustrator data on the clipboard holds no paths: "
                                "nothing was pasted."));
        return;
    }
    const vxGraphics form = selectedForm(glWidget);
    if (form) {
        QTransform toUnit;
        if (!unitSquareMapOf(form, toUnit)) {
            ask.warn(noUnitSquareText());
            return;
        }
        mapCurves(artwork.curves, placementMap(artwork.box, baseOf(form)->boundingRect()));
        mapCurves(artwork.curves, toUnit);
        const vxGraphics templ = importTemplate(artwork.curves);
        if (!templ)
            return;
        glWidget->pushUndoCommand(
            new commAddToModel(QStringLiteral("Paste"), form, templ, glWidget), true);
        glWidget->selectObjects({templ}, true);
    } else {
        const QRectF reference = documentBounds(glWidget);
        QRectF placed = artwork.box;
        placed.moveCenter(reference.center());
        const vxGraphics newForm = FreeMeshData::create(placed);
        mapCurves(artwork.curves, placementMap(artwork.box, reference));
        addCurvesAsForm(artwork.curves, layer, newForm, QStringLiteral("Paste"));
        // A form that found no place in the layer (no room for the artwork) is nobody's.
        if (!baseOf(newForm)->parent())
            newForm->dispose();
    }
    emit hub()->updateWorkspace();
    emit hub()->updateUIRequest();
    emit hub()->startRender();
}

void vProjectHandler::pasteAICBAsMask(const vxGraphics &layer, const QMimeData &data)
{
    Artwork artwork;
    if (!glWidget || !readArtwork(data, artwork))
        return;
    if (artwork.curves.isEmpty()) {
        ask.warn(QStringLiteral("The Illustrator data on the clipboard holds no paths: "
                                "nothing was pasted."));
        return;
    }
    const vxGraphics form = selectedForm(glWidget);
    if (form) {
        mapCurves(artwork.curves, placementMap(artwork.box, baseOf(form)->boundingRect()));
        QList<TGraphicsBase> list;
        for (const vxGraphics &curve : qAsConst(artwork.curves))
            list.append(curve);
        glWidget->pushUndoCommand(new commEditVectorMask(QStringLiteral("paste mask"), list, 3,
                                                         layer, form, glWidget),
                                  true);
    } else {
        const QRectF reference = documentBounds(glWidget);
        QRectF placed = artwork.box;
        placed.moveCenter(reference.center());
        const vxGraphics newForm = FreeMeshData::create(placed.adjusted(-10, -10, 10, 10));
        StrokesGroupData *group = StrokesGroupData::fromHandle(newForm);
        // Copies of the default strokes: a template has one parent, and the default group
        // keeps its own.
        const vxGraphics strokes = hub()->defaultStrokes();
        if (isTemplate(strokes))
            group->appendChild(cloneObject(strokes));
        else if (isStrokesGroup(strokes) && groupOf(strokes))
            group->addTemplates(groupOf(strokes)->childList(), true);
        mapCurves(artwork.curves, placementMap(artwork.box, reference));
        group->addCurves(artwork.curves);
        glWidget->pushUndoCommand(
            new commAddToModel(QStringLiteral("paste mask"), layer, newForm, glWidget), true);
        glWidget->selectObjects({newForm}, true);
    }
    emit hub()->updateWorkspace();
    emit hub()->updateUIRequest();
    emit hub()->startRender();
}
