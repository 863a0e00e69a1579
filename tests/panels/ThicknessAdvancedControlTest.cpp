/*
 * Drives the thickness panel and its bar with simulated mouse and key input, then checks what
 * reaches the stroke templates and the undo stack. Adding a template loads its values into the
 * panel, and a finished edit goes back to the added templates as one undo command. The base may
 * not exceed the thickness, so moving one past the other carries it along. The maximum is 2 unless
 * a settings file shared by all tests overrides it, so the test that writes this file must also
 * remove it.
 */
#include "panels/ThicknessAdvancedControl.h"
#include "panels/ThicknessControl.h"

#include "WidgetControlsSupport.h"

#include "model/DocumentData.h"
#include "model/PictData.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <cmath>
#include <limits>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ThicknessAdvancedControlTestFile {

namespace {

constexpr QSize ControlSize(320, 26);

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tessarin_config.conf");
}

// Written by another program, as a person or a deployment script would edit the store.
void writeThicknessMax(const QString &value)
{
    // Python's open() creates the file but not its directory, so the path has to exist first.
    QDir().mkpath(QFileInfo(storePath()).path());
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser, sys\n"
                                 "c = configparser.ConfigParser()\n"
                                 "c.optionxform = str\n"
                                 "c['General'] = {'thicknessMax': sys.argv[2]}\n"
                                 "with open(sys.argv[1], 'w') as f:\n"
                                 "    c.write(f)\n"),
                  storePath(), value});
    // False both when python3 cannot start and when it runs over 20 seconds. A failed ASSERT
    // leaves only this helper, so the calling test carries on with the store as it was.
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Removes the store in its destructor, so the file goes even when the test returns early and later
// tests get the default maximum again.
struct StoreCleaner
{
    ~StoreCleaner() { QFile::remove(storePath()); }
};

// Adds two of three templates to the control; the third is the witness that an edit stays within
// the added objects. The member order matters: mesh is built from recording, and control, declared
// last, is destroyed before both.
struct ThicknessFixture : ::testing::Test
{
    void SetUp() override
    {
        // The values are set before addObject, so the control starts from base 0.5 and thickness
        // 1.0.
        for (const vxGraphics &t : mesh.templates) {
            templ(t)->base_width = 0.5;
            templ(t)->multiplier = 1.0;
        }
        control.addObject(mesh.templates[0]);
        control.addObject(mesh.templates[1]);
        showWindow(&control, ControlSize);
    }
    ThicknessControl *bar() const { return control.thicknessControl; }

    RecordingCanvas recording;
    TemplateMesh mesh{recording, 3};
    ThicknessAdvancedControl control;
};

} // namespace

TEST(ThicknessAdvancedControl, RangeFollowsTheOrganisationWideMaximum)
{
    StoreCleaner cleaner;
    // The row with no setting must come first, since the rows share one file and it tests the
    // absence of that file. Of the others only "5" is taken; zero, negative, non-numeric, NaN and
    // huge settings fall back to 2.
    const struct
    {
        const char *setting;
        double maximum;
    } cases[] = {
        {nullptr, 2}, {"5", 5}, {"0", 2}, {"-3", 2}, {"abc", 2}, {"nan", 2}, {"1e308", 2},
    };
    for (const auto &c : cases) {
        if (c.setting)
            writeThicknessMax(QLatin1String(c.setting));
        // Built after the write, so each row sees the maximum from its own setting.
        ThicknessAdvancedControl control;
        EXPECT_EQ(control.thicknessControl->maximum(), c.maximum) << c.setting;
        EXPECT_EQ(control.baseEdit->maximum(), c.maximum) << c.setting;
        EXPECT_EQ(control.thicknessEdit->maximum(), c.maximum) << c.setting;
        EXPECT_EQ(control.baseEdit->minimum(), 0);
        EXPECT_EQ(control.thicknessControl->base(), 1);
        EXPECT_EQ(control.thicknessControl->thickness(), 1);
    }
}

// The bar picks its own scale when no maximum was set: 3 gives 4, while 4 still fits in 4. Small
// values get 2, and 1e300 is held at 1e6. NaN also gets 2, and the stored thickness must come out
// finite.
TEST(ThicknessControl, AutomaticMaximumComesFromTheFirstThickness)
{
    const struct
    {
        double first;
        double maximum;
    } cases[] = {
        {3, 4},      {0, 2}, {4, 4}, {0.1, 2}, {std::numeric_limits<double>::quiet_NaN(), 2},
        {1e300, 1e6}};
    for (const auto &c : cases) {
        // A new bar for each row, because it is the first thickness that sets the scale.
        ThicknessControl bar;
        bar.setThickness(c.first);
        EXPECT_EQ(bar.maximum(), c.maximum) << c.first;
        EXPECT_TRUE(std::isfinite(bar.thickness()));
    }
}

TEST_F(ThicknessFixture, BaseDraggedPastTheThicknessPushesIt)
{
    QSignalSpy started(&control.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    // The base starts at 0.5 and has to pass the thickness of 1.0 for the push to show.
    dragBy(bar()->baseButton, 120);
    EXPECT_GT(bar()->base(), 1.0);
    EXPECT_EQ(bar()->thickness(), bar()->base());
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(done.count(), 1);
    for (int i : {0, 1}) {
        EXPECT_EQ(templ(mesh.templates[i])->base_width, bar()->base());
        EXPECT_EQ(templ(mesh.templates[i])->multiplier, bar()->thickness());
    }
    EXPECT_EQ(templ(mesh.templates[2])->base_width, 0.5);
    // One command covers both templates, so a single undo reverts the whole drag.
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit thickess"));
    EXPECT_EQ(recording.stack()->command(0)->id(), 11);
    // The edit shows three decimals while the bar keeps the full value: a base of 1.23456 would
    // read 1.235. Hence the rounding before the comparison.
    EXPECT_DOUBLE_EQ(control.baseEdit->value(), std::round(bar()->base() * 1000) / 1000);

    // The thickness dragged below the base pulls it down.
    dragBy(bar()->thickButton, -bar()->width());
    EXPECT_EQ(bar()->thickness(), 0);
    EXPECT_EQ(bar()->base(), 0);
    EXPECT_EQ(recording.stack()->count(), 2);
    saveGrab(&control, QStringLiteral("thickness-after-drags.png"));
    // Each drag made its own command, so two undos are needed to get back to 0.5 and 1.0.
    recording.canvas->undo();
    recording.canvas->undo();
    EXPECT_EQ(templ(mesh.templates[0])->base_width, 0.5);
    EXPECT_EQ(templ(mesh.templates[0])->multiplier, 1.0);
}

// With the thickness already at the maximum, a drag to the right cannot move it. editingStarted is
// still emitted but editingFinished is not, so a receiver must not count on the two coming in
// pairs.
TEST_F(ThicknessFixture, DragThatChangesNothingRecordsNothing)
{
    bar()->setThickness(bar()->maximum());
    control.apply();
    // Read after apply(), so that whatever apply() records is not counted against the drag.
    const int before = recording.stack()->count();
    QSignalSpy started(&control.notifier, &PropertiesControlNotifier::editingStarted);
    QSignalSpy done(&control.notifier, &PropertiesControlNotifier::editingFinished);
    dragBy(bar()->thickButton, 40);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(recording.stack()->count(), before);
}

TEST_F(ThicknessFixture, DoubleClickMakesTheValuesEqual)
{
    // The handle that is double-clicked gives the value: the base goes from 0.5 up to the
    // thickness of 1.0. The event is sent to the native window, so the point has to be in window
    // coordinates.
    QWidget *handle = bar()->thickButton;
    QTest::mouseDClick(handle->window()->windowHandle(), Qt::LeftButton, {},
                       inWindow(handle, QPoint(5, 10)));
    EXPECT_EQ(bar()->base(), 1.0);
    EXPECT_EQ(templ(mesh.templates[0])->base_width, 1.0);
    EXPECT_EQ(templ(mesh.templates[1])->base_width, 1.0);
    ASSERT_EQ(recording.stack()->count(), 1);
    EXPECT_EQ(recording.stack()->text(0), QStringLiteral("edit thickess"));
}

TEST_F(ThicknessFixture, ScaleClickSwapsTheThickerSide)
{
    QWidget *scale = bar()->scaleWidget;
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Thicker on dark"));
    // With 0.5 and 1.0 on a scale of 2 the handles stand near a quarter and a half of the width,
    // so a click at four fifths meets the scale itself.
    QTest::mouseClick(scale->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(scale, QPoint(scale->width() * 4 / 5, 2)));
    EXPECT_EQ(scale->toolTip(), QStringLiteral("Thicker on light"));
    EXPECT_TRUE(templ(mesh.templates[0])->invert_wdth);
    EXPECT_TRUE(templ(mesh.templates[1])->invert_wdth);
    EXPECT_FALSE(templ(mesh.templates[2])->invert_wdth);
    EXPECT_EQ(recording.stack()->count(), 1);
}

TEST_F(ThicknessFixture, TypedThicknessIsApplied)
{
    control.thicknessEdit->setFocus();
    control.thicknessEdit->selectAll();
    // Each key updates the bar alone; the undo stack stays empty until Return commits the number,
    // so typing "1.5" makes one command and not one per key.
    QTest::keyClicks(control.thicknessEdit, QStringLiteral("1.5"));
    EXPECT_EQ(bar()->thickness(), 1.5) << "the bar follows while typing";
    EXPECT_EQ(recording.stack()->count(), 0);
    QTest::keyClick(control.thicknessEdit, Qt::Key_Return);
    EXPECT_EQ(templ(mesh.templates[0])->multiplier, 1.5);
    EXPECT_EQ(recording.stack()->count(), 1);
}

// For a picture of one flat colour the bar is locked: the thickness handle and its edit are hidden
// and the thickness mirrors the base. The stored multiplier of 1.5 is therefore shown as 0.5, and
// a base drag writes the same number to both fields.
TEST(ThicknessAdvancedControl, UniformPictureShowsOnlyTheBase)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(qRgb(128, 128, 128));
    mesh.mesh.as<StrokesGroupData>()->setSourcePicture(PictData::create(flat, 1.0, 1.0));
    ASSERT_TRUE(PictData::isUniform(StrokesGroupData::sourcePicture(mesh.mesh)));
    templ(mesh.templates[0])->base_width = 0.5;
    templ(mesh.templates[0])->multiplier = 1.5;
    ThicknessAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);
    EXPECT_TRUE(control.thicknessControl->isLocked());
    EXPECT_FALSE(control.thicknessControl->thickButton->isVisible());
    EXPECT_TRUE(control.thicknessControl->baseButton->isVisible());
    EXPECT_FALSE(control.thicknessEdit->isVisible());
    EXPECT_EQ(control.thicknessControl->thickness(), 0.5);

    dragBy(control.thicknessControl->baseButton, 40);
    const double base = control.thicknessControl->base();
    EXPECT_GT(base, 0.5);
    EXPECT_EQ(templ(mesh.templates[0])->base_width, base);
    EXPECT_EQ(templ(mesh.templates[0])->multiplier, base);
}

// The lock is worked out from the canvas document. Without a canvas the signal must leave the lock
// as it is; once one exists, the same signal sets it from the document.
TEST(ThicknessAdvancedControl, PreferencesWithoutACanvasLeaveTheLock)
{
    ThicknessAdvancedControl control;
    control.thicknessControl->setLocked(true);
    // Fails if an earlier test left a canvas linked, as the first half would then prove nothing.
    ASSERT_EQ(vEnvironment::instance()->canvasLink(), nullptr);
    emit vEnvironment::instance()->preferencesChanged();
    EXPECT_TRUE(control.thicknessControl->isLocked());

    RecordingCanvas recording;
    emit vEnvironment::instance()->preferencesChanged();
    EXPECT_EQ(control.thicknessControl->isLocked(),
              DocumentData::singleWorkspace(recording.canvas->document()));
}

// Clamping is for display only: a NaN base shows as 0 and an infinite thickness as the maximum of
// 2, while the template keeps its NaN, needs no render and gets no undo command.
TEST(ThicknessAdvancedControl, DamagedValuesShowClampedAndStayUntilEdited)
{
    RecordingCanvas recording;
    TemplateMesh mesh(recording, 1);
    StrokesTemplateData *t = templ(mesh.templates[0]);
    t->base_width = std::numeric_limits<double>::quiet_NaN();
    t->multiplier = std::numeric_limits<double>::infinity();
    // Cleared first, so that needsRender() below can only be true if showing the values marked the
    // template.
    t->thicknessDirty = t->colorDirty = t->continuityDirty = t->basreliefDirty = t->baseDirty =
        false;
    ThicknessAdvancedControl control;
    control.addObject(mesh.templates[0]);
    showWindow(&control, ControlSize);
    EXPECT_EQ(control.thicknessControl->base(), 0);
    EXPECT_EQ(control.thicknessControl->thickness(), 2);
    EXPECT_EQ(control.thicknessControl->thickButton->x(),
              int(control.thicknessControl->width() - 11));
    EXPECT_TRUE(std::isnan(t->base_width));
    EXPECT_FALSE(t->needsRender());
    EXPECT_EQ(recording.stack()->count(), 0);
}

TEST(ThicknessControl, WedgeIsPaintedInTheStrokesColour)
{
    ThicknessControl bar;
    bar.setMaximum(2);
    bar.setColor(QColor(0, 0, 255));
    showWindow(&bar, QSize(300, 28));
    bar.setValues(0.5, 2);
    const QImage image = bar.grab().toImage();
    saveGrab(&bar, QStringLiteral("thickness-wedge.png"));
    // The handles' left edges travel over the width less 11, here 289 pixels. Base 0.5 of 2 lands
    // at 72 and thickness 2 at 289, so x below is 180 + 12 = 192 and the middle row m is 14.
    const int span = 300 - 11;
    const int base = int(span * 0.5 / 2);
    const int thick = int(span * 2.0 / 2);
    const int m = 28 / 2;
    // Between the handles the wedge is wider than at the constant part.
    const int x = (base + thick) / 2 + 12;
    EXPECT_EQ(QColor(image.pixel(x, m)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(x, m + 1)), QColor(0, 0, 255));
    // Six rows below the middle is already outside the wedge, which bounds its height at this x
    // from above.
    EXPECT_NE(QColor(image.pixel(x, m + 6)), QColor(0, 0, 255));
}

} // namespace ThicknessAdvancedControlTestFile
