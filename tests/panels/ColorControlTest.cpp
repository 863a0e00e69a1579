/*
 * Drives the mode box and the picker of a ColorControl with keys and direct calls, then reads the
 * result back from the template data. Starting modes and colours are set before the templates are
 * added, because adding them is what loads the control. The palette test also watches the signals,
 * the undo stack and a continuity bar of the same templates, which has to follow the new colour.
 */
#include "panels/ColorControl.h"
#include "panels/ColorPicker.h"
#include "panels/LineAdvancedControl.h"
#include "panels/LineControl.h"

#include "WidgetControlsSupport.h"

#include <QComboBox>
#include <QSignalSpy>

namespace {

// Chooses an entry by keyboard, as a user would. The index must be one the box has: the loops
// below run until it is reached, so one out of range would never end.
void choose(QComboBox *box, int index)
{
    box->setFocus();
    // One key for the ends, so that no entry in between is chosen on the way.
    if (index == box->count() - 1)
        QTest::keyClick(box, Qt::Key_End);
    else if (index == 0)
        QTest::keyClick(box, Qt::Key_Home);
    // Does nothing when End or Home has already reached the entry.
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

TEST(ColorControl, PaletteWritesTheColourWithoutAnUndoStep)
{
    // Only templates 0 and 1 go into the controls; template 2 stays out to show that an edit goes
    // no further.
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 3);
    LineAdvancedControl continuity;
    continuity.addObject(mesh.templates[0]);
    continuity.addObject(mesh.templates[1]);
    showWindow(&continuity, QSize(320, 28));
    ColorControl control;
    control.addObject(mesh.templates[0]);
    control.addObject(mesh.templates[1]);
    showWindow(&control, QSize(260, 29));
    EXPECT_EQ(control.colorMode->currentIndex(), 0);
    EXPECT_FALSE(control.colorPicker->isVisible());
    // The spies are made after loading, so they count only what the choices below emit.
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    QSignalSpy started(&control.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy hubColour(vEnvironment::instance(), &vEnvironment::colorChanged);

    choose(control.colorMode, 2);
    EXPECT_TRUE(control.colorPicker->isVisible());
    // Entry 2 writes the mode together with the picker's colour, opaque red, though neither
    // template had a colour set.
    for (int i : {0, 1}) {
        EXPECT_EQ(templ(mesh.templates[i])->color_mode, 2);
        EXPECT_EQ(templ(mesh.templates[i])->color, 0xffff0000u);
        EXPECT_TRUE(templ(mesh.templates[i])->colorDirty);
    }
    EXPECT_EQ(templ(mesh.templates[2])->color_mode, 0);
    EXPECT_EQ(recording.stack()->count(), 0);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(hubColour.count(), 1);

    // The continuity bar of the same templates took the new strokes colour.
    EXPECT_EQ(continuity.lineControl->color(), QColor(Qt::red));
    LineControl *bar = continuity.lineControl;
    const QImage image = bar->grab().toImage();
    saveGrab(bar, QStringLiteral("continuity-after-palette.png"));
    const int W = bar->scaleWidget->width();
    // Halfway between the two handles: values run from 0 to 255 over the scale's width, shifted by
    // 5. With W = 255 and values 200 and 100 this is 5 + 150 = 155.
    const int between = 5 + int(W * (bar->upValue() + bar->downValue()) / 2 / 255);
    EXPECT_EQ(QColor(image.pixel(between, bar->scaleWidget->y() + 2)), QColor(Qt::red));

    choose(control.colorMode, 0);
    EXPECT_FALSE(control.colorPicker->isVisible());
    EXPECT_EQ(templ(mesh.templates[0])->color_mode, 0);
    EXPECT_EQ(templ(mesh.templates[0])->color, 0xffff0000u) << "the colour stays as it was";
    EXPECT_EQ(recording.stack()->count(), 0);
}

TEST(ColorControl, PickedColourIsWrittenToEveryTemplate)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 2);
    // The templates start with different colours: the picker shows that of the first one added,
    // and the second's 0 would reveal a write during loading.
    templ(mesh.templates[0])->color_mode = 2;
    templ(mesh.templates[0])->color = 0xff00ff00u;
    templ(mesh.templates[1])->color_mode = 2;
    ColorControl control;
    control.addObject(mesh.templates[0]);
    control.addObject(mesh.templates[1]);
    showWindow(&control, QSize(260, 29));
    EXPECT_EQ(control.colorPicker->currentColor(), QColor(0, 255, 0));
    EXPECT_EQ(templ(mesh.templates[1])->color, 0u) << "loading wrote nothing";
    control.colorPicker->setCurrentColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(templ(mesh.templates[1])->color, 0xff123456u);
    EXPECT_EQ(templ(mesh.templates[0])->color, 0xff123456u);
}

TEST(ColorControl, ModesWithoutAnEntryLoadWithNoneCurrent)
{
    // The box has entries 0 to 2, so 3 is the first value past the end. The stored mode must
    // survive loading until an entry is really chosen.
    for (int mode : {3, 7, -4}) {
        RecordingCanvas recording;
        TemplateMesh mesh(recording, 1);
        templ(mesh.templates[0])->color_mode = mode;
        ColorControl control;
        control.addObject(mesh.templates[0]);
        EXPECT_EQ(control.colorMode->currentIndex(), -1) << mode;
        EXPECT_TRUE(control.colorPicker->isHidden());
        EXPECT_EQ(templ(mesh.templates[0])->color_mode, mode);
        control.colorMode->setCurrentIndex(1);
        EXPECT_EQ(templ(mesh.templates[0])->color_mode, 1);
    }
}
