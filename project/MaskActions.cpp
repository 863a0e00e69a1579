#include "project/MaskActions.h"

#include "canvas/MaskEditRequest.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/vEnvironment.h"
#include "project/MaskCommands.h"
#include "project/MeshCommands.h"
#include "project/UndoSnapshot.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"

#include <QUndoStack>

namespace {

constexpr quint32 FormClassId = 0x01004101u;

// Walks the selection and records one step per form (mode 1 invert, 2 contract, 3 expand,
// 4 border).
class MaskAcceptor : public vxObjectAcceptor
{
public:
    MaskAcceptor(vGLWidget *canvas, int mode, int width) : canvas(canvas), mode(mode), width(width)
    {}

    bool visit(const vxGraphics &object) override
    {
        if (!object || object->classId() != FormClassId)
            return false;
        StrokesGroupData *g = StrokesGroupData::fromHandle(object);
        // The operations refuse a form whose mask is off: a step for it would change nothing
        // and still fill the history.
        if (!g || !g->mask_enabled)
            return false;
        const QImage beforeImage = g->maskMap;
        const QRect beforeRect = g->mask_map_rect.toRect();
        {
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            switch (mode) {
            case 1:
                text = QStringLiteral("Invert");
                g->invertMask();
                break;
            case 2:
                text = QStringLiteral("Contract");
                g->maskContract(width);
                break;
            case 3:
                text = QStringLiteral("Expand");
                g->maskExpand(width);
                break;
            default:
                text = QStringLiteral("Boder");
                g->maskBorder(width);
                break;
            }
        }
        canvas->pushUndoCommand(new commStoreMask(text, beforeRect, beforeImage,
                                                  g->mask_map_rect.toRect(), g->maskMap, object,
                                                  canvas),
                                false);
        changed = true;
        return false;
    }

    vGLWidget *canvas;
    int mode;
    int width;
    QString text;
    bool changed = false;
};

} // namespace

void recordMaskEdit(MaskEditRequest &request, vGLWidget *canvas)
{
    request.pushed = false;
    request.result.reset();
    if (!canvas)
        return;
    if (request.kind == MaskEditRequest::VectorCurve) {
        // Mode 3 without a form makes one in the section around the curve.
        const bool newForm = request.mode == 3 && !request.form && request.section;
        if (!request.curve || (!request.form && !newForm))
            return;
        auto *command = new commEditVectorMask(request.text, request.curve, request.mode,
                                               request.section, request.form, canvas);
        canvas->pushUndoCommand(command, request.notify);
        QUndoStack *stack = canvas->undoStack();
        if (stack->index() < 1 || stack->command(stack->index() - 1) != command)
            return;
        request.result = command->form();
        request.pushed = true;
        return;
    }
    // The step itself switches a form's mask on, so its undo leaves a form whose mask was off
    // as it was.
    auto *command = new commEditMask(request.section, request.form, request.sourceStrokes,
                                     request.path, request.pen, request.brush, request.pictureRect,
                                     request.pictureTransform, request.mode,
                                     request.growingAllowed, canvas);
    canvas->pushUndoCommand(command, request.notify);
    // A command the stack dropped as obsolete is deleted and no longer ours to read.
    QUndoStack *stack = canvas->undoStack();
    if (stack->index() < 1 || stack->command(stack->index() - 1) != command)
        return;
    request.result = command->form();
    request.pushed = true;
}

// The Mask menu -----------------------------------------------------------------------------------

void vProjectHandler::maskOperation(int mode, int width)
{
    vGLWidget *c = canvas();
    if (c && c->document()) {
        emit vEnvironment::instance()->breakRender();
        MaskAcceptor acceptor(c, mode, width);
        if (const vxGraphics selection = c->selectionGroup(false))
            selection->accept(&acceptor);
    }
    emit vEnvironment::instance()->startRender();
}

void vProjectHandler::maskInvert()
{
    maskOperation(1, -1);
}

void vProjectHandler::maskContract(int width)
{
    maskOperation(2, width);
}

void vProjectHandler::maskExpand(int width)
{
    maskOperation(3, width);
}

void vProjectHandler::maskBorder(int width)
{
    maskOperation(4, width);
}

// Insert Edge -------------------------------------------------------------------------------------

void vProjectHandler::insertEdge(int side)
{
    static const char *const texts[] = {"insert edge above", "insert edge under",
                                        "insert edge to left", "insert edge to right"};
    vGLWidget *c = canvas();
    vxGraphics control;
    if (!c || side < 0 || side > 3 || !c->findControl(CurveControlClassId, control))
        return;
    // The curve under edit: the curve control answers it through the control hooks it installs.
    const vxGraphics edge = curveOfControl(control);
    const vxGraphics form = edge ? edge.as<GraphicsBaseData>()->parent() : vxGraphics();
    if (!FreeMeshData::fromHandle(form) || form->classId() != FormClassId)
        return;
    // Above and under need a row edge, left and right a column edge: an edge of the other
    // direction gives no place to insert at, and no step.
    const bool rowSide = side == 0 || side == 1;
    if ((rowSide ? FreeMeshData::rowEdgesOf(form) : FreeMeshData::columnEdgesOf(form))
            .indexOf(edge) < 0)
        return;
    c->pushUndoCommand(new commInsertEdge(QString::fromLatin1(texts[side]), side, edge, form, c),
                       true);
}

void vProjectHandler::insertEdgeAbove()
{
    insertEdge(0);
}

void vProjectHandler::insertEdgeUnder()
{
    insertEdge(1);
}

void vProjectHandler::insertEdgeLeft()
{
    insertEdge(2);
}

void vProjectHandler::insertEdgeRight()
{
    insertEdge(3);
}
