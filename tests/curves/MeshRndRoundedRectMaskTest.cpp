/*
 * Creates a rounded-rectangle mask through the object factory, gives it three nodes, and sends it
 * through XML and cloning to show that its class code and curve data survive.
 */
#include "curves/MeshRndRoundedRectMaskData.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"

#include <gtest/gtest.h>

#include <QDomDocument>

TEST(MeshRndRoundedRectMask, ReadsWritesAndCopiesAsACurveUnderItsOwnCode)
{
    const vxGraphics made = createGraphicsObject(ClassIds::MeshRoundedRectMask);
    ASSERT_TRUE(dynamic_cast<MeshRndRoundedRectMaskData *>(made.data()));
    EXPECT_EQ(made->classId(), 0x01002406u);
    EXPECT_EQ(made.as<CurveData>()->nodeCount(), 0);

    CurveData &curve = *made.as<CurveData>();
    curve.nodes = {CurveNode(0, 0, NodeKind::Anchor), CurveNode(10, 0, NodeKind::Anchor),
                   CurveNode(10, 5, NodeKind::Anchor)};
    curve.closed = true;
    // The nodes and the closed flag were set directly on the fields, so the curve is refreshed
    // before it is written or cloned.
    curve.refresh();

    QDomDocument document;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(made, element, typeNameOf(made), document, &writeContext);
    EXPECT_EQ(element.tagName(), "MeshRoundedRectMask");
    XmlIoContext readContext;
    const vxGraphics read = readGraphicsObject(element, &readContext);
    // The node checks below would also hold for a plain curve; this cast shows that the tag led
    // back to the derived class.
    ASSERT_TRUE(dynamic_cast<MeshRndRoundedRectMaskData *>(read.data()));
    const CurveData &copy = *read.as<CurveData>();
    EXPECT_EQ(copy.nodeCount(), 3);
    EXPECT_TRUE(copy.closed);
    EXPECT_EQ(copy.nodes.at(2).point(), QPointF(10, 5));

    const vxGraphics cloned = cloneObject(made);
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->classId(), 0x01002406u);
}
