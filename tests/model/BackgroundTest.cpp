/*
 * Checks a page background object by building it in three ways and reading its properties back. It
 * comes from the factory by class id, from a create call with an area and an outside colour, and
 * from XML. Setting the page colour is checked through the update state, which the test resets
 * itself.
 */
#include "model/BackgroundData.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"

#include <gtest/gtest.h>

#include <QDomDocument>

TEST(Background, FactoryMakesItWithTheDefaults)
{
    EXPECT_EQ(typeName(ClassIds::Background), QStringLiteral("Background"));
    const vxGraphics made = createGraphicsObject(ClassIds::Background);
    ASSERT_TRUE(made);
    // The class is asserted before the loop casts with as<BackgroundData>, so a wrong object ends
    // the test here.
    ASSERT_EQ(made->classId(), ClassIds::Background);
    const vxGraphics copy(made->newInstance());
    for (const vxGraphics &object : {made, copy}) {
        auto *background = object.as<BackgroundData>();
        EXPECT_EQ(background->boundingRect(), QRectF(-10000, -10000, 20000, 20000));
        EXPECT_EQ(background->color(), QColor(Qt::white));
        EXPECT_EQ(background->outsideColor(), QColor(Qt::white));
    }
}

TEST(Background, CreatedWithAnAreaAndOutsideColourTheWhitePage)
{
    const vxGraphics object = BackgroundData::create(QRectF(-5, -6, 70, 80), Qt::darkGray);
    auto *background = object.as<BackgroundData>();
    EXPECT_EQ(background->boundingRect(), QRectF(-5, -6, 70, 80));
    EXPECT_EQ(background->outsideColor(), QColor(Qt::darkGray));
    EXPECT_EQ(background->color(), QColor(Qt::white));
}

TEST(Background, SettingThePageColourAlwaysMarksItChanged)
{
    const vxGraphics object = BackgroundData::create(QRectF(0, 0, 10, 10), Qt::gray);
    auto *background = object.as<BackgroundData>();
    // The second yellow equals the colour already set, and the state is put back to clean each
    // time, so UpdateChanged can only come from setColor, which must not skip equal values.
    for (const QColor &color : {QColor(Qt::yellow), QColor(Qt::yellow)}) {
        background->updateState = UpdateClean;
        background->setColor(color);
        EXPECT_EQ(background->color(), color);
        EXPECT_EQ(background->updateState, UpdateChanged);
    }
}

TEST(Background, ReadsBackFromXmlAsABackground)
{
    const vxGraphics object = BackgroundData::create(QRectF(0, 0, 10, 10), Qt::gray);
    object->caption = QStringLiteral("page");
    QDomDocument document;
    XmlIoContext context;
    QDomElement element;
    writeGraphicsObject(object, element, typeNameOf(object), document, &context);
    EXPECT_EQ(element.tagName(), QStringLiteral("Background"));
    // Reading gets a context of its own, so nothing can carry over from writing. Only class and
    // caption are compared afterwards, not the area or the colours.
    XmlIoContext readContext;
    const vxGraphics read = readGraphicsObject(element, &readContext);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->classId(), ClassIds::Background);
    EXPECT_EQ(read->caption, QStringLiteral("page"));
}
