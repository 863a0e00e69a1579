// New forms, layers and templates made by the handler for the tools, the menus and the hub.

#include "project/vProjectHandler.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/GeometryFunctions.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "project/UndoCommands.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <cmath>

namespace {

bool isUsableRect(const QRectF &rect)
{
    return isFiniteRect(rect) && rect.width() > 0 && rect.height() > 0;
}

} // namespace

vxGraphics vProjectHandler::createForm(const vxGraphics &parent, const QRectF &rectangle,
                                       bool notify, bool movable)
{
    // A drag to the left or upwards spans the same rectangle as one to the right; a form of no
    // area or of non-finite corners would have no unit-square map.
    const QRectF rect = rectangle.normalized();
    if (!parent || !glWidget || !isUsableRect(rect))
        return {};

    const vxGraphics form = FreeMeshData::create(rect);
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
    if (!strokes)
        return {};

    // The mask starts as the whole form, switched off, so that painting it later only has to
    // switch it on.
    const vxGraphics outline = CurveData::fromRect(rect, Qt::black, QColor(0, 0, 0, 0));
    const vxGraphics maskGroup = GraphicsGroupData::create({outline});
    strokes->setMaskPicture(maskGroup);
    strokes->setMaskEnabled(false);
    if (strokes->is_transparent) {
        strokes->is_transparent = false;
        strokes->maskDirty = true;
        strokes->invalidate(8);
    }
    strokes->enbl_move = movable;
    form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());

    glWidget->pushUndoCommand(
        new commAddToModel(QStringLiteral("Create Form"), parent, form, glWidget), notify);
    glWidget->unselectAll(false);
    glWidget->selectObjects({form}, notify);

    auto *hub = vEnvironment::instance();
    emit hub->transactionFinished();
    emit hub->itemsAdded();
    return form;
}

vxGraphics vProjectHandler::createLayer(const vxGraphics &parent)
{
    if (!parent || !glWidget)
        return {};
    const vxGraphics layer = LrSectionData::create();
    glWidget->pushUndoCommand(
        new commAddToModel(QStringLiteral("Create Layer"), parent, layer, glWidget), true);
    auto *hub = vEnvironment::instance();
    emit hub->transactionFinished();
    emit hub->itemsAdded();
    return layer;
}

vxGraphics vProjectHandler::addTemplate(const vxGraphics &object)
{
    if (!object || !glWidget)
        return {};
    // A template selected: the new one goes in front of its predecessor, into its group.
    vxGraphics target = object;
    int position = 0;
    if ((object->classId() & ClassIds::TemplateFamily) == ClassIds::TemplateFamily) {
        target = object.as<GraphicsBaseData>()->parent();
        position = indexInParent(object) - 1;
    }
    if (!target || !StrokesGroupData::fromHandle(target))
        return {};

    const vxGraphics added = LinearStrokesTemplateData::create();
    // The command appends for a negative index; here a negative position means the front.
    glWidget->pushUndoCommand(new commAddToModel(QStringLiteral("Add %1")
                                                     .arg(GraphicsData::captionOf(added)),
                                                 std::max(position, 0), target, added, glWidget),
                              true);
    glWidget->unselectAll(false);
    glWidget->selectObjects({added}, true);
    auto *hub = vEnvironment::instance();
    emit hub->startRender();
    emit hub->itemsAdded();
    return added;
}

void vProjectHandler::_create_form_requested(TGraphicsBase parent, QRectF rect, bool notify,
                                             TGraphicsBase &out)
{
    out = createForm(parent, rect, notify, true);
}
