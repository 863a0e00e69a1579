// Geometry turned into the hand-drawn curves of free-curve templates: the curves under edit
// cloned into a form of their own, and a template's rendered strokes outlined.

#include "project/vProjectHandler.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveOutline.h"
#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GeometryFunctions.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/ProgressClock.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "project/CurveCommands.h"
#include "project/UndoCommands.h"
#include "project/UnitSquareMap.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"

#include <QDomDocument>
#include <QDomElement>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>

#include <cmath>

namespace {

// The free-curve template's property ids (its generator choice and its smoothing window).

QVector<vxGraphics> childrenOf(const vxGraphics &object)
{
    const GraphicsGroupData *group = groupOf(object);
    return group ? group->childList() : QVector<vxGraphics>();
}

// A template of `kind` reading what `from` writes of its settings: no pictures, no template
// curves, no rendered strokes; the serial and the caption stay the new object's own.
vxGraphics settingsCopy(const vxGraphics &from, quint32 kind)
{
    const vxGraphics made = createGraphicsObject(kind);
    if (!StrokesTemplateData::fromHandle(made) || !StrokesTemplateData::fromHandle(from)) {
        if (made)
            made->dispose();
        return vxGraphics();
    }
    QDomDocument scratch;
    QDomElement element = scratch.createElement(QStringLiteral("template"));
    XmlIoContext writeContext;
    writeContext.compressCurves = 0;
    writeContext.writeRendered = 0;
    writeContext.writePictures = 0;
    writeContext.writePreviewIcons = 0;
    writeContext.writeTemplateCurves = 0;
    from->writeXml(element, scratch, &writeContext);
    element.removeAttribute(QStringLiteral("object_id"));
    const QString caption = made->caption;
    {
        XmlIoContext readContext;
        made->readXml(element, &readContext);
    }
    if (made->classId() != from->classId())
        made->caption = caption;
    return made;
}

// A new free-curve template. The kind registers itself with the object factory; until it has,
// there is none and the callers do nothing.
vxGraphics newFreeCurveTemplate()
{
    const vxGraphics made = createGraphicsObject(ClassIds::FreeCurveTemplate);
    if (FreeCurveTemplate::isFreeCurveTemplate(made))
        return made;
    if (made)
        made->dispose();
    return vxGraphics();
}

// Whether the free kind can be made at all; the probe is taken apart, as nobody holds it.
bool freeCurveKindMade()
{
    const vxGraphics probe = newFreeCurveTemplate();
    if (!probe)
        return false;
    probe->dispose();
    return true;
}

// The closed outline of one piece of a stroke, where the stroke lies: along its width function
// when it has one, else at its pen width.
QPainterPath pieceOutline(const CurveData &piece, CurveOutlineBuilder &builder)
{
    const vxGraphics &widths = piece.widthFunction();
    if (widths && widths->classId() == 0x01002400u) {
        double length = 0.0;
        int segments = 0;
        int index = 0;
        CubicSegment s;
        while (piece.nextSegment(index, s)) {
            length += s.length(3);
            ++segments;
        }
        if (length > 0.0 && std::isfinite(length)
            && builder.build(piece, *widths.as<CurveData>(),
                             CurveOutlineBuilder::stepsPerSegment(length, segments), true))
            return builder.outline();
        return QPainterPath();
    }
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(piece.width(), 0.01));
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(piece.path()).simplified();
}

} // namespace

// A conversion outlines every stroke of a template and of its clones on the GUI thread, which for
// a page of strokes takes long enough to need the hub's progress, as an export shows it.
struct HandmadeProgress
{
    static QString title() { return QStringLiteral("Convert to handmade"); }

    explicit HandmadeProgress(qint64 strokes) : total(std::max<qint64>(1, strokes)) {}

    void strokeDone()
    {
        ++done;
        if (ProgressClock::due(100))
            vEnvironment::instance()->reportProgress(title(), percent());
    }
    int percent() const { return int(std::min<qint64>(100, done * 100 / total)); }

    qint64 total;
    qint64 done = 0;
};

namespace {

// The outlines of one template's rendered strokes, cut along the stroke ends, as template curves
// of `target` in the form's unit square. The strokes are only read: each piece is a new curve,
// outlined where the stroke lies (its widths are lengths of the page) and mapped into unit
// coordinates after.
void outlineStrokesInto(const StrokesTemplateData &source, const QTransform &toUnit,
                        const vxGraphics &target, HandmadeProgress &progress)
{
    CurveOutlineBuilder builder;
    QVector<vxGraphics> pieces;
    QVector<vxGraphics> outlines;
    QVector<vxGraphics> made;
    for (const vxGraphics &stroke : source.childList()) {
        progress.strokeDone();
        if (!stroke || stroke->classId() != 0x01002400u)
            continue;
        const CurveData *curve = stroke.as<CurveData>();
        if (curve->strokeIndex == StrokesTemplateData::CrossStrokeIndex || curve->nodeCount() < 2)
            continue;
        // The pieces the cut at mask curves kept; a form without vector masks has no such cut,
        // and its strokes are outlined as they are drawn.
        int set = 4;
        if (curve->intervalSets.size() <= 4 || curve->intervalSets.at(4).size() < 2)
            set = 6;
        if (curve->intervalSets.size() <= set || curve->intervalSets.at(set).size() < 2)
            continue;
        pieces.clear();
        CurveSegments segments(stroke);
        if (!segments.splitByIntervals(curve->intervalSets.at(set), pieces, false))
            continue;
        for (const vxGraphics &piece : qAsConst(pieces)) {
            if (!piece || piece->classId() != 0x01002400u)
                continue;
            const QPainterPath path = pieceOutline(*piece.as<CurveData>(), builder);
            if (path.isEmpty() || !isFiniteRect(path.boundingRect()))
                continue;
            outlines.clear();
            CurveData::fromPainterPath(path, outlines, true, Qt::red, QColor(0, 0, 0, 0), 1.0);
            for (const vxGraphics &outline : qAsConst(outlines)) {
                outline.as<CurveData>()->setTransform(toUnit);
                outline->markChanged();
                made.append(outline);
            }
        }
    }
    FreeCurveTemplate::addCurves(target, made);
}

} // namespace

void vProjectHandler::cloneToForm()
{
    if (!glWidget)
        return;
    vxGraphics layer;
    if (!glWidget->activeLayer(layer) || !layer)
        return;
    vxGraphics sourceForm;
    if (!glWidget->selectedFreeMesh(sourceForm) || !FreeMeshData::fromHandle(sourceForm))
        return;
    // A singular map (a ring, a form scaled to no width) would fold every copy onto a line.
    QTransform fromUnit, toUnitOfSource;
    if (!FreeMeshData::fromHandle(sourceForm)->fromUnitSquareTransform(fromUnit)
        || !unitSquareMapOf(sourceForm, toUnitOfSource))
        return;

    QVector<vxGraphics> copies;
    QRectF bounds;
    vxGraphics sourceTemplate;
    int sourcePosition = -1;
    const QVector<vxGraphics> formChildren = childrenOf(sourceForm);
    for (const vxGraphics &control : glWidget->controlsOfType(CurveControlClassId)) {
        const vxGraphics curve = curveOfControl(control);
        if (!curve || curve->classId() != 0x01002400u)
            continue;
        const CurveData *data = curve.as<CurveData>();
        const vxGraphics copy = data->transformed(fromUnit);
        copy.as<CurveData>()->pen = data->pen;
        copy.as<CurveData>()->brush = data->brush;
        const QRectF box = copy.as<CurveData>()->boundingRect();
        if (!isFiniteRect(box))
            continue;
        copies.append(copy);
        bounds = bounds.isNull() ? box.adjusted(-10, -10, 10, 10)
                                 : bounds.united(box.adjusted(-10, -10, 10, 10));
        const vxGraphics owner = parentOf(curve);
        if (FreeCurveTemplate::isFreeCurveTemplate(owner)) {
            sourceTemplate = owner;
            sourcePosition = formChildren.indexOf(owner);
        }
    }
    if (copies.isEmpty() || !isFiniteRect(bounds) || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    QTransform toUnit;
    const QPolygonF corners({bounds.topLeft(), bounds.topRight(), bounds.bottomRight(),
                             bounds.bottomLeft()});
    const QPolygonF unit({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)});
    if (!QTransform::quadToQuad(corners, unit, toUnit))
        return;

    const vxGraphics made = sourcePosition < 0
                                ? newFreeCurveTemplate()
                                : settingsCopy(sourceTemplate, sourceTemplate->classId());
    if (!made)
        return;
    // Every curve of two nodes or more goes in; a shorter one is skipped, not an end of the list.
    for (const vxGraphics &copy : qAsConst(copies)) {
        copy.as<CurveData>()->setTransform(toUnit);
        FreeCurveTemplate::addCurve(made, copy);
    }

    const vxGraphics form = FreeMeshData::create(bounds);
    GraphicsBaseData *formBase = form.as<GraphicsBaseData>();
    QVector<vxGraphics> clones;
    if (sourcePosition < 0) {
        formBase->appendChild(made);
    } else {
        for (int i = 0; i < formChildren.size(); ++i) {
            if (i == sourcePosition) {
                formBase->appendChild(made);
                continue;
            }
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(formChildren.at(i));
            if (!t || !t->is_clone_strokes || t->sourceStrokes() != sourceTemplate)
                continue;
            const vxGraphics clone = cloneObject(formChildren.at(i));
            if (!StrokesTemplateData::fromHandle(clone))
                continue;
            formBase->appendChild(clone);
            clones.append(clone);
        }
    }
    // With the copy in the form, the clones can take it as their source.
    for (const vxGraphics &clone : qAsConst(clones)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(clone);
        const vxGraphics copiedSource = t->sourceStrokes();
        t->setSourceStrokes(made);
        // The copy may have brought a source of its own that no document holds.
        if (copiedSource && copiedSource != sourceTemplate && copiedSource != made
            && !copiedSource.as<GraphicsBaseData>()->parent())
            copiedSource->dispose();
    }

    glWidget->pushUndoCommand(
        new commAddToModel(QStringLiteral("clone to form"), layer, form, glWidget), true);
    glWidget->unselectAll(true);
    glWidget->setSelected(form, true, true);
}

vxGraphics vProjectHandler::convertInPlace(const vxGraphics &templ, const vxGraphics &form,
                                           int depth, HandmadeProgress &progress)
{
    const StrokesTemplateData *source = StrokesTemplateData::fromHandle(templ);
    QTransform toUnit;
    if (!source || !unitSquareMapOf(form, toUnit))
        return vxGraphics();
    const vxGraphics made = settingsCopy(templ, ClassIds::FreeCurveTemplate);
    if (!FreeCurveTemplate::isFreeCurveTemplate(made)) {
        if (made)
            made->dispose();
        return vxGraphics();
    }
    for (const vxGraphics &curve : FreeCurveTemplate::curves(made))
        FreeCurveTemplate::removeCurve(made, curve);
    made->setIntProperty(FreeStrokesTemplateData::TypeConvId, 0);

    outlineStrokesInto(*source, toUnit, made, progress);

    // The clones are found before the replacement, which points them at the new template.
    QVector<vxGraphics> clones;
    for (const vxGraphics &sibling : childrenOf(form)) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(sibling);
        if (sibling != templ && t && t->is_clone_strokes && t->sourceStrokes() == templ)
            clones.append(sibling);
    }

    GraphicsGroupData *group = groupOf(form);
    const int index = group->childList().indexOf(templ);
    if (StrokesGroupData *strokes = StrokesGroupData::fromHandle(form))
        strokes->replaceTemplate(made, templ);
    else if (index >= 0)
        group->insertChild(index, made);
    GraphicsBaseData::setParent(made, form);
    StrokesTemplateData::invalidateHandle(made, 47);
    made->markChanged();

    // The strokes clones of the template are converted with it, in the same step: undone apart,
    // they would leave a half-converted form. A clone of a clone cannot be, but a chain that
    // loops back must not recurse for ever.
    if (depth < 8) {
        for (const vxGraphics &clone : qAsConst(clones))
            convertInPlace(clone, form, depth + 1, progress);
    }
    return made;
}

vxGraphics vProjectHandler::convertToHandmade(const vxGraphics &templ)
{
    const vxGraphics form = parentOf(templ);
    // A form without a unit-square map has no place for the outlines: nothing is converted.
    QTransform toUnit;
    if (!glWidget || !StrokesTemplateData::fromHandle(templ) || !unitSquareMapOf(form, toUnit)
        || !freeCurveKindMade())
        return vxGraphics();
    // The strokes of the template and of the clones converted with it.
    qint64 strokes = groupOf(templ)->childCount();
    for (const vxGraphics &sibling : childrenOf(form)) {
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(sibling);
        if (sibling != templ && t && t->is_clone_strokes && t->sourceStrokes() == templ)
            strokes += t->childCount();
    }
    HandmadeProgress progress(strokes);
    vEnvironment *hub = vEnvironment::instance();
    emit hub->setBlockUpdatesRequest(true);
    ProgressClock::restart();
    hub->beginRendering(HandmadeProgress::title());

    auto *command = new commChangeObject(QStringLiteral("convert to handmade"), form, glWidget);
    vxGraphics made;
    {
        // The form's children change: a pass walking them breaks off first.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        made = convertInPlace(templ, form, 0, progress);
    }
    if (made)
        hub->reportProgress(HandmadeProgress::title(), 100);
    hub->finishRendering(bool(made));
    emit hub->setBlockUpdatesRequest(false);
    if (!made) {
        delete command;
        return vxGraphics();
    }
    command->storeAfterState();
    glWidget->pushUndoCommand(command, true);
    glWidget->removeControls(CurveControlClassId);
    return made;
}

void vProjectHandler::convertToHandmade()
{
    if (!glWidget)
        return;
    const QVector<vxGraphics> selected = selectedObjects();
    if (selected.size() != 1 || !StrokesTemplateData::fromHandle(selected.first()))
        return;
    const vxGraphics made = convertToHandmade(selected.first());
    if (!made)
        return;
    glWidget->unselectAll(false);
    glWidget->setSelected(made, true, true);
    vEnvironment *hub = vEnvironment::instance();
    emit hub->modelChanged();
    emit hub->updateWorkspace();
    emit hub->updateUIRequest();
}
