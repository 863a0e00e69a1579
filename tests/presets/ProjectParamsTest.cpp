/*
 * Drives the form through its own input fields and checks the arithmetic that ties width, height
 * and resolution together. setParams sets reference values; with Resample on, later changes are
 * worked out from them so that size times resolution stays the same, and keep aspect scales the
 * other side. readParams and the two parametersChanged signals bring the fields out again as a
 * VeilmarkProjectData. Each test builds a form of its own, but one also writes to the record
 * shared through vEnvironment and has to restore it.
 */
#include "model/vEnvironment.h"
#include "presets/ProjectParams.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// The fields are looked up by object name, and findChild gives null for a name it does not find.
// StartsAtTheCardSize asserts all four pointers; the other tests use them directly. The fields
// belong to the form.
struct Form
{
    Form()
    {
        width = form.findChild<QDoubleSpinBox *>(QStringLiteral("widthEdit"));
        height = form.findChild<QDoubleSpinBox *>(QStringLiteral("heightEdit"));
        dpi = form.findChild<QSpinBox *>(QStringLiteral("resolutionDPI"));
        resample = form.findChild<QCheckBox *>(QStringLiteral("resample"));
    }
    // Types the value into the field as a user does and ends the edit with Enter.
    void type(QAbstractSpinBox *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    ProjectParams form;
    QDoubleSpinBox *width = nullptr;
    QDoubleSpinBox *height = nullptr;
    QSpinBox *dpi = nullptr;
    QCheckBox *resample = nullptr;
};

} // namespace

TEST(ProjectParams, StartsAtTheCardSize)
{
    Form f;
    ASSERT_TRUE(f.width && f.height && f.dpi && f.resample);
    EXPECT_DOUBLE_EQ(f.width->value(), 85.6);
    EXPECT_DOUBLE_EQ(f.height->value(), 53.98);
    EXPECT_EQ(f.dpi->value(), 300);
    EXPECT_TRUE(f.resample->isChecked());
    EXPECT_EQ(f.width->suffix(), QStringLiteral(" mm"));
    EXPECT_EQ(f.dpi->suffix(), QStringLiteral(" dpi"));
    EXPECT_EQ(f.dpi->minimum(), 72);
    EXPECT_EQ(f.dpi->maximum(), 10000);
}

TEST(ProjectParams, SetParamsShowsExactlyWhatItIsGiven)
{
    Form f;
    // Setting a width must not count as an edit here: from the starting 85.6 mm at 300 dpi, the
    // Resample rule would turn 210 mm into 122 dpi.
    f.form.setParams(QSizeF(210, 297), 300, true);
    EXPECT_EQ(f.width->value(), 210.0);
    EXPECT_EQ(f.height->value(), 297.0);
    EXPECT_EQ(f.dpi->value(), 300);
    VeilmarkProjectData data;
    EXPECT_EQ(f.form.readParams(data), 300);
    EXPECT_EQ(data.width, 210.0);
    EXPECT_EQ(data.height, 297.0);
    EXPECT_EQ(data.dpi, 300);
}

// The rules with Resample and keep aspect, from references set by setParams.
TEST(ProjectParams, RulesKeepThePixelCountAndTheAspect)
{
    struct Case
    {
        const char *name;
        QSizeF reference;
        int referenceDpi;
        bool keepAspect;
        bool resample;
        double setWidth; // 0: set the resolution instead
        int setDpi;
        double width, height;
        int dpi;
    };
    // With Resample, 100 mm at 300 dpi gives 30000 to keep: 600 dpi needs 50 mm, and 40 mm needs
    // 750 dpi. 100 x 100 / 200 would be 50 dpi, under the minimum of 72, so the resolution stays
    // at 100. 299.9 x 100 / 100 is cut down, not rounded. Keep aspect gives 40 x 50 / 100 = 20.
    const Case cases[] = {
        {"resolution doubles, size halves", {100, 50}, 300, false, true, 0, 600, 50, 25, 600},
        {"resolution from width", {100, 50}, 300, false, true, 40, 0, 40, 50, 750},
        {"below 72 dpi the resolution stays", {100, 50}, 100, false, true, 200, 0, 200, 50, 100},
        {"a computed 299.9 dpi shows as 299", {299.9, 50}, 100, false, true, 100, 0, 100, 50, 299},
        {"keep aspect", {100, 50}, 300, true, false, 40, 0, 40, 20, 300},
        {"without resample size and resolution are apart",
         {100, 50},
         300,
         false,
         false,
         0,
         600,
         100,
         50,
         600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.form.setResampleChecked(c.resample);
        f.form.setParams(c.reference, c.referenceDpi, c.keepAspect);
        // setValue does not end an edit, so the rules have to act on the change of value itself.
        if (c.setWidth > 0)
            f.width->setValue(c.setWidth);
        else
            f.dpi->setValue(c.setDpi);
        EXPECT_NEAR(f.width->value(), c.width, 1e-9);
        EXPECT_NEAR(f.height->value(), c.height, 1e-9);
        EXPECT_EQ(f.dpi->value(), c.dpi);
    }
}

TEST(ProjectParams, WidthBackToTheReferenceRestoresTheResolution)
{
    Form f;
    f.form.setParams(QSizeF(100, 50), 300, false);
    f.dpi->setValue(600);
    EXPECT_DOUBLE_EQ(f.width->value(), 50.0);
    // 100 mm at 300 dpi makes 30000, and 30000 / 100 gives 300 again.
    f.width->setValue(100);
    EXPECT_EQ(f.dpi->value(), 300);
}

TEST(ProjectParams, TypedWidthWithKeepAspectSetsTheHeight)
{
    Form f;
    f.form.setParams(QSizeF(100, 50), 300, true);
    f.type(f.width, QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(f.width->value(), 40.0);
    EXPECT_DOUBLE_EQ(f.height->value(), 20.0);
}

// Before the wizard fills the form, the references are what the fields show.
TEST(ProjectParams, ARuleBeforeSetParamsKeepsThePixelCountOfTheFields)
{
    Form f;
    // Twice the starting 300 dpi halves both sides: 85.6 to 42.8 and 53.98 to 26.99.
    f.dpi->setValue(600);
    EXPECT_NEAR(f.width->value(), 42.8, 1e-9);
    EXPECT_NEAR(f.height->value(), 26.99, 1e-9);
}

TEST(ProjectParams, ResampleClickedOffChangesNothingAndOnTakesTheFields)
{
    Form f;
    f.form.setParams(QSizeF(100, 50), 300, false);
    QTest::mouseClick(f.resample, Qt::LeftButton);
    ASSERT_FALSE(f.resample->isChecked());
    EXPECT_DOUBLE_EQ(f.width->value(), 100.0);
    f.dpi->setValue(600);
    EXPECT_DOUBLE_EQ(f.width->value(), 100.0);
    EXPECT_DOUBLE_EQ(f.height->value(), 50.0);

    QTest::mouseClick(f.resample, Qt::LeftButton);
    ASSERT_TRUE(f.resample->isChecked());
    // The click took 100 x 50 at 600 dpi as the new references, so half the resolution doubles
    // both sides. Under the old references, 300 dpi would have left 100 x 50.
    f.dpi->setValue(300);
    EXPECT_DOUBLE_EQ(f.width->value(), 200.0);
    EXPECT_DOUBLE_EQ(f.height->value(), 100.0);
}

TEST(ProjectParams, SetResampleCheckedKeepsTheReferences)
{
    Form f;
    f.form.setParams(QSizeF(100, 50), 300, false);
    f.form.setResampleChecked(false);
    f.dpi->setValue(150);
    // Unlike a click, this call must not take the fields as references: 100 mm at 150 dpi would
    // give 25 mm at 600 dpi, not 50.
    f.form.setResampleChecked(true);
    f.dpi->setValue(600);
    // Still the references of setParams: 100 x 50 at 300.
    EXPECT_DOUBLE_EQ(f.width->value(), 50.0);
}

TEST(ProjectParams, EndingAnEditEmitsBothSignalsInOrderWithTheFields)
{
    Form f;
    f.form.setParams(QSizeF(100, 50), 300, true);
    QStringList order;
    VeilmarkProjectData seen;
    QObject::connect(&f.form, qOverload<>(&ProjectParams::parametersChanged),
                     [&order] { order << QStringLiteral("plain"); });
    QObject::connect(&f.form, qOverload<VeilmarkProjectData &>(&ProjectParams::parametersChanged),
                     [&order, &seen](VeilmarkProjectData &data) {
                         order << QStringLiteral("record");
                         // The record arrives by reference, so it is copied to be examined after
                         // the signal has returned.
                         seen = data;
                     });
    f.type(f.width, QStringLiteral("80"));
    ASSERT_GE(order.size(), 2);
    // Only the first pair is compared, so further pairs from the same typing do no harm.
    EXPECT_EQ(order.mid(0, 2), (QStringList{"plain", "record"}));
    EXPECT_DOUBLE_EQ(seen.width, 80.0);
    EXPECT_DOUBLE_EQ(seen.height, 40.0);
    // Resample is on as well as keep aspect: 100 x 300 / 80 = 375.
    EXPECT_EQ(seen.dpi, 375);
}

TEST(ProjectParams, ResolutionCanBeLocked)
{
    Form f;
    f.form.setResolutionEnabled(false);
    EXPECT_FALSE(f.dpi->isEnabled());
    // With Resample on, a new width changes the resolution, so the lock covers the check box too.
    EXPECT_FALSE(f.resample->isEnabled());
    EXPECT_TRUE(f.width->isEnabled());
    f.form.setResolutionEnabled(true);
    EXPECT_TRUE(f.dpi->isEnabled());
    EXPECT_TRUE(f.resample->isEnabled());
}

// The wizard keeps the page in the hub's record: reading the form writes the page and the
// resolution and leaves the hidden-image settings as they were.
TEST(ProjectParams, ReadParamsFillsOnlyThePageOfTheHubsRecord)
{
    VeilmarkProjectData &record = vEnvironment::instance()->projectData;
    const VeilmarkProjectData saved = record;
    record.interval = 7.5;
    record.t2Threshold = 33;
    Form f;
    f.form.setParams(QSizeF(120, 80), 600, false);
    EXPECT_EQ(f.form.readParams(record), 600);
    EXPECT_EQ(record.width, 120.0);
    EXPECT_EQ(record.height, 80.0);
    EXPECT_EQ(record.dpi, 600);
    EXPECT_EQ(record.interval, 7.5);
    EXPECT_EQ(record.t2Threshold, 33);
    // The record is shared by the whole program. The checks above do not return early, so this
    // line is reached even when one fails.
    record = saved;
}

TEST(ProjectParams, ANewRecordHasNoPageYet)
{
    const VeilmarkProjectData fresh;
    EXPECT_EQ(fresh.width, -1.0);
    EXPECT_EQ(fresh.height, -1.0);
}
