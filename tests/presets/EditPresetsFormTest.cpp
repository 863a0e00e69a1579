// The preset package editor shown for real: rows and buttons, Apply, Load preview, Remove, and
// package files that fail to open or to save.

#include "PanelFixtures.h"
#include "PresetFixtures.h"

#include "model/PictData.h"
#include "presets/EditPresetsForm.h"
#include "tests/app/ModalAnswer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds one preset whose preview is filled with a single colour, so that reading any pixel back
// later tells which picture the preset holds, whatever its caption says by then.
vxGraphics presetNamed(const QString &caption, QColor colour)
{
    const vxGraphics preset = presetOfTwoLinears();
    preset->caption = caption;
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(colour);
    PresetTemplateData::setPreviewImage(preset, picture);
    return preset;
}

// Gives the three rows most tests work on: red is child and row 0, green 1, blue 2. Letting the
// handle go does not end the package, since its presets refer back to it as their parent, so each
// test that calls this ends with dispose().
vxGraphics packageOfThree()
{
    vxGraphics package;
    PresetsPackageData::create(package);
    package->caption = QStringLiteral("Mine");
    auto *group = package.as<GraphicsGroupData>();
    group->append(presetNamed(QStringLiteral("red"), Qt::red));
    group->append(presetNamed(QStringLiteral("green"), Qt::green));
    group->append(presetNamed(QStringLiteral("blue"), Qt::blue));
    return package;
}

// One sample is enough because each test picture has a single colour. The point (5, 5) lies inside
// both the 40 by 40 pictures made by presetNamed() and the 30 by 30 yellow ones.
QRgb previewPixel(const vxGraphics &preset)
{
    return PictData::image(PresetTemplateData::previewIconOf(preset)).pixel(5, 5);
}

// Holds the form with its file questions and messages answered by the test instead of by dialogs.
// A test sets answer first and then presses a button. The askers are static and capture this
// object, so only one Editor may be alive at a time.
struct Editor
{
    Editor()
    {
        EditPresetsForm::setAskers(
            [this](EditPresetsForm::FileKind kind, const QString &) {
                // The same answer is returned for each kind of question and stays until the test
                // changes it, which lets a save followed by an open use one path.
                asked << int(kind);
                return answer;
            },
            [this](QWidget *, const QString &title, const QString &text) {
                told << title + QStringLiteral(": ") + text;
            });
        form.show();
        // Mouse clicks need a window that is really on screen. An ASSERT_ macro cannot return from
        // a constructor, so a window that never appears is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The body of a destructor runs before the members are destroyed, so the lambdas are replaced
    // while asked and told still exist.
    ~Editor() { EditPresetsForm::setAskers(nullptr, nullptr); }
    template <class T> T *child(const char *name)
    {
        // Both the type and the object name must match. findChild() gives null otherwise, and the
        // callers use the result unchecked.
        return form.findChild<T *>(QLatin1String(name));
    }
    QListWidget *list() { return child<QListWidget>("presetsList"); }
    // Apply, Remove and Load preview are expected to be enabled together. The state of Apply is
    // returned, and a button that disagrees with it fails the test here.
    bool buttonsEnabled()
    {
        const bool apply = child<QPushButton>("applyButton")->isEnabled();
        EXPECT_EQ(child<QPushButton>("removeButton")->isEnabled(), apply);
        EXPECT_EQ(child<QPushButton>("loadPreviewButton")->isEnabled(), apply);
        return apply;
    }
    QStringList texts()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    void press(const char *button)
    {
        // A real click rather than a call to click() passes through the widget's event handling,
        // so the button has to be enabled and usable for anything to happen.
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    void clickRow(int row)
    {
        // visualItemRect() is given in viewport coordinates, so the click has to go to the
        // viewport and not to the list widget itself.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(list()->item(row)).center());
    }

    EditPresetsForm form;
    QString answer;
    QList<int> asked;
    QStringList told;
    QTemporaryDir dir;
};

} // namespace

TEST(EditPresetsForm, APackageShowsItsLastPresetAndAnEmptyOneNothing)
{
    Editor e;
    EXPECT_FALSE(e.buttonsEnabled());
    const vxGraphics package = packageOfThree();
    e.form.setPresetsPackage(package);
    EXPECT_EQ(e.form.windowTitle(), QStringLiteral("Template presets"));
    EXPECT_EQ(e.child<QLineEdit>("presetsTitle")->text(), QStringLiteral("Mine"));
    EXPECT_EQ(e.texts(), (QStringList{"red", "green", "blue"}));
    // With three presets the last one, row 2, becomes current without a click, and the caption
    // field and the picture follow it.
    EXPECT_EQ(e.list()->currentRow(), 2);
    EXPECT_EQ(e.child<QLineEdit>("presetCaption")->text(), QStringLiteral("blue"));
    EXPECT_TRUE(e.buttonsEnabled());
    const QImage shown = e.child<QLabel>("previewLabel")->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.pixel(5, 5), QColor(Qt::blue).rgb());

    vxGraphics empty;
    PresetsPackageData::create(empty);
    empty->caption = QStringLiteral("none");
    // The second package replaces one that had a current row, so this also shows that old rows and
    // enabled buttons do not linger.
    e.form.setPresetsPackage(empty);
    EXPECT_EQ(e.child<QLineEdit>("presetsTitle")->text(), QStringLiteral("none"));
    EXPECT_EQ(e.list()->count(), 0);
    EXPECT_FALSE(e.buttonsEnabled());
    package->dispose();
}

TEST(EditPresetsForm, ApplyRenamesAndLeavesNoRowRemoveKeepsTheOrder)
{
    Editor e;
    const vxGraphics package = packageOfThree();
    e.form.setPresetsPackage(package);
    QTest::mouseClick(e.list()->viewport(), Qt::LeftButton, {},
                      e.list()->visualItemRect(e.list()->item(0)).center());
    EXPECT_EQ(e.child<QLineEdit>("presetCaption")->text(), QStringLiteral("red"));
    QLineEdit *caption = e.child<QLineEdit>("presetCaption");
    // Selecting the whole text makes the typing replace it. Without this the keys would be
    // inserted into "red" instead of leaving just "crimson".
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("crimson"));
    e.press("applyButton");
    EXPECT_EQ(e.texts(), (QStringList{"crimson", "green", "blue"}));
    EXPECT_EQ(e.list()->currentRow(), -1);
    EXPECT_FALSE(e.buttonsEnabled());
    // Only the caption was applied, so the preset now called crimson must still carry its red
    // picture.
    EXPECT_EQ(previewPixel(package.as<GraphicsGroupData>()->childAt(0)), QColor(Qt::red).rgb());

    // Apply left no current row and the buttons disabled, so a row has to be chosen again before
    // Remove can act. Row 2 is blue, which leaves crimson and green in their order.
    e.list()->setCurrentRow(2);
    e.press("removeButton");
    EXPECT_EQ(e.texts(), (QStringList{"crimson", "green"}));
    EXPECT_EQ(package.as<GraphicsGroupData>()->childCount(), 2);

    // The title is set when the field is left.
    QLineEdit *title = e.child<QLineEdit>("presetsTitle");
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Renamed"));
    // QLineEdit reports the end of editing on Return as well as on loss of focus, so no other
    // widget has to be clicked.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(package->caption, QStringLiteral("Renamed"));
    package->dispose();
}

TEST(EditPresetsForm, LoadPreviewReplacesThePictureOrKeepsItWhenUnreadable)
{
    Editor e;
    const vxGraphics package = packageOfThree();
    e.form.setPresetsPackage(package);
    e.list()->setCurrentRow(1);
    // The handle is taken before any loading, so the later checks look at this very preset and
    // show that it is changed in place.
    const vxGraphics green = package.as<GraphicsGroupData>()->childAt(1);

    e.answer = e.dir.filePath(QStringLiteral("broken.png"));
    writeBytes(e.answer, "not a picture");
    e.press("loadPreviewButton");
    // The unreadable file costs one question and one message, and the green picture stays.
    EXPECT_EQ(e.asked, QList<int>{int(EditPresetsForm::FileKind::Picture)});
    EXPECT_EQ(e.told.size(), 1);
    EXPECT_EQ(previewPixel(green), QColor(Qt::green).rgb());

    QImage yellow(30, 30, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    e.answer = e.dir.filePath(QStringLiteral("yellow.png"));
    ASSERT_TRUE(yellow.save(e.answer));
    QLineEdit *caption = e.child<QLineEdit>("presetCaption");
    caption->selectAll();
    // The new caption is typed but Apply is not pressed. Loading a picture is expected to store it
    // too, and unlike Apply to keep the row current.
    QTest::keyClicks(caption, QStringLiteral("sun"));
    e.press("loadPreviewButton");
    EXPECT_EQ(previewPixel(green), QColor(Qt::yellow).rgb());
    EXPECT_EQ(green->caption, QStringLiteral("sun"));
    EXPECT_EQ(e.list()->currentRow(), 1);
    EXPECT_TRUE(e.buttonsEnabled());
    package->dispose();
}

// A file that fails to open leaves the package and its rows; a save writes the pictures and a
// failed one says so and leaves the file info as it was.
TEST(EditPresetsForm, PackageFilesThatFailKeepWhatWasThere)
{
    Editor e;
    const vxGraphics package = packageOfThree();
    e.form.setPresetsPackage(package);
    e.answer = e.dir.filePath(QStringLiteral("bad.prstx"));
    // Both elements are left open, so the text is not well-formed XML and reading it must fail.
    writeBytes(e.answer, "<Presets type=\"16777491\"><Objects>");
    e.press("openPresetsButton");
    EXPECT_EQ(e.told.size(), 1);
    EXPECT_EQ(e.form.presetsPackage(), package);
    EXPECT_EQ(e.texts(), (QStringList{"red", "green", "blue"}));
    // Removing a row after the failed open shows that the list still works on the given package,
    // and it makes the file saved next differ from the original three.
    e.list()->setCurrentRow(0);
    e.press("removeButton");
    EXPECT_EQ(package.as<GraphicsGroupData>()->childCount(), 2);

    e.answer = e.dir.filePath(QStringLiteral("good.prstx"));
    e.press("savePresetsButton");
    EXPECT_EQ(e.child<QLabel>("presetFileInfo")->text(), e.answer);
    // The answer is still good.prstx, so this reads back what was just saved: a different package
    // object holding green and blue.
    e.press("openPresetsButton");
    EXPECT_NE(e.form.presetsPackage(), package);
    EXPECT_EQ(e.texts(), (QStringList{"green", "blue"}));
    // The stored pictures came back, not rendered ones.
    EXPECT_EQ(previewPixel(e.form.presetsPackage().as<GraphicsGroupData>()->childAt(1)),
              QColor(Qt::blue).rgb());

    // A path below a regular file cannot be written, whoever runs the test.
    const QString blocker = e.dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeBytes(blocker, "x"));
    e.answer = blocker + QStringLiteral("/x.prstx");
    e.press("savePresetsButton");
    // One message came from the failed open and one from this failed save. The good save and open
    // between them added none.
    EXPECT_EQ(e.told.size(), 2);
    EXPECT_EQ(e.child<QLabel>("presetFileInfo")->text(), e.dir.filePath(QStringLiteral("good.prstx")));
    e.form.presetsPackage()->dispose();
    package->dispose();
}

// The editor has no undo: Cancel only closes it, and every edit made while it ran (title, a caption
// applied, a picture loaded, a preset removed) is in the package it was given.
TEST(EditPresetsForm, CancelAfterEditsKeepsTheEditsInThePackage)
{
    Editor e;
    const vxGraphics package = packageOfThree();
    e.form.setPresetsPackage(package);
    // The Editor has already shown the form without modality. Qt applies a change of modality only
    // when a window is shown anew, so the form is hidden before exec().
    e.form.hide();
    QImage yellow(30, 30, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    e.answer = e.dir.filePath(QStringLiteral("yellow.png"));
    ASSERT_TRUE(yellow.save(e.answer));

    // This has to be arranged before exec(), which blocks until the dialog closes. The steps run
    // inside its event loop and must end by closing the form.
    auto watch = answerModal<EditPresetsForm>([&e](EditPresetsForm *form) {
        // Focus moves only in the active window; the display is shared with other test
        // programs, which may hold the activation.
        form->activateWindow();
        if (!QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }, 2000))
            QApplication::setActiveWindow(form);
        QLineEdit *title = e.child<QLineEdit>("presetsTitle");
        QTest::mouseClick(title, Qt::LeftButton);
        EXPECT_TRUE(title->hasFocus());
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Edited"));
        // Leaving the field sets the title; Return would press the dialog's default button.
        QTest::keyClick(title, Qt::Key_Tab);
        // Each step clicks its own row because Apply leaves none current. Removal comes last, so
        // rows 0, 1 and 2 still mean red, green and blue until then.
        e.clickRow(0);
        QLineEdit *caption = e.child<QLineEdit>("presetCaption");
        caption->selectAll();
        QTest::keyClicks(caption, QStringLiteral("crimson"));
        e.press("applyButton");
        e.clickRow(1);
        e.press("loadPreviewButton");
        e.clickRow(2);
        e.press("removeButton");
        QTest::mouseClick(
            e.child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel),
            Qt::LeftButton);
    });
    const int result = e.form.exec();
    // If the steps never ran, the checks below would say nothing about Cancel, so the test stops
    // here.
    ASSERT_TRUE(watch->answered);
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_FALSE(e.form.isVisible());
    EXPECT_TRUE(e.told.isEmpty());
    ASSERT_EQ(e.form.presetsPackage(), package);
    EXPECT_EQ(package->caption, QStringLiteral("Edited"));
    const auto *group = package.as<GraphicsGroupData>();
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->childAt(0)->caption, QStringLiteral("crimson"));
    EXPECT_EQ(previewPixel(group->childAt(0)), QColor(Qt::red).rgb());
    EXPECT_EQ(group->childAt(1)->caption, QStringLiteral("green"));
    // Child 1 keeps the caption green but has the yellow picture loaded into it, while child 0 was
    // renamed and keeps its red.
    EXPECT_EQ(previewPixel(group->childAt(1)), QColor(Qt::yellow).rgb());
    package->dispose();
}

// A package the form opened from a file is its own: its presets hold it by their parent links, so
// the form frees it when another file takes its place and when the form goes. A package given to
// the form stays whole for its giver.
TEST(EditPresetsForm, APackageOpenedFromAFileIsFreedWhenReplacedOrWhenTheFormGoes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("three.prstx"));
    const vxGraphics given = packageOfThree();
    ASSERT_TRUE(PresetsPackageData::save(given, file, true));
    // The form shows the shared empty picture while no preset is current; it is made once.
    PresetTemplateData::previewIconOf(vxGraphics());
    // The baseline includes the given package and the shared picture, so anything above it belongs
    // to what the form opens.
    const int before = GraphicsData::liveCount();
    {
        Editor e;
        e.form.setPresetsPackage(given);
        e.answer = file;
        e.press("openPresetsButton");
        ASSERT_NE(e.form.presetsPackage(), given);
        ASSERT_EQ(e.texts(), (QStringList{"red", "green", "blue"}));
        const int opened = GraphicsData::liveCount();
        ASSERT_GT(opened, before);
        e.press("openPresetsButton");
        EXPECT_EQ(e.texts(), (QStringList{"red", "green", "blue"}));
        // Opening the same file again must swap one tree for an equal one. If the first were kept,
        // the count would grow again by opened minus before.
        EXPECT_EQ(GraphicsData::liveCount(), opened);
    }
    // Objects passed to deleteLater() go only when their event is delivered. No event loop runs
    // here, so the events are sent by hand before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GraphicsData::liveCount(), before);

    {
        // This Editor opens no file. It is only given the package and destroyed, to show that the
        // form's end leaves a given package alone.
        Editor e;
        e.form.setPresetsPackage(given);
    }
    ASSERT_EQ(given.as<GraphicsGroupData>()->childCount(), 3);
    const vxGraphics blue = given.as<GraphicsGroupData>()->childAt(2);
    const vxGraphics &templates = PresetTemplateData::fromHandle(blue)->templateGroup();
    // Looking below the preset, at its two linears, shows that the contents survived and not
    // merely the package object.
    EXPECT_EQ(templates.as<GraphicsGroupData>()->childCount(), 2);
    given->dispose();
}
