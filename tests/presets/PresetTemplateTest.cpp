/*
 * Checks how presets take in stroke templates, hand out copies, draw their preview and survive a
 * trip through a package file. Templates enter through createFromTemplates, which copies them, and
 * leave through cloneTemplates, which copies them again, so most checks compare the XML of the
 * inner group before and after some change. The preview comes from a stored picture or from a
 * render, and the tests tell the two apart by asking for the cached icon. Groups, packages and
 * documents made here are disposed by the test or by the fixture that made them.
 */
#include "PresetFixtures.h"

#include "tests/model/DocumentLink.h"
#include "tests/support/TestArtifacts.h"

#include "model/DocumentData.h"
#include "model/PictData.h"
#include "presets/PresetsPackageData.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

namespace {

// Red and green grow with x and y up to 39 * 6 = 234 and 29 * 8 = 232, so no two pixels are alike
// and a shifted, flipped or lossy copy compares unequal. Blue wraps round: at the last pixel 39 *
// 29 = 1131 leaves 107.
QImage patternImage()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) % 256, 255));
    return image;
}

// The caller has to dispose the package; SavedPackage does so in its destructor.
vxGraphics packageOf(const QString &title, const QVector<vxGraphics> &presets)
{
    vxGraphics package;
    PresetsPackageData::create(package);
    package->caption = title;
    package.as<GraphicsGroupData>()->append(presets);
    return package;
}

// Gives the first preset in the package. If a level is absent, QDom passes a null element down the
// chain, and the checks on the result fail without a crash.
QDomElement presetElement(const QDomDocument &document)
{
    return document.documentElement()
        .firstChildElement(QStringLiteral("Objects"))
        .firstChildElement(QStringLiteral("PresetTemplate"));
}

// Keeps document order and repeated names, which matters because a preset may write PreviewIcon
// twice.
QStringList childTags(const QDomElement &element)
{
    QStringList tags;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags << c.tagName();
    return tags;
}

// Share of dark pixels (opaque enough and darker than mid grey) in a rectangle of the image.
double inkIn(const QImage &image, const QRect &rect)
{
    int dark = 0;
    // QRect's bottom and right are the last row and column inside it, hence the <=. A rectangle at
    // 128 with a size of 128 ends at 255, the last pixel of a 256 pixel picture. The rectangle
    // must not be empty and must lie inside the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 128 && qGray(p) < 128)
                ++dark;
        }
    return double(dark) / (rect.width() * rect.height());
}

// Builds a preset, packs it and writes it to a temporary file, which lasts as long as this object
// does. Tests must therefore read the file while the object is in scope.
struct SavedPackage
{
    SavedPackage(bool withPreviews)
    {
        preset = presetOfTwoLinears();
        preset->caption = QStringLiteral("Two ways");
        PresetTemplateData::setPreviewImage(preset, patternImage());
        package = packageOf(QStringLiteral("T"), {preset});
        fileName = dir.filePath(QStringLiteral("t.prstx"));
        saved = PresetsPackageData::save(package, fileName, withPreviews);
    }
    ~SavedPackage() { package->dispose(); }

    QTemporaryDir dir;
    vxGraphics preset;
    vxGraphics package;
    QString fileName;
    // Holds the result of the save for the test to assert on, because a constructor can't use the
    // ASSERT macros.
    bool saved = false;
};

} // namespace

TEST(PresetTemplate, SavedWithPreviewsReadsBackUnchanged)
{
    SavedPackage file(true);
    ASSERT_TRUE(file.saved);

    const QDomDocument document = readDom(file.fileName);
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("Presets"));
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("caption")), QStringLiteral("T"));
    // The type numbers are spelled out as text instead of being taken from the classes, so a
    // change to what the file contains fails here even if saving and loading still agree with each
    // other.
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("type")),
              QStringLiteral("16777491"));
    const QDomElement element = presetElement(document);
    EXPECT_EQ(element.attribute(QStringLiteral("type")), QStringLiteral("16777490"));
    // The stored picture comes before the templates, and a second PreviewIcon, checked below to be
    // empty, closes the preset.
    EXPECT_EQ(childTags(element), (QStringList{"PreviewIcon", "Templates", "PreviewIcon"}));
    const QDomElement templates = element.firstChildElement(QStringLiteral("Templates"));
    EXPECT_EQ(templates.attribute(QStringLiteral("type")), QStringLiteral("16777472"));
    EXPECT_FALSE(templates.hasAttribute(QStringLiteral("object_id")));
    EXPECT_EQ(childTags(templates.firstChildElement(QStringLiteral("Objects"))),
              (QStringList{"LinearStrokesTmpl", "LinearStrokesTmpl"}));
    const QDomElement trailing = element.lastChildElement();
    EXPECT_FALSE(trailing.hasAttributes());
    EXPECT_FALSE(trailing.hasChildNodes());

    vxGraphics read;
    ASSERT_TRUE(PresetsPackageData::load(file.fileName, read));
    EXPECT_EQ(read->classId(), PresetsPackageData::Code);
    EXPECT_EQ(read->caption, QStringLiteral("T"));
    ASSERT_EQ(read.as<GraphicsGroupData>()->childCount(), 1);
    const vxGraphics back = read.as<GraphicsGroupData>()->childAt(0);
    ASSERT_TRUE(PresetTemplateData::fromHandle(back));
    EXPECT_EQ(back->caption, QStringLiteral("Two ways"));
    const vxGraphics icon = back.as<PresetTemplateData>()->cachedPreviewIcon();
    ASSERT_TRUE(isPictData(icon));
    // QImage's comparison also looks at the pixel format, which may change on the way through the
    // file, so the picture is converted before its pixels are compared.
    EXPECT_EQ(PictData::image(icon).convertToFormat(QImage::Format_ARGB32), patternImage());
    EXPECT_EQ(xmlOf(back.as<PresetTemplateData>()->templateGroup()),
              xmlOf(file.preset.as<PresetTemplateData>()->templateGroup()));
    read->dispose();
}

TEST(PresetTemplate, SavedWithoutPreviewsDropsThePictureAndRendersOneOnDemand)
{
    SavedPackage file(false);
    ASSERT_TRUE(file.saved);
    const QDomElement element = presetElement(readDom(file.fileName));
    // Without previews the leading picture is gone, but the empty closing element is still
    // written.
    EXPECT_EQ(childTags(element), (QStringList{"Templates", "PreviewIcon"}));

    vxGraphics read;
    ASSERT_TRUE(PresetsPackageData::load(file.fileName, read));
    const vxGraphics back = read.as<GraphicsGroupData>()->childAt(0);
    EXPECT_EQ(back->caption, QStringLiteral("Two ways"));
    EXPECT_EQ(back.as<PresetTemplateData>()->templateGroup().as<GraphicsGroupData>()->childCount(),
              2);
    vxGraphics icon;
    // A context as constructed does not ask for a missing icon, so the request reports failure and
    // leaves the handle null instead of rendering.
    PaintContext keep;
    EXPECT_FALSE(back.as<PresetTemplateData>()->previewIcon(icon, keep));
    EXPECT_FALSE(icon);
    PaintContext make;
    make.makeMissingIcon = true;
    ASSERT_TRUE(back.as<PresetTemplateData>()->previewIcon(icon, make));
    EXPECT_EQ(PictData::image(icon).size(), QSize(256, 256));
    // Kept: a second request hands out the same picture.
    vxGraphics again;
    // The same context that failed above now succeeds, because the render made in between was
    // stored in the preset.
    ASSERT_TRUE(back.as<PresetTemplateData>()->previewIcon(again, keep));
    EXPECT_EQ(again, icon);
    read->dispose();
}

TEST(PresetTemplate, CopiesInAndOutAreIndependent)
{
    registerPresetKinds();
    const vxGraphics source = makeLinear(2.0, 10.0);
    const vxGraphics group = groupHolding({source});
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    const QString before = xmlOf(preset.as<PresetTemplateData>()->templateGroup());

    // The preset was made from this template, so a shared object would show the new interval in
    // the preset's XML.
    LinearStrokesTemplateData::of(source)->interval = 9.0;
    EXPECT_EQ(xmlOf(preset.as<PresetTemplateData>()->templateGroup()), before);

    const QList<vxGraphics> copies = PresetTemplateData::cloneTemplates(preset);
    ASSERT_EQ(copies.size(), 1);
    const vxGraphics own =
        preset.as<PresetTemplateData>()->templateGroup().as<GraphicsGroupData>()->childAt(0);
    EXPECT_NE(copies.at(0), own);
    EXPECT_NE(copies.at(0), source);
    // A clone comes without a parent, so the caller can put it into a group of its own.
    EXPECT_FALSE(copies.at(0).as<GraphicsBaseData>()->parent());
    // Still 2.0, the value at the time the preset was made, and not the 9.0 set on the source
    // since then.
    EXPECT_DOUBLE_EQ(LinearStrokesTemplateData::of(copies.at(0))->interval, 2.0);
    LinearStrokesTemplateData::of(copies.at(0))->interval = 5.0;
    EXPECT_EQ(xmlOf(preset.as<PresetTemplateData>()->templateGroup()), before);
    EXPECT_FALSE(own.as<GraphicsBaseData>()->parent());
    group->dispose();
}

TEST(PresetTemplate, ReleasingAPresetFreesEverythingItMade)
{
    // Counted before the preset exists and compared after the block has dropped its handles. The
    // clones are disposed by hand, but the preset is not: letting go of it must free its templates
    // and its rendered icon too.
    const int before = GraphicsData::liveCount();
    {
        const vxGraphics preset = presetOfTwoLinears();
        PaintContext make;
        make.makeMissingIcon = true;
        vxGraphics icon;
        preset.as<PresetTemplateData>()->previewIcon(icon, make);
        const QList<vxGraphics> copies = PresetTemplateData::cloneTemplates(preset);
        for (const vxGraphics &copy : copies)
            copy->dispose();
    }
    EXPECT_EQ(GraphicsData::liveCount(), before);
}

TEST(PresetTemplate, LinearPreviewInksTheDarkCornerMore)
{
    registerPresetKinds();
    const vxGraphics group = groupHolding({makeLinear(1.5, 45.0)});
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    // The preset holds copies, so the render below has to work after the source group has been
    // disposed.
    group->dispose();
    const QImage preview =
        preset.as<PresetTemplateData>()->renderPreview(QSize(256, 256), PaintContext());
    // Kept for looking at by eye; the test does not depend on whether the file could be written.
    preview.save(testArtifactPath(QStringLiteral("presets"), QStringLiteral("linear-preview.png")));
    ASSERT_EQ(preview.size(), QSize(256, 256));
    EXPECT_EQ(preview.format(), QImage::Format_ARGB32);
    const double topLeft = inkIn(preview, QRect(0, 0, 128, 128));
    const double bottomRight = inkIn(preview, QRect(128, 128, 128, 128));
    // A floor for the ink, since a ratio between two nearly blank quarters would prove nothing. Of
    // 128 * 128 = 16384 pixels, at least 820 must be dark.
    EXPECT_GT(topLeft, 0.05);
    EXPECT_GT(topLeft, bottomRight * 1.5);
}

TEST(PresetTemplate, PreviewLeavesThePresetsTemplatesAsTheyWere)
{
    const vxGraphics preset = presetOfTwoLinears();
    auto *data = preset.as<PresetTemplateData>();
    const QString before = xmlOf(data->templateGroup());
    // The picture is thrown away, as the test is about side effects. Drawing strokes for the
    // preview must leave no children, parent links or changed settings on the preset's own
    // templates.
    data->renderPreview(QSize(128, 128), PaintContext());
    EXPECT_EQ(xmlOf(data->templateGroup()), before);
    for (const vxGraphics &templ : data->templateGroup().as<GraphicsGroupData>()->childList()) {
        EXPECT_FALSE(templ.as<GraphicsBaseData>()->parent());
        EXPECT_EQ(templ.as<GraphicsGroupData>()->childCount(), 0); // no strokes of the render
    }
}

TEST(PresetTemplate, EmptyGroupGivesAnEmptyPresetThatDrawsNothing)
{
    registerPresetKinds();
    const vxGraphics group = GraphicsGroupData::create();
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("PresetTemplate"));
    XmlIoContext context;
    preset->writeXml(element, document, &context);
    const QDomElement objects = element.firstChildElement(QStringLiteral("Templates"))
                                    .firstChildElement(QStringLiteral("Objects"));
    // An empty preset still writes its Objects element, just without children.
    ASSERT_FALSE(objects.isNull());
    EXPECT_FALSE(objects.hasChildNodes());
    const QImage preview =
        preset.as<PresetTemplateData>()->renderPreview(QSize(64, 64), PaintContext());
    ASSERT_EQ(preview.size(), QSize(64, 64));
    // A QRgb holds alpha in its top byte, so 0x00FFFFFF is white and fully transparent: the
    // background is left untouched. ASSERT ends the test at the first wrong pixel, where EXPECT
    // could report all 4096.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(preview.pixel(x, y), 0x00FFFFFFu) << x << "," << y;
}

TEST(PresetTemplate, OnlyStrokesTemplatesAreCopiedIn)
{
    registerPresetKinds();
    // The picture stands first in the group, so the remaining child at index 0 also shows that no
    // gap is kept in its place.
    const vxGraphics group =
        groupHolding({PictData::create(patternImage(), 1, 1), makeLinear(2, 0)});
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    const auto *templates =
        preset.as<PresetTemplateData>()->templateGroup().as<GraphicsGroupData>();
    ASSERT_EQ(templates->childCount(), 1);
    EXPECT_EQ(templates->childAt(0)->classId(), LinearStrokesTemplateData::Code);
    group->dispose();
}

TEST(PresetTemplate, PreviewIconOfAPresetWithoutOneIsTheSharedEmptyPicture)
{
    const vxGraphics preset = presetOfTwoLinears();
    const vxGraphics empty = PresetTemplateData::previewIconOf(preset);
    ASSERT_TRUE(isPictData(empty));
    EXPECT_FALSE(PictData::image(empty).isNull());
    // A null handle is accepted too, and gives the very same shared object.
    EXPECT_EQ(PresetTemplateData::previewIconOf(vxGraphics()), empty);
    // Never renders.
    EXPECT_FALSE(preset.as<PresetTemplateData>()->cachedPreviewIcon());
    PresetTemplateData::setPreviewImage(preset, patternImage());
    // Compared without converting the format, because this picture was set in memory and did not
    // pass through a file.
    EXPECT_EQ(PictData::image(PresetTemplateData::previewIconOf(preset)), patternImage());
}

// The preview samples at the installed document's resolution as the render thread does; without
// a document, or with one whose resolution is no number, it samples once per point.
TEST(PresetTemplate, PreviewRendersWhateverDocumentIsInstalled)
{
    const vxGraphics preset = presetOfTwoLinears();
    // The null entry stands for no document, and the others for a usual resolution, one that is
    // not a number and one far too large to sample at as given. All of them must give a picture of
    // the requested size.
    const QVector<vxGraphics> documents{
        vxGraphics(),
        DocumentData::create(QSizeF(100, 100), 300),
        DocumentData::create(QSizeF(100, 100), std::numeric_limits<double>::quiet_NaN()),
        DocumentData::create(QSizeF(100, 100), 1e12),
    };
    for (int i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(i);
        // Made anew in each pass, so one document's link ends before the next begins.
        DocumentLink link(documents.at(i));
        const QImage preview =
            preset.as<PresetTemplateData>()->renderPreview(QSize(128, 128), PaintContext());
        ASSERT_EQ(preview.size(), QSize(128, 128));
        // Compares the two corners with each other and not with fixed amounts, as the share of ink
        // may vary with the sampling resolution.
        EXPECT_GT(inkIn(preview, QRect(0, 0, 64, 64)), inkIn(preview, QRect(64, 64, 64, 64)));
    }
    // The first entry is the null handle and has nothing to dispose.
    for (const vxGraphics &document : documents) {
        if (document)
            document->dispose();
    }
}

namespace {

// A template of a kind the factory has never heard of: it cannot be read back.
class UnknownKindTemplate : public LinearStrokesTemplateData
{
public:
    quint32 classId() const override { return 0x010011FFu; }
    GraphicsData *newInstance() const override { return new UnknownKindTemplate; }
};

} // namespace

TEST(PresetTemplate, ATemplateThatCannotBeCopiedIsLeftOut)
{
    registerPresetKinds();
    // The template that can't be read back sits between two good ones, which shows that copying
    // goes on after the failure and does not stop there.
    const vxGraphics group =
        groupHolding({makeLinear(2, 0), vxGraphics(new UnknownKindTemplate), makeLinear(3, 90)});
    const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
    const auto *templates =
        preset.as<PresetTemplateData>()->templateGroup().as<GraphicsGroupData>();
    ASSERT_EQ(templates->childCount(), 2);
    // The third source template has moved up to index 1, recognised by its angle of 90, so the
    // order is kept and no empty place remains.
    EXPECT_DOUBLE_EQ(LinearStrokesTemplateData::of(templates->childAt(1))->angle, 90.0);
    EXPECT_EQ(PresetTemplateData::cloneTemplates(preset).size(), 2);
    group->dispose();
}
