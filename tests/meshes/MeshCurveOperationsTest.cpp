/*
 * Checks that objectProperty returns a stored value, and otherwise the caller's fallback.
 */
#include "meshes/MeshCurveOperations.h"
#include "curves/CurveData.h"

#include <gtest/gtest.h>

TEST(MeshCurveOperations, ObjectPropertyFallsBackForNullAndUnknownIds)
{
    vxGraphics curve = CurveData::create();
    curve->setProperty(0x11000001u, QVariant(2.5));
    EXPECT_EQ(objectProperty(curve, 0x11000001u, QVariant(7)).toDouble(), 2.5);
    // This id was never set, so the fallback 7 comes back.
    EXPECT_EQ(objectProperty(curve, 0x11000002u, QVariant(7)).toInt(), 7);
    EXPECT_EQ(objectProperty(vxGraphics(), 0x11000001u, QVariant("none")).toString(),
              QString("none"));
}
