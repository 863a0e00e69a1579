/*
 * Links two class ids to the templates that build their objects; nothing registers itself at
 * static initialisation, so registerStrokesKinds() must be called explicitly.
 */
#include "strokes/StrokesKinds.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "strokes/OrvexLayerData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/VectorMaskGeometry.h"

void registerStrokesKinds()
{
    registerGraphicsCreator(ClassIds::StrokesGroup, makeGraphicsObject<StrokesGroupData>);
    registerVectorMaskGeometry();
    registerGraphicsCreator(ClassIds::OrvexLayer, makeGraphicsObject<OrvexLayerData>);
}
