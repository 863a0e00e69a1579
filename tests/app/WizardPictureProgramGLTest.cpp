// The new-project wizard of the real program given a scanned picture, on a display of its own with
// a window manager, driven with xdotool: its size fields show the picture's page in whole
// millimetres. A picture dropped on the welcome page opens the wizard on it with the same call
// File › Open of a picture makes; xdotool cannot drag a file from another program, so the road
// opens the picture with Ctrl+O from the welcome page. The fields are read as a user copies
// them: selected and put on the clipboard.

#include "tests/app/ProgramRoad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifndef TESSARIN_EXECUTABLE
#define TESSARIN_EXECUTABLE TESSARIN_TEST_ARTIFACTS_DIR "/../tessarin"
#endif

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace WizardPictureProgramGLTestFile {

namespace {

// The wizard's size fields, top to bottom: bands of rows with at least 40 near-black pixels in the
// right quarter of the wizard (the fields' dark boxes; their light text breaks the rows up).
QVector<QRect> darkFields(const QImage &wizard)
{
    QVector<QRect> fields;
    QRect band;
    for (int y = 0; y <= wizard.height(); ++y) {
        QRect row;
        int dark = 0;
        for (int x = wizard.width() * 3 / 4; y < wizard.height() && x < wizard.width(); ++x) {
            if (qGray(wizard.pixel(x, y)) < 45) {
                row |= QRect(x, y, 1, 1);
                ++dark;
            }
        }
        if (dark >= 40) {
            band |= row;
        } else if (!band.isEmpty()) {
            if (band.height() >= 12)
                fields << band;
            band = QRect();
        }
    }
    return fields;
}

// What the field shows, selected whole and copied to the clipboard; `before` is what the clipboard
// held, which it holds until the copy has arrived.
QString copiedFrom(const PrivateDisplay &display, const DisplayedProgram &program,
                   const QPoint &field, const QString &before = QString())
{
    program.xdotool({QStringLiteral("mousemove"), road::number(field.x()), road::number(field.y()),
                     QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                     QStringLiteral("ctrl+a"), QStringLiteral("key"), QStringLiteral("ctrl+c")});
    QString text;
    pollFor(
        [&] {
            text = QString::fromUtf8(display.run(
                QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}));
            return !text.isEmpty() && text != before;
        },
        5000, 100);
    return text;
}

} // namespace

TEST(WizardPictureProgram, AScannedPicturesPageShowsInWholeMillimetres)
{
    if (!road::canDrive(QStringLiteral(TESSARIN_EXECUTABLE)) ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "the program, openbox, xclip or an X client the road calls is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // An A4 scan at 300 dpi: 209.97 x 297.01 mm.
    const QString scan = QDir(home.path()).filePath(QStringLiteral("scan.png"));
    {
        QImage picture(2480, 3508, QImage::Format_RGB32);
        picture.fill(qRgb(128, 128, 128));
        const int dotsPerMetre = qRound(300 / 0.0254);
        picture.setDotsPerMeterX(dotsPerMetre);
        picture.setDotsPerMeterY(dotsPerMetre);
        ASSERT_TRUE(picture.save(scan));
    }

    PrivateDisplay display;
    ASSERT_TRUE(display.start(PrivateDisplay::WindowManager::Openbox));
    DisplayedProgram run(display);
    ASSERT_TRUE(run.start(QStringLiteral(TESSARIN_EXECUTABLE), home.path(), {}));
    ASSERT_TRUE(run.findMainWindow()) << run.standardError().toStdString();
    const auto stderrText = [&] { return run.standardError().toStdString(); };

    run.keysTo(run.window, {QStringLiteral("ctrl+o")});
    const QString chooser = run.waitForWindow(QStringLiteral("^Open$"));
    ASSERT_FALSE(chooser.isEmpty()) << stderrText();
    run.typeTo(chooser, scan);
    ASSERT_TRUE(road::answerUntilClosed(run, chooser, {QStringLiteral("Return")})) << stderrText();
    const QString wizard = run.waitForWindow(QStringLiteral("^New project$"));
    ASSERT_FALSE(wizard.isEmpty()) << stderrText();
    const QRect place = run.windowGeometry(wizard);
    ASSERT_FALSE(place.isEmpty());

    // The fields show the picture's size once the wizard has taken it.
    QVector<QRect> fields;
    QString width;
    const bool read = pollFor(
        [&] {
            fields = darkFields(road::grabWindow(run, wizard));
            if (fields.size() < 2)
                return false;
            width = copiedFrom(display, run, place.topLeft() + fields.at(0).center(), width);
            return width.startsWith(QStringLiteral("209"));
        },
        30000);
    road::grabWindow(run, wizard)
        .save(testArtifactPath(QStringLiteral("roads"), QStringLiteral("wizard-scan.png")));
    ASSERT_TRUE(read) << fields.size() << " fields, width " << width.toStdString();
    // 2480 and 3508 pixels at 300 dpi, in whole millimetres.
    EXPECT_EQ(width, QStringLiteral("209.00"));
    EXPECT_EQ(copiedFrom(display, run, place.topLeft() + fields.at(1).center(), width),
              QStringLiteral("297.00"));
}

} // namespace WizardPictureProgramGLTestFile
