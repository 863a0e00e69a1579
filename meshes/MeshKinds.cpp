/*
 * Enters the mesh creators in the object factory under their class ids and hands the environment a
 * builder for default strokes.
 */
#include "meshes/MeshKinds.h"

#include "meshes/CurlMeshData.h"
#include "meshes/FreeMeshData.h"
#include "meshes/HiddenLayerData.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "templates/LinearStrokesTemplateData.h"

void registerMeshKinds()
{
    registerGraphicsCreator(ClassIds::CurlMesh, makeGraphicsObject<CurlMeshData>);
    registerGraphicsCreator(ClassIds::FreeMesh, makeGraphicsObject<FreeMeshData>);
    registerGraphicsCreator(ClassIds::HiddenLayer, makeGraphicsObject<HiddenLayerData>);
    // The lambda captures nothing, so it stays valid after this function returns.
    vEnvironment::instance()->setDefaultStrokesMaker([] {
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        return mesh;
    });
}
