/*
 * Fills the object factory by calling one registration function per family, the free curve kind
 * last, behind a once flag; the free curve step can also be run on its own, outside that flag.
 */
#include "project/DocumentKinds.h"

#include "curves/CurveKinds.h"
#include "meshes/MeshKinds.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "project/CurveCommands.h"
#include "strokes/StrokesKinds.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/TemplateKinds.h"

#include <mutex>

void registerDocumentKinds()
{
    static std::once_flag once;
    // A second thread arriving meanwhile waits here until the first has finished, so it too
    // returns with the kinds registered.
    std::call_once(once, [] {
        registerCurveKinds();
        registerStrokesKinds();
        registerTemplateKinds();
        registerMeshKinds();
        registerFreeCurveKind();
    });
}

void registerFreeCurveKind()
{
    registerGraphicsCreator(ClassIds::FreeCurveTemplate,
                            makeGraphicsObject<FreeCurveStrokesTemplateData>);
    // Curve edits refresh the strokes of the free kind through its own builder.
    FreeCurveTemplate::setStrokesBuilder([](const vxGraphics &templ, bool keepList) {
        if (FreeStrokesTemplateData *t = FreeStrokesTemplateData::of(templ))
            t->buildStrokesFromCurves(keepList);
    });
}
