// The shipped packages read by tools outside the program: their structure by xmllint, their
// pictures decoded by Python and checked by pngcheck and ImageMagick's identify.

#include "presets/BuiltInPresets.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ShippedPackageToolsTestFile {

namespace {

// The exit code stays -1 and the output empty unless the process ended normally, so a tool that
// did not start, crashed or ran too long cannot pass for one that returned 0.
struct ToolRun
{
    int exitCode = -1;
    QString out;
};

// The arguments go to the program as a list without a shell, so XPath expressions, scripts and
// paths with spaces need no quoting. Only standard output is kept.
ToolRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    // The wait is also false when the program could not be started or when 60 seconds have passed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

bool haveTools()
{
    for (const char *tool : {"xmllint", "python3", "pngcheck", "identify"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

// The exit code is dropped here: a failed xmllint shows up as an empty string, which differs from
// every count the test expects. Trimming removes the line end printed after the value.
QString xpath(const QString &file, const QString &expression)
{
    return run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file})
        .out.trimmed();
}

// Decodes every "ImageData" of the file (Base64 of a 4-byte big-endian length and a zlib
// stream), checks the length prefix, and writes the PNGs into the folder; prints their names.
const char *decodeScript = R"(
import base64, struct, sys, zlib
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for i, data in enumerate(root.iter('ImageData')):
    raw = base64.b64decode(data.text)
    (length,) = struct.unpack('>I', raw[:4])
    png = zlib.decompress(raw[4:])
    if length != len(png):
        sys.exit('length prefix %d, data %d' % (length, len(png)))
    name = '%s/p%d.png' % (sys.argv[2], i)
    open(name, 'wb').write(png)
    print(name)
)";

} // namespace

TEST(ShippedPackageTools, StructureAndPicturesReadOutsideTheProgram)
{
    if (!haveTools())
        GTEST_SKIP() << "xmllint, python3, pngcheck or identify is not installed";
    initBuiltInPresets();
    QTemporaryDir dir;
    for (const PackageRecipe &recipe : builtInPackageRecipes()) {
        SCOPED_TRACE(recipe.name.toStdString());
        const QString file = dir.filePath(recipe.name + QStringLiteral(".prstx"));
        // QFile::copy does not overwrite, so two recipes of the same name would fail here. The
        // program and the tools then all read this one copy.
        ASSERT_TRUE(QFile::copy(builtInPackagePath(recipe.name), file));

        vxGraphics package;
        // The program's own reading supplies the expected number of presets and their captions, so
        // the checks below compare two independent readers of the same file.
        ASSERT_TRUE(PresetsPackageData::load(file, package));
        const auto *group = package.as<GraphicsGroupData>();
        // Kept as text because xpath() returns text, such as "12" for a count of twelve.
        const QString count = QString::number(group->childCount());

        EXPECT_EQ(xpath(file, QStringLiteral("string(/Presets/@caption)")), recipe.title);
        EXPECT_EQ(xpath(file, QStringLiteral("string(/Presets/@type)")),
                  QStringLiteral("16777491"));
        EXPECT_EQ(xpath(file, QStringLiteral("count(/Presets/Objects/PresetTemplate)")), count);
        EXPECT_EQ(xpath(file, QStringLiteral("count(/Presets/Objects/PresetTemplate/"
                                             "Templates[@type='16777472']/Objects)")),
                  count);
        // Each preset: a stored picture first and the empty element last.
        EXPECT_EQ(xpath(file, QStringLiteral("count(/Presets/Objects/PresetTemplate/"
                                             "*[1][self::PreviewIcon][@type='16777729']/"
                                             "ImageData)")),
                  count);
        // The last element must have no attributes and no content at all: node() also matches
        // text, so even white space inside it would fail.
        EXPECT_EQ(
            xpath(file, QStringLiteral("count(/Presets/Objects/PresetTemplate/"
                                       "*[last()][self::PreviewIcon][not(@*)][not(node())])")),
            count);
        // XPath positions start at 1 and child indexes at 0, so child 0 is compared with
        // PresetTemplate[1].
        for (int i = 0; i < group->childCount(); ++i) {
            EXPECT_EQ(xpath(file, QStringLiteral("string(/Presets/Objects/PresetTemplate[%1]/"
                                                 "@caption)")
                                      .arg(i + 1)),
                      group->childAt(i)->caption);
        }
        package->dispose();

        // Each package gets its own picture folder, because the script restarts its numbering at
        // p0.png for every file.
        const QString pictures = dir.filePath(recipe.name);
        ASSERT_TRUE(QDir().mkpath(pictures));
        const ToolRun decoded =
            run(QStringLiteral("python3"),
                {QStringLiteral("-c"), QString::fromLatin1(decodeScript), file, pictures});
        // A wrong length prefix ends the script through sys.exit with a text, which gives exit
        // code 1, as does an uncaught Python exception. The printed names are of use only after a
        // run that got through.
        ASSERT_EQ(decoded.exitCode, 0);
        // Every printed name ends with a line break, so two pictures split into three parts, the
        // last one empty; skipping empty parts leaves the two names.
        const QStringList names = decoded.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The script collects ImageData at any depth, so this also fails if a package holds
        // pictures besides the one for each preset.
        EXPECT_EQ(QString::number(names.size()), count);
        for (const QString &name : names) {
            EXPECT_EQ(run(QStringLiteral("pngcheck"), {QStringLiteral("-q"), name}).exitCode, 0)
                << name.toStdString();
            // The format has no line break, so the output can be compared whole, without trimming.
            EXPECT_EQ(run(QStringLiteral("identify"),
                          {QStringLiteral("-format"), QStringLiteral("%w %h"), name})
                          .out,
                      QStringLiteral("256 256"));
        }
    }
}

} // namespace ShippedPackageToolsTestFile
