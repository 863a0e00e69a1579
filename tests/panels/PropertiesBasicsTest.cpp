#include "panels/PropertiesBasics.h"
#include "panels/LineStyleControl.h"

#include "WidgetControlsSupport.h"

#include <QComboBox>

namespace {

// Counts what the base asks of a control.
struct CountingControl : PropertiesBasics
{
    void load(const vxGraphics &object) override { loaded.append(object); }
    QList<vxGraphics> loaded;
};

} // namespace

TEST(PropertiesBasics, OnlyTheFirstObjectIsLoaded)
{
    const vxGraphics a = linearTemplate(1, 0), b = linearTemplate(2, 0), c = linearTemplate(3, 0);
    CountingControl control;
    control.addObject(a);
    control.addObject(b);
    EXPECT_EQ(control.loaded, QList<vxGraphics>{a});
    EXPECT_EQ(control.objectList(), (QList<vxGraphics>{a, b}));

    control.replaceObject(b, c);
    EXPECT_EQ(control.objectList(), (QList<vxGraphics>{a, c}));
    control.replaceObject(b, a);
    EXPECT_EQ(control.objectList(), (QList<vxGraphics>{a, c})) << "an object not in the list";
    EXPECT_EQ(control.loaded.size(), 1) << "a replacement is not loaded";
}

// A template whose kind changed is replaced in the controls by the hub's changedTemplate, so the
// next edit reaches the new object.
TEST(PropertiesBasics, ChangedTemplateReachesTheControls)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    LineStyleControl control;
    control.addObject(mesh.templates[0]);
    const vxGraphics replacement = linearTemplate(7, 0);
    emit vEnvironment::instance()->changedTemplate(mesh.templates[0], replacement);
    EXPECT_EQ(control.objectList().first(), replacement);
    control.curveCup->setCurrentIndex(1);
    EXPECT_EQ(templ(replacement)->curve_cup, 1);
    EXPECT_EQ(templ(mesh.templates[0])->curve_cup, 0);
}
