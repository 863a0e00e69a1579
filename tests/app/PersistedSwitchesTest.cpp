#include "canvas/vGLWidget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString stored(const char *key)
{
    return QSettings("tessarin_config", "project_config").value(key).toString();
}

// The keys as another program reads the INI file Qt wrote.
QString readByConfigParser(const QStringList &keys)
{
    QSettings("tessarin_config", "project_config").sync();
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                             .filePath(QStringLiteral("tessarin_config/project_config.conf"));
    QStringList arguments{
        QStringLiteral("-c"),
        QStringLiteral("import configparser, sys\n"
                       "c = configparser.ConfigParser()\n"
                       "c.read(sys.argv[1])\n"
                       "print(' '.join(c['General'][k] for k in sys.argv[2:]))\n"),
        file};
    arguments += keys;
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

TEST(PersistedSwitches, CanvasWritesTheTextBeforeTheFlag)
{
    vGLWidget canvas;
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        canvas.setShowBounds(on);
        EXPECT_EQ(stored("002"), on ? "1" : "0");
        EXPECT_EQ(canvas.isShowingBounds(), on);
        canvas.setShowSelection(!on);
        EXPECT_EQ(stored("003"), on ? "0" : "1");
        EXPECT_EQ(canvas.isShowingSelection(), !on);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(readByConfigParser({"002", "003"}), QStringLiteral("1 0"));
}

} // namespace
