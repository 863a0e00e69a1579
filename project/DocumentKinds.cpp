#include "project/DocumentKinds.h"

#include "curves/CurveKinds.h"
#include "meshes/MeshKinds.h"
#include "strokes/StrokesKinds.h"
#include "templates/TemplateKinds.h"

#include <mutex>

void registerDocumentKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerCurveKinds();
        registerStrokesKinds();
        registerTemplateKinds();
        registerMeshKinds();
    });
}
