/*
 * Checks which file choosePresetsFile answers, and what it leaves in the settings and in the
 * caller's package, along three paths: remembered file present, new file chosen, dialog cancelled.
 * Each test prepares the settings, arms a dialog answer, makes the call and then reads both back.
 * The answer has to be armed first, because the call does not return while a modal dialog is open.
 */
#include "app/PresetsFileChooser.h"
#include "model/GraphicsGroupData.h"
#include "presets/PresetsPackageData.h"
#include "tests/app/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The presets file the preset commands write to: taken from the settings when it exists, else
// asked for with a save dialog.

namespace {

class PresetsFileChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt's own dialog is a widget the handlers can inspect and fill in; a platform dialog
        // would not be.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QSettings store("tessarin_config", "project_config");
        // These settings outlast a single test, so a path left by an earlier one would decide
        // whether the dialog appears.
        store.remove("presets_file");
        store.remove("presets_path");
        package = GraphicsGroupData::create();
    }

    static QVariant setting(const char *key)
    {
        return QSettings("tessarin_config", "project_config").value(key);
    }

    QTemporaryDir folder;
    vxGraphics package;
};

} // namespace

TEST_F(PresetsFileChooserTest, AnExistingRememberedFileIsAnsweredWithoutADialog)
{
    const QString file = folder.filePath("mine.prstx");
    // Opening for writing creates the empty file, and the temporary closes it at once; only its
    // existence matters here.
    QFile(file).open(QIODevice::WriteOnly);
    QSettings("tessarin_config", "project_config").setValue("presets_file", file);
    const vxGraphics before = package;
    // Should a dialog appear after all, it is rejected, so the test fails below instead of
    // hanging.
    auto answered = answerModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(choosePresetsFile(package), file);
    EXPECT_FALSE(answered->answered);
    EXPECT_EQ(package, before);
}

TEST_F(PresetsFileChooserTest, AChosenNewFileIsRememberedWhileTheFolderSettingStays)
{
    QSettings("tessarin_config", "project_config").setValue("presets_path", folder.path());
    const QString chosen = folder.filePath("new.prstx");
    QStringList filters;
    auto answered = answerModal<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
        chooseFile(dialog, QStringLiteral("new.prstx"));
    });
    const vxGraphics before = package;
    EXPECT_EQ(choosePresetsFile(package), chosen);
    // The filters are filled in only by the handler, so checking them makes sense only once it has
    // run.
    ASSERT_TRUE(answered->answered);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Pellarin templates presets (*.prstx)")});
    EXPECT_EQ(setting("presets_file").toString(), chosen);
    EXPECT_EQ(setting("presets_path").toString(), folder.path());
    // The file does not exist yet: a new, empty package.
    ASSERT_TRUE(package);
    EXPECT_NE(package, before);
    EXPECT_EQ(package->classId(), PresetsPackageData::Code);
    EXPECT_EQ(package.as<GraphicsGroupData>()->childCount(), 0);
}

TEST_F(PresetsFileChooserTest, CancellingAnswersNothingAndChangesNoSetting)
{
    // Never created on disk, so the remembered path does not count and the dialog opens.
    const QString missing = folder.filePath("gone.prstx");
    QSettings("tessarin_config", "project_config").setValue("presets_file", missing);
    auto answered = answerModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    const vxGraphics before = package;
    EXPECT_TRUE(choosePresetsFile(package).isEmpty());
    EXPECT_TRUE(answered->answered);
    EXPECT_EQ(setting("presets_file").toString(), missing);
    // SetUp removed this key, so an invalid value shows that cancelling wrote none.
    EXPECT_FALSE(setting("presets_path").isValid());
    EXPECT_EQ(package, before);
}
