// The new-gallery and folder-name dialogs, shown for real and driven by keys and clicks.

#include "PanelFixtures.h"

#include "presets/NewGalleryFolderWidget.h"
#include "presets/NewStrokesGallery.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the settings anew on each call, so the result is what is stored now. A missing key gives a
// null string.
QString storedLocation()
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("gallery_config"))
        .value(QStringLiteral("gallery_location"))
        .toString();
}

// A null string removes the key, as if the dialog had never been used, while an empty but non-null
// one would be stored. The value outlives a test, so each NewStrokesGallery test sets its own
// before the dialog is made.
void storeLocation(const QString &location)
{
    QSettings s(QStringLiteral("tessarin_config"), QStringLiteral("gallery_config"));
    if (location.isNull())
        s.remove(QStringLiteral("gallery_location"));
    else
        s.setValue(QStringLiteral("gallery_location"), location);
}

// The location field is expected to be filled from the setting once this is constructed, so
// storeLocation() has to come first.
struct ShownDialog
{
    ShownDialog()
    {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QLineEdit *name() { return dialog.findChild<QLineEdit *>(QStringLiteral("galleryName")); }
    QLineEdit *location()
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("galleryLocation"));
    }
    QPushButton *ok()
    {
        return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok);
    }
    void typeName(const QString &text)
    {
        name()->clear();
        // Typing key by key edits the field as a user does, which setText() would not: it emits no
        // textEdited signal.
        QTest::keyClicks(name(), text);
    }
    NewStrokesGallery dialog;
};

// Answers the folder question in place of a dialog and records what was asked. The chooser is
// static and captures this object, so it is declared before the dialog that uses it and cleared in
// the destructor.
struct FolderChooserSeam
{
    explicit FolderChooserSeam(QString answer)
    {
        NewStrokesGallery::setFolderChooser(
            [this, answer](QWidget *, const QString &caption, const QString &start) {
                asked = caption;
                startedIn = start;
                return answer;
            });
    }
    ~FolderChooserSeam() { NewStrokesGallery::setFolderChooser(nullptr); }
    QString asked;
    QString startedIn;
};

} // namespace

TEST(NewGalleryDialog, FirstUseShowsAndStoresTheUsersDataFolder)
{
    // Removing the setting stands for first use. The dialog must then create the default folder
    // and store it without OK being pressed.
    storeLocation(QString());
    ShownDialog shown;
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/galleries");
    EXPECT_EQ(shown.location()->text(), expected);
    EXPECT_EQ(storedLocation(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_NE(expected, QCoreApplication::applicationDirPath());
}

TEST(NewGalleryDialog, PathIsTheLocationFieldAndTheNameWithGlrxStoredOnOk)
{
    QTemporaryDir stored;
    // Two different folders tell the field from the setting: the file must go to the typed one,
    // which replaces the stored one on OK.
    QTemporaryDir typed;
    storeLocation(stored.path());
    ShownDialog shown;
    EXPECT_EQ(shown.location()->text(), stored.path());

    // The folder typed into the field is where the file goes.
    shown.location()->clear();
    QTest::keyClicks(shown.location(), typed.path());
    shown.typeName(QStringLiteral("my.set"));
    // The suffix is appended to the whole name, so "my.set" gives "my.set.glrx" and the part after
    // the dot is not replaced.
    EXPECT_EQ(shown.dialog.galleryFilePath(), QDir(typed.path()).absoluteFilePath(
                                                  QStringLiteral("my.set.glrx")));
    ASSERT_TRUE(shown.ok()->isEnabled());
    QTest::mouseClick(shown.ok(), Qt::LeftButton);
    EXPECT_EQ(shown.dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(shown.dialog.acceptedName, QStringLiteral("my.set"));
    EXPECT_EQ(storedLocation(), typed.path());
}

TEST(NewGalleryDialog, OnlyPlainFileNamesCanBeAccepted)
{
    QTemporaryDir dir;
    storeLocation(dir.path());
    ShownDialog shown;
    // Refused are the empty name, the two directory names "." and "..", and names with a slash or
    // backslash. Dots alone do no harm: "a.b" and "..x" are ordinary file names.
    const struct
    {
        const char *name;
        bool accepted;
    } cases[] = {{"Mine", true},   {"a.b", true},  {"..x", true},  {"", false},
                 {".", false},     {"..", false},  {"../x", false}, {"a/b", false},
                 {"/tmp/x", false}, {"a\\b", false}};
    for (const auto &c : cases) {
        shown.typeName(QString::fromLatin1(c.name));
        EXPECT_EQ(shown.ok()->isEnabled(), c.accepted) << c.name;
        if (c.accepted) {
            // An accepted name must land directly in the chosen folder, so the parent of the path
            // is compared with it.
            EXPECT_EQ(QFileInfo(shown.dialog.galleryFilePath()).absolutePath(),
                      QDir(dir.path()).absolutePath())
                << c.name;
        }
    }
}

TEST(NewGalleryDialog, ChoosingAFolderUpdatesFieldAndSettingCancellingNeither)
{
    QTemporaryDir before;
    QTemporaryDir chosen;
    storeLocation(before.path());
    {
        // A null answer stands for a cancelled chooser. The block ends this object before the next
        // one is made, since its destructor would otherwise clear the chooser installed by the
        // second.
        FolderChooserSeam cancel{QString()};
        ShownDialog shown;
        QTest::mouseClick(shown.dialog.findChild<QPushButton *>(QStringLiteral("selectLocation")),
                          Qt::LeftButton);
        EXPECT_EQ(cancel.asked, QStringLiteral("Galleries location"));
        EXPECT_EQ(cancel.startedIn, before.path());
        EXPECT_EQ(shown.location()->text(), before.path());
        EXPECT_EQ(storedLocation(), before.path());
    }
    FolderChooserSeam choose{chosen.path()};
    ShownDialog shown;
    QTest::mouseClick(shown.dialog.findChild<QPushButton *>(QStringLiteral("selectLocation")),
                      Qt::LeftButton);
    EXPECT_EQ(shown.location()->text(), chosen.path());
    // The chosen folder is stored at once, without OK being pressed.
    EXPECT_EQ(storedLocation(), chosen.path());
}

TEST(NewGalleryDialog, FolderNameComesBackAsTyped)
{
    NewGalleryFolderWidget dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Folder Name"));
    // Set up before exec(), which returns only when the dialog has been closed by the keys sent
    // here.
    whenModal<NewGalleryFolderWidget>([](NewGalleryFolderWidget *shown) {
        auto *field = shown->findChild<QLineEdit *>(QStringLiteral("folderName"));
        // The spaces at both ends show that the name is not trimmed.
        QTest::keyClicks(field, QStringLiteral("  Sky  "));
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.folderName(), QStringLiteral("  Sky  "));

    NewGalleryFolderWidget cancelled;
    whenModal<NewGalleryFolderWidget>(
        [](NewGalleryFolderWidget *shown) { QTest::keyClick(shown, Qt::Key_Escape); });
    // Zero is QDialog::Rejected, which Escape gives.
    EXPECT_EQ(cancelled.exec(), 0);
}
