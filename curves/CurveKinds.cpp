/*
 * Pairs the class id of each curve kind here with the creator instantiated for its data class.
 */
#include "curves/CurveKinds.h"

#include "curves/CurveData.h"
#include "curves/MeshRndRoundedRectMaskData.h"
#include "curves/NodeXYData.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"

// Creators are handed over uncalled, so this builds no curves.
void registerCurveKinds()
{
    registerGraphicsCreator(ClassIds::Curve, makeGraphicsObject<CurveData>);
    registerGraphicsCreator(ClassIds::NodeXY, makeGraphicsObject<NodeXYData>);
    registerGraphicsCreator(ClassIds::MeshRoundedRectMask,
                            makeGraphicsObject<MeshRndRoundedRectMaskData>);
}
