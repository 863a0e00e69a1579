/*
 * Fills the shared canvasServices() table with callbacks through which canvas code builds
 * transformation commands, looks objects up by id, makes selection frames and records mask and
 * pencil edits.
 */
#include "panels/CanvasToolServices.h"

#include "canvas/CanvasServices.h"
#include "panels/SelectionFrameData.h"
#include "project/CurveControlData.h"
#include "project/MaskActions.h"
#include "project/PencilSteps.h"
#include "project/UndoCommands.h"
#include "qmlbridge/ObjectRegistry.h"

void installCanvasServices()
{
    CanvasServices &services = canvasServices();
    services.moveCommand = [](const QString &text, const QList<TGraphicsBase> &objects,
                              const QTransform &transform, vGLWidget *canvas) -> QUndoCommand * {
        // The command is only built here, not pushed; the caller receives the raw pointer.
        return new commChangeTransformation(text, objects, transform, canvas);
    };
    services.objectLookup = [](quint32 id) { return objectById(id); };
    services.makeFrame = [](QWidget *canvas) { return SelectionFrameData::create(canvas); };
    installCurveControls();
    services.maskEdit = recordMaskEdit;
    services.pencilEdit = recordPencilEdit;
}
