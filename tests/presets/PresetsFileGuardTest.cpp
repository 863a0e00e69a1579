// A presets file is read only when it is a regular file of sane size, and one that was there but
// failed to read is not replaced by a later save the user did not ask for.

#include "PanelFixtures.h"

#include "model/GraphicsGroupData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

vxGraphics onePresetPackage()
{
    vxGraphics package;
    PresetsPackageData::create(package);
    package->caption = QStringLiteral("Mine");
    package.as<GraphicsGroupData>()->append(PresetTemplateData::create());
    return package;
}

} // namespace

TEST(PresetsFileGuard, OnlyRegularFilesOfSaneSizeAreRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.prstx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fifo = dir.filePath(QStringLiteral("fifo.prstx"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.prstx"));
    {
        // Sparse: the size is claimed, not written.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(PresetsPackageData::MaxFileSize + 1));
    }
    struct Case
    {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {folder, QStringLiteral("not a regular file")},
        {fifo, QStringLiteral("not a regular file")},
        {huge, QStringLiteral("larger than 64 MiB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const LogCapture log;
        vxGraphics out = onePresetPackage();
        const vxGraphics before = out;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(PresetsPackageData::load(c.path, out));
        // A FIFO with no writer would block an open for ever.
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(out, before);
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_TRUE(PresetsPackageData::isMarkedUnreadable(c.path));
    }
}

TEST(PresetsFileGuard, FileThatFailedToReadKeepsItsBytesUntilTheUserAsks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.prstx"));
    const QByteArray damaged = "<Presets type=\"16777491\"><Objects><PresetTemplate";
    ASSERT_TRUE(writeBytes(path, damaged));
    vxGraphics package;
    EXPECT_FALSE(PresetsPackageData::load(path, package));
    EXPECT_FALSE(package);
    ASSERT_TRUE(PresetsPackageData::isMarkedUnreadable(path));

    // A later save, as after "Create preset" on the empty package the program went on with.
    const vxGraphics mine = onePresetPackage();
    {
        const LogCapture log;
        EXPECT_FALSE(PresetsPackageData::save(mine, path, true));
        EXPECT_TRUE(log.contains(QStringLiteral("Can't write file %1").arg(path)));
    }
    EXPECT_EQ(bytesOf(path), damaged);
    // The same file under another spelling of its name is the same file.
    EXPECT_FALSE(
        PresetsPackageData::save(mine, dir.path() + QStringLiteral("/./presets.prstx"), true));
    EXPECT_EQ(bytesOf(path), damaged);

    // Asked for, the save replaces it, and the file reads again.
    PresetsPackageData::clearUnreadableMark(path);
    ASSERT_TRUE(PresetsPackageData::save(mine, path, true));
    ASSERT_TRUE(PresetsPackageData::load(path, package));
    EXPECT_EQ(package->caption, QStringLiteral("Mine"));
    EXPECT_FALSE(PresetsPackageData::isMarkedUnreadable(path));
    package->dispose();
}

TEST(PresetsFileGuard, MissingFileIsNotMarkedAndCanBeWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.prstx"));
    vxGraphics package;
    EXPECT_FALSE(PresetsPackageData::load(path, package));
    EXPECT_FALSE(PresetsPackageData::isMarkedUnreadable(path));
    EXPECT_TRUE(PresetsPackageData::save(onePresetPackage(), path, false));
    EXPECT_TRUE(PresetsPackageData::load(path, package));
    package->dispose();
}

TEST(PresetsFileGuard, FileMendedOutsideReadsAgainAndLosesTheMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.prstx"));
    ASSERT_TRUE(writeBytes(path, "garbage"));
    vxGraphics package;
    ASSERT_FALSE(PresetsPackageData::load(path, package));
    const QString good = dir.filePath(QStringLiteral("good.prstx"));
    ASSERT_TRUE(PresetsPackageData::save(onePresetPackage(), good, false));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(good, path));
    ASSERT_TRUE(PresetsPackageData::load(path, package));
    EXPECT_FALSE(PresetsPackageData::isMarkedUnreadable(path));
    EXPECT_TRUE(PresetsPackageData::save(package, path, false));
    package->dispose();
}
