#include "model/MaskCurveList.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlIoContext.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

// The list does not look at what kind of object a mask curve is, and groups are objects the
// factory always makes, so they stand in for curves here.
vxGraphics maskCurve(const QString &caption)
{
    vxGraphics curve = GraphicsGroupData::create();
    curve->caption = caption;
    return curve;
}

class CountingMask : public MaskCurveList
{
public:
    void maskChanged() override { ++changes; }
    int changes = 0;
};

QStringList captions(const QVector<vxGraphics> &list)
{
    QStringList result;
    for (const vxGraphics &object : list)
        result << object->caption;
    return result;
}

} // namespace

TEST(MaskCurveListTest, EveryChangeOfTheListReachesTheOwner)
{
    CountingMask mask;
    mask.addCurve(maskCurve("a"));
    mask.addCurves({maskCurve("b"), maskCurve("c")});
    EXPECT_EQ(captions(mask.curves()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(mask.changes, 2);
    mask.clearCurves();
    EXPECT_FALSE(mask.hasCurves());
    EXPECT_EQ(mask.changes, 3);
}

TEST(MaskCurveListTest, CurvesRoundTripInOrderAndBelongToTheOwner)
{
    CountingMask written;
    written.addCurves({maskCurve("outer"), maskCurve("hole")});
    QDomDocument document;
    QDomElement element = document.createElement("VectorMask");
    XmlIoContext writeContext;
    written.writeCurvesXml(element, document, &writeContext);

    const QDomNodeList children = element.childNodes();
    ASSERT_EQ(children.size(), 2);
    for (int i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children.at(i).toElement().tagName(), "curve");
        EXPECT_FALSE(children.at(i).toElement().hasAttribute("href_id"));
    }

    const vxGraphics owner = GraphicsGroupData::create();
    CountingMask read;
    read.addCurve(maskCurve("stale"));
    XmlIoContext readContext;
    EXPECT_TRUE(read.readCurvesXml(element, &readContext, owner));
    EXPECT_EQ(captions(read.curves()), QStringList({"outer", "hole"}));
    for (const vxGraphics &curve : read.curves())
        EXPECT_EQ(curve.as<GraphicsBaseData>()->parent(), owner);
    for (const vxGraphics &curve : read.curves())
        GraphicsBaseData::setParent(curve, vxGraphics());
}

TEST(MaskCurveListTest, ElementsThatAreNoObjectsAreSkipped)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<VectorMask>"
                       "<curve/>"
                       "<curve type=\"16777472\" caption=\"kept\"><Objects/></curve>"
                       "<curve type=\"-5\"/>"
                       "<whatever type=\"16777472\" caption=\"any name\"/>"
                       "<curve type=\"4294967295\"/>"
                       "</VectorMask>")));
    CountingMask mask;
    XmlIoContext context;
    EXPECT_TRUE(mask.readCurvesXml(document.documentElement(), &context, vxGraphics()));
    EXPECT_EQ(captions(mask.curves()), QStringList({"kept", "any name"}));
}
