/*
 * Checks that vEnvironment keeps the measurement unit, last used numbers, action shortcuts and
 * window state in QSettings stores, and that appendLog adds lines to the log file. Many tests
 * write a key through a QSettings of their own and read it through vEnvironment, or the other way
 * round, so both sides must agree on store and key names. The "tessarin_config" store outlasts a
 * single test, which is why several tests set the unit back to 1 or remove their key at the end.
 * Tests that take a store as an argument use ini files in a temporary directory instead.
 */
#include "model/AppLog.h"
#include "model/vEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Writes past vEnvironment, which must therefore read the store again on each call instead of
// keeping the unit. QSettings objects of the same name in one process see each other's changes at
// once.
void setStoredMeasurement(int unit)
{
    QSettings store("tessarin_config", QString());
    store.setValue("measurement", unit);
}

} // namespace

TEST(SettingsTest, MeasurementDefaultsToMillimetres)
{
    {
        QSettings store("tessarin_config", QString());
        // The default shows only while the key is absent, and an earlier run may have left one.
        store.remove("measurement");
    }
    EXPECT_EQ(vEnvironment::measurement(), 1);
    EXPECT_EQ(vEnvironment::measurementUnitName(), QString("mm"));
    // A millimetre counts as 2.83 points, so 10 give 28.3 and not the 28.35 of the exact 72 /
    // 25.4.
    EXPECT_DOUBLE_EQ(vEnvironment::toPoints(10), 28.3);
}

TEST(SettingsTest, UnitNamesAndConversionFollowTheStoredUnit)
{
    struct Case
    {
        int unit;
        const char *name;
        double toPoints10;
        double fromPoints10;
    };
    // An inch is 72 points, so 10 give 720. The unknown units 5 and -1 are reported as stored,
    // named "--" and converted one to one.
    const Case cases[] = {
        {0, "px", 10, 10}, {1, "mm", 28.3, 10 / 2.83}, {2, "inch", 720, 10 / 72.0},
        {5, "--", 10, 10}, {-1, "--", 10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        setStoredMeasurement(c.unit);
        EXPECT_EQ(vEnvironment::measurement(), c.unit);
        EXPECT_EQ(vEnvironment::measurementUnitName(), QString(c.name));
        EXPECT_EQ(vEnvironment::measurementUnitName(c.unit), QString(c.name));
        EXPECT_DOUBLE_EQ(vEnvironment::toPoints(10), c.toPoints10);
        EXPECT_DOUBLE_EQ(vEnvironment::fromPoints(10), c.fromPoints10);
        EXPECT_NEAR(vEnvironment::fromPoints(vEnvironment::toPoints(3.7)), 3.7, 1e-12);
    }
    setStoredMeasurement(1);
}

TEST(SettingsTest, SetMeasurementStoresAndAnnounces)
{
    // The spy has to be connected before the call, or it would miss the signal.
    QSignalSpy changed(vEnvironment::instance(), &vEnvironment::measurementChanged);
    vEnvironment::setMeasurement(2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    // -7 is returned if the key is missing, so an absent value cannot pass for a stored one.
    EXPECT_EQ(QSettings("tessarin_config", QString()).value("measurement", -7).toInt(), 2);
    vEnvironment::setMeasurement(1);
    EXPECT_EQ(vEnvironment::measurement(), 1);
}

TEST(SettingsTest, ThicknessMinIsStoredInMillimetres)
{
    QSettings("tessarin_config", QString()).remove("thicknessMin");
    EXPECT_DOUBLE_EQ(vEnvironment::thicknessMin(), 0.0);
    QSettings("tessarin_config", QString()).setValue("thicknessMin", 0.5);
    // The store holds millimetres but the caller gets points: 0.5 * 2.83 = 1.415.
    EXPECT_DOUBLE_EQ(vEnvironment::thicknessMin(), 1.415);
    QSettings("tessarin_config", QString()).remove("thicknessMin");
}

TEST(SettingsTest, LastUsedValuesAreKeyedByTheUnsignedDecimalId)
{
    const quint32 id = 0x11000005;
    // 285212677 is 0x11000005 in decimal. Removing the key first makes the next read return its
    // fallback of 30.
    QSettings("tessarin_config", QString()).remove("285212677");
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(id, 30), 30);
    EXPECT_DOUBLE_EQ(vEnvironment::storeDouble(id, 12.5), 12.5);
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(id, 30), 12.5);
    EXPECT_DOUBLE_EQ(QSettings("tessarin_config", QString()).value("285212677", 0).toDouble(),
                     12.5);

    // An id with the top bit set must not turn into a negative key.
    const quint32 high = 0xF0000001u;
    EXPECT_EQ(vEnvironment::storeInt(high, 1), 1u);
    // 0xF0000001 is 4026531841 unsigned; read as a signed number it would become the key
    // "-268435455".
    EXPECT_TRUE(QSettings("tessarin_config", QString()).contains("4026531841"));
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(high, 9), 1.0);

    // Something that is not a number gives the caller's fallback.
    QSettings("tessarin_config", QString()).setValue("285212678", "not a number");
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(0x11000006, 3), 3);
}

// The panels store their values on every load: an equal value must not rewrite the file (each
// write replaces it by a new one, so its inode tells), a changed one must.
TEST(SettingsTest, AnEqualLastUsedValueLeavesTheFileAlone)
{
    const quint32 id = 0x11000007;
    // Both keys get their values before the inode is taken, so the equal calls below have nothing
    // new to store.
    vEnvironment::storeDouble(id, 0.25);
    vEnvironment::storeInt(0xF0000002u, 3);
    const QString file = QSettings("tessarin_config", QString()).fileName();
    // Gives 0 when the file cannot be looked up; the ASSERT below rules that out, as two failed
    // lookups would otherwise compare equal.
    const auto inode = [&file] {
        struct stat info = {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    };
    const auto before = inode();
    ASSERT_NE(before, 0u);
    EXPECT_DOUBLE_EQ(vEnvironment::storeDouble(id, 0.25), 0.25);
    EXPECT_EQ(vEnvironment::storeInt(0xF0000002u, 3), 3u);
    EXPECT_EQ(inode(), before);

    vEnvironment::storeDouble(id, 0.5);
    EXPECT_NE(inode(), before);
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(id, 0), 0.5);
    vEnvironment::storeInt(0xF0000002u, 4);
    EXPECT_DOUBLE_EQ(vEnvironment::storedDouble(0xF0000002u, 0), 4.0);
}

TEST(SettingsTest, ActionShortcutsAreRecordedAndApplied)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);

    QAction open("Open", nullptr);
    open.setShortcut(QKeySequence("Ctrl+O"));
    QAction save("Save", nullptr);
    save.setShortcut(QKeySequence("Ctrl+S"));
    QAction quiet("Quiet", nullptr);
    quiet.setToolTip("no shortcut here");
    QAction cleared("Cleared", nullptr);
    cleared.setShortcut(QKeySequence("Ctrl+L"));
    cleared.setToolTip("old tip");
    const QList<QAction *> actions{&open, &save, &quiet, &cleared};

    vEnvironment::writeDefaultActionShortcuts(actions, defaults);
    EXPECT_EQ(defaults.value("Open", QString()).toString(), QString("Ctrl+O"));
    EXPECT_EQ(defaults.value("Save", QString()).toString(), QString("Ctrl+S"));
    // An action without a shortcut is recorded as an empty string; a missing key would give
    // "absent" here.
    EXPECT_EQ(defaults.value("Quiet", QString("absent")).toString(), QString(""));

    QSettings user(dir.filePath("user.ini"), QSettings::IniFormat);
    // The user store names two of the four actions. A missing key leaves the shortcut alone, as
    // for Save, whereas an empty value removes it, as for Cleared.
    user.setValue("Open", "Ctrl+Shift+K");
    user.setValue("Cleared", "");
    vEnvironment::applyActionShortcuts(actions, user);

    EXPECT_EQ(open.shortcut(), QKeySequence("Ctrl+Shift+K"));
    EXPECT_EQ(open.toolTip(), QString("Open (Ctrl+Shift+K)"));
    EXPECT_EQ(save.shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(save.toolTip(), QString("Save (Ctrl+S)"));
    EXPECT_TRUE(quiet.shortcut().isEmpty());
    EXPECT_EQ(quiet.toolTip(), QString("no shortcut here"));
    EXPECT_TRUE(cleared.shortcut().isEmpty());
    // The shortcut is put into the tool tip when there is one; an action left without any keeps
    // its old tip.
    EXPECT_EQ(cleared.toolTip(), QString("old tip"));

    // Restoring the built-in shortcuts.
    vEnvironment::applyActionShortcuts(actions, defaults);
    EXPECT_EQ(open.shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(open.toolTip(), QString("Open (Ctrl+O)"));
}

TEST(SettingsTest, ToolTipKeepsAPercentSignInTheActionText)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("s.ini"), QSettings::IniFormat);
    // Filling a pattern in two arg() steps would take the "%1" of this text for a place to fill
    // and put the shortcut there.
    QAction zoom("Zoom 100%1", nullptr);
    zoom.setShortcut(QKeySequence("Ctrl+1"));
    vEnvironment::applyActionShortcuts({&zoom}, store);
    EXPECT_EQ(zoom.toolTip(), QString("Zoom 100%1 (Ctrl+1)"));
}

TEST(SettingsTest, UserShortcutsComeFromTheActionsStore)
{
    {
        QSettings store("tessarin_config", "actions");
        store.setValue("Export", "Ctrl+E");
    }
    QAction exportAction("Export", nullptr);
    vEnvironment::loadActionShortcuts({&exportAction});
    EXPECT_EQ(exportAction.shortcut(), QKeySequence("Ctrl+E"));
    // Removed again because this is the real actions store, not a temporary file.
    QSettings("tessarin_config", "actions").remove("Export");
}

TEST(SettingsTest, WindowStateIsStoredAsLowerCaseHexAndRestored)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("ui.ini"), QSettings::IniFormat);
    QMainWindow window;
    window.setGeometry(40, 50, 640, 480);
    vEnvironment::saveWindowState(&window, store);

    const QString geometry = store.value("__geo_data", QString()).toString();
    const QString state = store.value("__state_data", QString()).toString();
    ASSERT_FALSE(geometry.isEmpty());
    ASSERT_FALSE(state.isEmpty());
    // fromHex accepts both cases, so the lower case needs a check of its own.
    EXPECT_EQ(geometry, geometry.toLower());
    EXPECT_EQ(QByteArray::fromHex(geometry.toLatin1()), window.saveGeometry());
    EXPECT_EQ(QByteArray::fromHex(state.toLatin1()), window.saveState(0));

    QMainWindow restored;
    // Another starting size, so that 640 x 480 can come only from the store.
    restored.setGeometry(0, 0, 200, 100);
    vEnvironment::restoreWindowState(&restored, store);
    EXPECT_EQ(restored.size(), QSize(640, 480));

    // Absent or undecodable values leave the window as it is.
    QSettings empty(dir.filePath("empty.ini"), QSettings::IniFormat);
    // This store has a state that does not decode and no geometry key, which covers both kinds of
    // bad value in one call.
    empty.setValue("__state_data", "zz not hex");
    QMainWindow untouched;
    untouched.setGeometry(10, 20, 300, 200);
    vEnvironment::restoreWindowState(&untouched, empty);
    EXPECT_EQ(untouched.size(), QSize(300, 200));
}

TEST(SettingsTest, LogAppendsLinesEndedByCarriageReturnLineFeed)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath("log.txt");
    QFile::remove(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Content from before the call shows that the log is extended and not started afresh.
        file.write("earlier line\r\n");
    }

    // The line break inside the message stays a bare line feed; only the end of the entry gets the
    // carriage return as well.
    appendLog("Can't write file a.kvrx:\ndisk full.");
    appendLog("error in export");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        file.readAll(),
        QByteArray("earlier line\r\nCan't write file a.kvrx:\ndisk full.\r\nerror in export\r\n"));
    file.close();
    QFile::remove(path);

    // A missing file is created.
    appendLog("first");
    QFile created(path);
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    EXPECT_EQ(created.readAll(), QByteArray("first\r\n"));
    created.close();
    QFile::remove(path);
}
