/*
 * Reads a template element whose type belongs to a plug-in that is not loaded, three times over,
 * and writes each copy back. The attributes and child elements must survive unchanged, while the
 * log file in the application data folder gains a single line. The log may hold older text, so
 * only what was added during the test is examined.
 */
#include "model/GraphicsData.h"
#include "model/XmlObjectIo.h"
#include "model/vPluginsManager.h"
#include "templates/CustomTemplateData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStandardPaths>

namespace {

QString logPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("log.txt"));
}

// A log that does not exist yet reads as empty, so a first run works. The file is opened without
// text mode, which keeps the \r\n for the comparison below.
QByteArray logText()
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A project made with a plug-in this program lacks keeps the plug-in's templates, and the log
// names the plug-in once, however many of its templates the project holds.
TEST(MissingPlugin, TheTemplateIsKeptAndTheLogNamesThePluginOnce)
{
    const quint32 code = 0x0100117du;
    ASSERT_TRUE(vPluginsManager::isPluginTemplateCode(code));
    ASSERT_FALSE(vPluginsManager::instance()->pluginForType(code));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(folder.isEmpty());
    // Creates the folder if needed, since the log cannot be written without it.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray before = logText();

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<PluginTemplate type=\"%1\" caption=\"Mine\" "
                                              "pen=\"3\"><data>kept</data></PluginTemplate>")
                                   .arg(code)));
    // Three reads, so that a message logged per template would be counted three times.
    for (int copy = 0; copy < 3; ++copy) {
        const vxGraphics object = readGraphicsObject(doc.documentElement(), nullptr);
        ASSERT_TRUE(object) << copy;
        EXPECT_EQ(object->classId(), code);
        // Written back as it was read.
        QDomDocument out;
        QDomElement e = out.createElement(QStringLiteral("PluginTemplate"));
        object->writeXml(e, out, nullptr);
        EXPECT_EQ(e.attribute(QStringLiteral("pen")), QStringLiteral("3"));
        EXPECT_EQ(e.firstChildElement(QStringLiteral("data")).text(), QStringLiteral("kept"));
    }

    const QByteArray added = logText().mid(before.size());
    const QByteArray line = "Plug-in 0x0100117d is missing: the template is kept as it is\r\n";
    EXPECT_EQ(added.count(line), 1) << added.constData();
}
