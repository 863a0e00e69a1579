/*
 * Feeds the package reader hand-written and oversized input and checks what survives a load. Text
 * cases go through PackageFile, which writes them to a temporary file, loads that and disposes of
 * the result; the other two tests build their own files. Two outcomes are kept apart: a file that
 * is missing, malformed or too large makes the load fail, while well-formed XML with foreign or
 * damaged parts loads and yields a package without them.
 */
#include "PresetFixtures.h"

#include "model/PictData.h"
#include "presets/PresetsPackageData.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>

namespace {

// One package text on disk and the package read from it. The accessors go through the package
// handle without checking it, so load() must have returned true before they are called.
struct PackageFile
{
    explicit PackageFile(const QString &text)
    {
        registerPresetKinds();
        fileName = dir.filePath(QStringLiteral("p.prstx"));
        QFile file(fileName);
        // A failed open is not reported here: the file is then missing, load() returns false and
        // the test's assertion on it fails. The stream is a temporary, so it flushes into the file
        // at the end of the statement, before the file closes.
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&file) << text;
    }
    // Also runs when an ASSERT leaves the test early. The handle is still null if load() was never
    // called or refused the file, hence the check.
    ~PackageFile()
    {
        if (package)
            package->dispose();
    }
    bool load() { return PresetsPackageData::load(fileName, package); }
    int presetCount() const { return package.as<GraphicsGroupData>()->childCount(); }
    PresetTemplateData *preset(int i) const
    {
        return PresetTemplateData::fromHandle(package.as<GraphicsGroupData>()->childAt(i));
    }
    // Dereferences preset(i) unchecked, so the caller must first know that the index is in range
    // and that a preset is there.
    int templateCount(int i) const
    {
        return preset(i)->templateGroup().as<GraphicsGroupData>()->childCount();
    }

    QTemporaryDir dir;
    QString fileName;
    vxGraphics package;
};

// Wraps the given elements in the root and Objects list of a package, so that a case spells out
// only its presets.
QString presetsFile(const QString &presets)
{
    return QStringLiteral("<Presets type=\"16777491\" caption=\"X\"><Objects>%1</Objects>"
                          "</Presets>")
        .arg(presets);
}

// The smallest element that still counts as a template: a type and no settings.
const QString linearElement = QStringLiteral("<LinearStrokesTmpl type=\"16781569\"/>");

} // namespace

// Files that are not preset packages, or packages with parts that are not what they claim: the
// read keeps only presets, each with a plain group of templates, and never crashes.
TEST(PresetPackageInput, OnlyPresetsAndTheirTemplatesAreKept)
{
    struct Case
    {
        const char *name;
        QString text;
        int presets;
        // Compared only when presets is above 0; the 0 in the gallery and project rows is not
        // tested.
        int templatesOfFirst;
    };
    // Each use fills %1 before the result is put into a preset's text, so no open place marker is
    // left for a later arg() to fill.
    const QString templates =
        QStringLiteral("<Templates type=\"16777472\"><Objects>%1</Objects></Templates>");
    // The counts show what is dropped. Of the four children in "non-templates among templates"
    // only the linear one stays, giving 1. A strokes group in place of the plain group gives 0
    // although it holds a linear template. Of the three presets in the last row 2 stay: href_id 77
    // matches no object_id in the file.
    const Case cases[] = {
        {"gallery",
         QStringLiteral("<Gallery type=\"16809985\" caption=\"g\"><Objects>%1"
                        "<GraphGroup type=\"16777472\"/></Objects></Gallery>")
             .arg(linearElement),
         0, 0},
        {"project",
         QStringLiteral("<Project type=\"16777489\"><Objects><LrSection type="
                        "\"16777602\"/><StrokesGroup type=\"16793856\"/></Objects>"
                        "</Project>"),
         0, 0},
        {"no templates",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\" "
                                    "caption=\"a\"/>")),
         1, 0},
        {"templates is a picture",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\"><Templates "
                                    "type=\"16777729\"/></PresetTemplate>")),
         1, 0},
        {"templates is a strokes group",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\"><Templates "
                                    "type=\"16793856\"><Objects>%1</Objects></Templates>"
                                    "</PresetTemplate>")
                         .arg(linearElement)),
         1, 0},
        {"non-templates among templates",
         presetsFile(
             QStringLiteral("<PresetTemplate type=\"16777490\">%1</PresetTemplate>")
                 .arg(templates.arg(QStringLiteral("<BigPict type=\"16777729\"/>") + linearElement +
                                    QStringLiteral("<PresetTemplate type=\"16777490\"/>"
                                                   "<GraphGroup type=\"16777472\"/>")))),
         1, 1},
        {"unknown kinds",
         presetsFile(
             QStringLiteral("<PresetTemplate type=\"16777490\">%1"
                            "</PresetTemplate>")
                 .arg(templates.arg(QStringLiteral("<X type=\"99999999\"/><Y type=\"-4\"/>")))),
         1, 0},
        {"preview icon is a template",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\"><PreviewIcon "
                                    "type=\"16781569\"/>%1</PresetTemplate>")
                         .arg(templates.arg(linearElement))),
         1, 1},
        {"damaged preview picture",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\"><PreviewIcon "
                                    "type=\"16777729\"><ImageData>!!notbase64</ImageData>"
                                    "</PreviewIcon></PresetTemplate>")),
         1, 0},
        {"presets referring to each other",
         presetsFile(QStringLiteral("<PresetTemplate type=\"16777490\" object_id=\"5\">%1"
                                    "</PresetTemplate><PresetTemplate type=\"16777490\" "
                                    "href_id=\"5\"/><PresetTemplate type=\"16777490\" "
                                    "href_id=\"77\"/>")
                         .arg(templates.arg(linearElement))),
         2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PackageFile file(c.text);
        // Holds for the gallery and project rows too: a foreign root gives an empty package, not a
        // failed load.
        ASSERT_TRUE(file.load());
        // Stops the case on a mismatch, because templateCount(0) below relies on a first preset
        // being there.
        ASSERT_EQ(file.presetCount(), c.presets);
        for (int i = 0; i < file.presetCount(); ++i) {
            ASSERT_TRUE(file.preset(i));
            // Expected even where the Templates element is absent or of another kind: the preset
            // still has a group, just an empty one.
            EXPECT_TRUE(isGroupFamily(file.preset(i)->templateGroup()));
            // A bad picture is no picture.
            const vxGraphics icon = file.preset(i)->cachedPreviewIcon();
            EXPECT_TRUE(!icon || isPictData(icon));
            // The result is not looked at; the call only has to get through whatever the read
            // kept.
            file.preset(i)->cloneTemplates();
        }
        if (c.presets > 0) {
            EXPECT_EQ(file.templateCount(0), c.templatesOfFirst);
        }
    }
}

TEST(PresetPackageInput, UnreadableFilesAreRefusedAndLeaveTheHandleAlone)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.prstx"));
    const QString notXml = dir.filePath(QStringLiteral("bad.prstx"));
    const QString huge = dir.filePath(QStringLiteral("huge.prstx"));
    {
        QFile file(notXml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both elements stay open, so this is not well-formed XML.
        file.write("<Presets type=\"16777491\"><Objects>");
    }
    {
        // Sparse: the size is all that is looked at before the file is refused.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Presets type=\"16777491\"><Objects></Objects></Presets>");
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(PresetsPackageData::MaxFileSize + 1));
    }
    for (const QString &name : {missing, notXml, huge}) {
        SCOPED_TRACE(name.toStdString());
        // Starts out non-null, since a load that cleared the handle on failure would go unnoticed
        // with a null one.
        vxGraphics keep = GraphicsGroupData::create();
        const vxGraphics before = keep;
        EXPECT_FALSE(PresetsPackageData::load(name, keep));
        EXPECT_EQ(keep, before);
    }
}

// The stored picture's own header is checked before the picture is decoded: a file may claim
// any size, and the bound of pictures in general allows a gigabyte.
TEST(PresetPackageInput, OversizedPreviewIsNotDecodedAndARenderedOneReplacesIt)
{
    registerPresetKinds();
    struct Case
    {
        QSize size;
        bool kept;
    };
    // The limit applies to each side, not to the pixel count: 4096 x 2 is kept, one more column is
    // not, and 3 x 5000 fails on its height alone.
    for (const Case &c :
         {Case{QSize(4096, 2), true}, Case{QSize(4097, 2), false}, Case{QSize(3, 5000), false}}) {
        SCOPED_TRACE(c.size.width());
        const vxGraphics preset = presetOfTwoLinears();
        QImage picture(c.size, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        PresetTemplateData::setPreviewImage(preset, picture);
        vxGraphics package;
        PresetsPackageData::create(package);
        package.as<GraphicsGroupData>()->append(preset);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("big.prstx"));
        // Passing true writes the preview pictures too; without them the read would have no stored
        // picture to judge.
        ASSERT_TRUE(PresetsPackageData::save(package, name, true));
        package->dispose();

        vxGraphics read;
        ASSERT_TRUE(PresetsPackageData::load(name, read));
        auto *back = PresetTemplateData::fromHandle(read.as<GraphicsGroupData>()->childAt(0));
        ASSERT_TRUE(back);
        EXPECT_EQ(bool(back->cachedPreviewIcon()), c.kept);
        // Dropping the picture must not cost the preset its templates, and the new icon is drawn
        // with both in place.
        EXPECT_EQ(back->templateGroup().as<GraphicsGroupData>()->childCount(), 2);
        PaintContext make;
        // Asks previewIcon() to make an icon where none is cached. A kept picture comes back at
        // its own size, such as 4096 x 2, and a dropped one is replaced by a 256 x 256 rendering.
        make.makeMissingIcon = true;
        vxGraphics icon;
        ASSERT_TRUE(back->previewIcon(icon, make));
        EXPECT_EQ(PictData::image(icon).size(), c.kept ? c.size : QSize(256, 256));
        read->dispose();
    }
}
