/*
 * Runs qmllint on the .qml and .js files under resources/qml, one process per file, and reports
 * the tool's output for each file it rejects.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Returns an empty string when the tool is neither at the fixed path nor on PATH, which makes the
// test skip.
QString qmllint()
{
    const QString installed = QStringLiteral("/usr/lib/qt5/bin/qmllint");
    if (QFileInfo(installed).isExecutable())
        return installed;
    return QStandardPaths::findExecutable(QStringLiteral("qmllint"));
}

// Every QML file compiled into the program passes qmllint.
TEST(QmlLint, EveryPanelFilePasses)
{
    const QString lint = qmllint();
    if (lint.isEmpty())
        GTEST_SKIP() << "qmllint is not installed (qtdeclarative5-dev-tools)";
    const QString folder =
        QDir(QStringLiteral(TESSARIN_TEST_DATA_DIR "/../../resources/qml")).absolutePath();
    QDirIterator files(folder, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(lint, {file});
        // False after 30 seconds, and also when the process could not start.
        ASSERT_TRUE(process.waitForFinished(30000)) << file.toStdString();
        EXPECT_EQ(process.exitCode(), 0)
            << file.toStdString() << ": " << process.readAll().toStdString();
        ++checked;
    }
    // Without this, a wrong folder would yield no files and pass.
    EXPECT_GE(checked, 1);
}

} // namespace
