#include "panels/CanvasToolServices.h"

#include "canvas/CanvasServices.h"
#include "panels/SelectionFrameData.h"
#include "project/CurveControlData.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"
#include "project/MaskCommands.h"
#include "project/MaskActions.h"
#include "project/UndoCommands.h"
#include "qmlbridge/ObjectRegistry.h"

#include <QUndoStack>

void installCanvasServices()
{
    CanvasServices &services = canvasServices();
    services.moveCommand = [](const QString &text, const QList<TGraphicsBase> &objects,
                              const QTransform &transform, vGLWidget *canvas) -> QUndoCommand * {
        return new commChangeTransformation(text, objects, transform, canvas);
    };
    services.objectLookup = [](quint32 id) { return objectById(id); };
    services.makeFrame = [](QWidget *canvas) { return SelectionFrameData::create(canvas); };
    installCurveControls();
    services.editMask = [](const CanvasServices::MaskEdit &edit, vGLWidget *canvas) {
        if (!canvas)
            return vxGraphics();
        // A copy of the default strokes: the new form must not share the hub's own object.
        auto *command = new commEditMask(edit.section, edit.form,
                                         vEnvironment::instance()->newDefaultStrokes(), edit.path,
                                         edit.pen, edit.brush, edit.rectangle, edit.transform,
                                         edit.mode, edit.growingAllowed, canvas);
        canvas->pushUndoCommand(command, true);
        // A command the stack dropped as obsolete is deleted and no longer ours to read.
        QUndoStack *stack = canvas->undoStack();
        if (stack->index() < 1 || stack->command(stack->index() - 1) != command)
            return vxGraphics();
        return command->form();
    };
    services.maskEdit = recordMaskEdit;
}
