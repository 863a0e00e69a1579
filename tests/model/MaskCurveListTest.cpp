/*
 * Checks the list of curves behind a vector mask: that changes are announced through maskChanged,
 * that a written list reads back in order, and that reading drops entries that are no curves.
 * Reading makes the given owner the parent of the curves, so the tests that pass an owner end by
 * setting those parents back to null; curve and owner would otherwise stay linked.
 */
#include "model/MaskCurveList.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

// A curve made through the factory, as a file would make it; the list itself needs no nodes.
vxGraphics maskCurve(const QString &caption)
{
    vxGraphics curve = createGraphicsObject(ClassIds::Curve);
    curve->caption = caption;
    return curve;
}

// The hook does nothing but count, so the tests see how often the list reports a change, not what
// changed.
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
    // Two curves in one call are one change: 1 for addCurve, 1 for addCurves and 1 for clearCurves
    // make 3.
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
    // Reading replaces the list: this curve must be gone afterwards, not stand before the two that
    // are read.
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
    // The type attribute decides, not the tag: the entry named whatever is kept because it has a
    // curve's type. A missing, negative or unknown type skips that entry alone, and the read still
    // returns true.
    ASSERT_TRUE(
        document.setContent(QStringLiteral("<VectorMask>"
                                           "<curve/>"
                                           "<curve type=\"16786432\" caption=\"kept\"/>"
                                           "<curve type=\"-5\"/>"
                                           "<whatever type=\"16786432\" caption=\"any name\"/>"
                                           "<curve type=\"4294967295\"/>"
                                           "</VectorMask>")));
    CountingMask mask;
    XmlIoContext context;
    EXPECT_TRUE(mask.readCurvesXml(document.documentElement(), &context, vxGraphics()));
    EXPECT_EQ(captions(mask.curves()), QStringList({"kept", "any name"}));
}

TEST(MaskCurveListTest, ObjectsThatAreNoCurvesAreSkipped)
{
    // A group, a picture, the owner by reference and a curve of the older rounded-rectangle
    // class, which reads as a curve.
    const vxGraphics owner = GraphicsGroupData::create();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<VectorMask>"
                       "<curve type=\"16777472\" caption=\"group\"><Objects/></curve>"
                       "<curve type=\"16777728\" caption=\"picture\"/>"
                       "<curve type=\"16777472\" href_id=\"7\"/>"
                       "<curve type=\"16786438\" caption=\"rounded\"/>"
                       "<curve type=\"16786432\" caption=\"plain\"/>"
                       "</VectorMask>")));
    CountingMask mask;
    XmlIoContext context;
    // Id 7 leads to the owner itself, a group. Taking that reference would put the owner into its
    // own list, so a resolved reference has to pass the kind check just like an object read in
    // full.
    context.objects.insert(7, owner);
    EXPECT_TRUE(mask.readCurvesXml(document.documentElement(), &context, owner));
    EXPECT_EQ(captions(mask.curves()), QStringList({"rounded", "plain"}));
    for (const vxGraphics &curve : mask.curves())
        GraphicsBaseData::setParent(curve, vxGraphics());
}
