/*
 * Checks that the mask controls edit the strokes group behind the selected templates. Two
 * templates of the same group are added to one control, so an edit must appear as one undo step
 * and not as two. Clicks, drags and keys drive the switches, the tolerance slider with its edit
 * and the opacity box; the tests then read the group, the undo stack, the render requests and the
 * settings file. Opacity is stored inverted on a scale of 0 to 255, with full opacity as 0.
 */
#include "panels/MaskPropertiesWidget.h"

#include "WidgetPagesSupport.h"

#include "strokes/StrokesGroupData.h"

#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

namespace {

StrokesGroupData *groupData(const vxGraphics &mesh)
{
    return StrokesGroupData::fromHandle(mesh);
}

struct MaskFixture : ::testing::Test
{
    void SetUp() override
    {
        // The group is filled before addObject so that the control loads these values. A stored 0
        // shows as "100%", and 5 is where the slider drag starts.
        StrokesGroupData *g = groupData(mesh.mesh);
        g->mask_enabled = true;
        g->is_transparent = false;
        g->transsparency = 0;
        g->tolerance = 5;
        g->joined_mask = true;
        // Two templates of one strokes group in one control.
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, QSize(300, 30));
    }

    // Steps entry by entry, so each entry passed on the way is chosen too. The text must exist in
    // the box: findText gives -1 for an unknown one, and the second loop could never get there.
    void choose(const QString &text)
    {
        control.opacityCombo->setFocus();
        const int target = control.opacityCombo->findText(text);
        while (control.opacityCombo->currentIndex() < target)
            QTest::keyClick(control.opacityCombo, Qt::Key_Down);
        while (control.opacityCombo->currentIndex() > target)
            QTest::keyClick(control.opacityCombo, Qt::Key_Up);
    }

    RecordingCanvas recording;
    TemplateMesh mesh{recording, 2};
    MaskPropertiesWidget control;
};

} // namespace

TEST_F(MaskFixture, SwitchAndTransparencyGateTheControls)
{
    EXPECT_TRUE(control.opacityCombo->isEnabled());
    QTest::mouseClick(control.maskSwitcher, Qt::LeftButton);
    EXPECT_FALSE(groupData(mesh.mesh)->mask_enabled);
    // The switcher is left out because it must stay usable to turn the mask on again. The casts
    // give the list one common element type.
    for (QWidget *w : {static_cast<QWidget *>(control.isTransparentMask),
                       static_cast<QWidget *>(control.pushpinButton),
                       static_cast<QWidget *>(control.toleranceControl),
                       static_cast<QWidget *>(control.toleranceEdit),
                       static_cast<QWidget *>(control.opacityCombo)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(control.maskSwitcher, Qt::LeftButton);
    EXPECT_TRUE(control.opacityCombo->isEnabled());
    QTest::mouseClick(control.isTransparentMask, Qt::LeftButton);
    EXPECT_TRUE(groupData(mesh.mesh)->is_transparent);
    EXPECT_FALSE(control.opacityCombo->isEnabled()) << "no opacity while transparent";
    EXPECT_TRUE(control.toleranceEdit->isEnabled());
    // Three clicks, three steps: mask off, mask on, transparent on.
    EXPECT_EQ(recording.stack()->count(), 3);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit mask"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 16);
    savePageGrab(&control, QStringLiteral("mask-transparent.png"));
}

TEST_F(MaskFixture, ZeroToleranceWritesOne)
{
    control.toleranceEdit->setFocus();
    // With the old text selected, the typed 0 replaces the 5 and does not join it as "50" or "05".
    control.toleranceEdit->selectAll();
    QTest::keyClicks(control.toleranceEdit, QStringLiteral("0"));
    QTest::keyClick(control.toleranceEdit, Qt::Key_Return);
    // Zero is raised to 1 in all three places: the slider, the edit and the group.
    EXPECT_EQ(control.toleranceControl->value(), 1);
    EXPECT_EQ(control.toleranceEdit->value(), 1);
    EXPECT_EQ(groupData(mesh.mesh)->tolerance, 1);
}

TEST_F(MaskFixture, SliderDragWritesAtTheReleaseOnly)
{
    // The press has to hit the handle itself, because a press on the groove would not start a
    // drag. Its position is therefore asked from the style and not computed from the width.
    QSlider *slider = control.toleranceControl;
    // The handle's centre where the style puts it for a value.
    const auto xOf = [slider](int value) {
        QStyleOptionSlider option;
        // initFrom copies only the general widget state, so the range, position and parts of the
        // slider are filled in by hand.
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = value;
        option.sliderValue = value;
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center()
            .x();
    };
    const int y = slider->height() / 2;
    pressOn(slider, QPoint(xOf(5), y));
    moveTo(slider, QPoint(xOf(12), y));
    moveTo(slider, QPoint(xOf(20), y));
    // Only a lower bound, since the exact value at a pixel depends on the style and on rounding.
    EXPECT_GT(slider->value(), 10);
    EXPECT_EQ(control.toleranceEdit->value(), slider->value()) << "the edit follows";
    EXPECT_EQ(slider->toolTip(), QStringLiteral("%1px").arg(slider->value()));
    EXPECT_EQ(groupData(mesh.mesh)->tolerance, 5) << "nothing written while dragging";
    EXPECT_EQ(recording.stack()->count(), 0);
    // Created just before the release, so that it counts only the render the release asks for.
    RenderRequests renders;
    releaseOn(slider, QPoint(xOf(20), y));
    EXPECT_EQ(groupData(mesh.mesh)->tolerance, slider->value());
    EXPECT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(renders.starts, 1);
}

TEST_F(MaskFixture, OpacityEntriesWriteAndReadBackAsThemselves)
{
    // The stored value is 255 * (100 - percent) / 100 with the fraction cut off: 50% gives 127.5
    // and is stored as 127, 10% gives 229.5 and is stored as 229.
    const struct
    {
        const char *text;
        int stored;
    } cases[] = {{"0%", 255}, {"100%", 0}, {"50%", 127}, {"10%", 229}, {"90%", 25}};
    for (const auto &c : cases) {
        choose(QLatin1String(c.text));
        EXPECT_EQ(groupData(mesh.mesh)->transsparency, c.stored) << c.text;
        // A new control made from the written group shows the same entry.
        MaskPropertiesWidget reread;
        reread.addObject(mesh.templates[0]);
        // The cut fraction must not move the entry: a stored 127 reads back as about 50.2% and
        // still has to show "50%".
        EXPECT_EQ(reread.opacityCombo->currentText(), QLatin1String(c.text));
    }
}

TEST_F(MaskFixture, AnEditStoresTheFourKeysAndAsksForARender)
{
    // Both listeners start after the fixture is set up, so only the one opacity change is counted.
    // "90%" is next to the starting entry, so no entry in between adds a render.
    RenderRequests renders;
    QSignalSpy mask(vEnvironment::instance(), &vEnvironment::maskChanged);
    choose(QStringLiteral("90%")); // one step down from "100%"
    EXPECT_EQ(renders.starts, 1);
    EXPECT_EQ(mask.count(), 1);
    EXPECT_TRUE(vEnvironment::instance()->takeRenderAllPending());
    EXPECT_EQ(recording.stack()->count(), 1) << "two templates of one group: one step";

    QSettings store(QStringLiteral("tessarin_config"), QString());
    // Brings the file on disk up to date before the other process opens it.
    store.sync();
    // The settings file as another program reads it.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c.read(sys.argv[1])\n"
        "g=c['General']\n"
        "print(g['319291412'],g['319291413'],g['319291414'],g['319291415'],g['285212673'])\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, store.fileName()});
    // This also fails when python3 cannot be started, so the test needs it on the search path.
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // simplified() drops the line end that print adds, so the split gives exactly the printed
    // values.
    const QStringList values =
        QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    ASSERT_EQ(values.size(), 5);
    // 25 is the stored form of 90%, and 5 is the tolerance from the fixture: changing the opacity
    // alone has to leave the other values in the store too.
    EXPECT_EQ(values[0].toDouble(), 25);
    EXPECT_EQ(values[1].toDouble(), 5);
    EXPECT_EQ(values[2].toInt(), 1);
    EXPECT_EQ(values[3].toInt(), 0);
    // The key 285212673 is 0x11000001 in decimal, the same property that is read from the template
    // here.
    EXPECT_EQ(values[4].toDouble(), mesh.templates[0]->doubleProperty(0x11000001, 1.0));
}
