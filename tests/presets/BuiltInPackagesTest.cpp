#include "PresetFixtures.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "presets/BuiltInPresets.h"
#include "presets/PresetsPackageData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDomNamedNodeMap>

#include <cstdlib>

namespace {

// The packages as the program is to ship them: file, title, and per preset its caption and the
// kinds of its templates in order.
struct SpecifiedPreset
{
    QString caption;
    QVector<quint32> kinds;
};

struct SpecifiedPackage
{
    QString name;
    QString title;
    QVector<SpecifiedPreset> presets;
};

QVector<SpecifiedPackage> specifiedPackages()
{
    using namespace ClassIds;
    auto nine = [](quint32 kind, const QStringList &captions) {
        QVector<SpecifiedPreset> presets;
        for (const QString &caption : captions)
            presets.append({caption, {kind}});
        return presets;
    };
    return {
        {"lines", "Lines",
         nine(LinearTemplate,
              {"Lines", "Light", "Lightest", "Basrelief", "Basrelief Dashed",
               "Basrelief Strong Dashed", "Dashed", "Medium Dashed", "Strong Dashed"})},
        {"wavy", "Wavy",
         nine(SigmoidTemplate,
              {"Lines", "Light", "Lightests", "Basrelief", "Basrelief Dashed",
               "Basrelief Strond Dashed", "Dashed", "Medium Dashed", "Strong Dashed"})},
        {"first",
         "Random",
         {{"Wave", {LinearTemplate}},
          {"Sky1", {SigmoidTemplate, LinearTemplate}},
          {"Wireframe", {OutlinesTemplate}},
          {"Skin", {LinearTemplate, LinearTemplate, LinearTemplate, LinearTemplate}},
          {"Peano", {LinearTemplate, LinearTemplate, PeanoTemplate, PeanoTemplate}}}},
        {"trace", "Trace", {{"Middle level", {TracedAreaTemplate}}}},
    };
}

bool factoryMakes(const QVector<quint32> &kinds)
{
    for (quint32 kind : kinds) {
        const vxGraphics made = createGraphicsObject(kind);
        if (!made || made->classId() != kind)
            return false;
    }
    return true;
}

struct ShippedPackage
{
    explicit ShippedPackage(const QString &name)
    {
        initBuiltInPresets();
        loaded = PresetsPackageData::load(builtInPackagePath(name), package);
    }
    ~ShippedPackage()
    {
        if (package)
            package->dispose();
    }
    const GraphicsGroupData *group() const { return package.as<GraphicsGroupData>(); }

    vxGraphics package;
    bool loaded = false;
};

// Text of an element tree with attributes in name order and object ids numbered in order of
// appearance; the text of "ImageData" is left out. Qt writes attributes in hash order.
void describe(const QDomElement &element, QHash<QString, QString> &ids, QString &out)
{
    out += QLatin1Char('<') + element.tagName();
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList pairs;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        QString value = a.value();
        if (a.name() == QLatin1String("object_id") || a.name() == QLatin1String("href_id")) {
            if (!ids.contains(value))
                ids.insert(value, QString::number(ids.size() + 1));
            value = ids.value(value);
        }
        pairs << a.name() + QLatin1Char('=') + value;
    }
    pairs.sort();
    out += QLatin1Char(' ') + pairs.join(QLatin1Char(' ')) + QLatin1Char('>');
    if (element.tagName() != QLatin1String("ImageData")) {
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            describe(c, ids, out);
    }
    out += QStringLiteral("</>");
}

QString describe(const QDomDocument &document)
{
    QHash<QString, QString> ids;
    QString out;
    describe(document.documentElement(), ids, out);
    return out;
}

QList<QImage> previewsOf(const QDomDocument &document)
{
    QList<QImage> pictures;
    const QDomElement objects = document.documentElement().firstChildElement("Objects");
    for (QDomElement p = objects.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        QImage image;
        decodeImageData(p.firstChildElement("PreviewIcon").firstChildElement("ImageData"), image);
        pictures << image.convertToFormat(QImage::Format_ARGB32);
    }
    return pictures;
}

int largestChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace

// A preset is shipped exactly when the factory makes all of its kinds: one that waits for a kind
// is never stood in by another, and a kind that lands makes this fail until the packages are
// made again (scripts/make-presets.sh).
TEST(BuiltInPackages, ShipThePresetsWhoseKindsTheFactoryMakes)
{
    const QVector<SpecifiedPackage> packages = specifiedPackages();
    ASSERT_EQ(builtInPackageRecipes().size(), packages.size());
    for (int n = 0; n < packages.size(); ++n) {
        const SpecifiedPackage &specified = packages.at(n);
        SCOPED_TRACE(specified.name.toStdString());
        EXPECT_EQ(builtInPackageRecipes().at(n).name, specified.name);
        ShippedPackage shipped(specified.name);
        ASSERT_TRUE(shipped.loaded);
        EXPECT_EQ(shipped.package->caption, specified.title);

        int next = 0;
        for (const SpecifiedPreset &preset : specified.presets) {
            if (!factoryMakes(preset.kinds))
                continue;
            SCOPED_TRACE(preset.caption.toStdString());
            ASSERT_LT(next, shipped.group()->childCount());
            const auto *data = PresetTemplateData::fromHandle(shipped.group()->childAt(next++));
            ASSERT_TRUE(data);
            EXPECT_EQ(data->caption, preset.caption);
            QVector<quint32> kinds;
            for (const vxGraphics &t : data->templateGroup().as<GraphicsGroupData>()->childList())
                kinds << t->classId();
            EXPECT_EQ(kinds, preset.kinds);
            // Every shipped preset brings its picture; none is rendered when a list shows it.
            const vxGraphics icon = data->cachedPreviewIcon();
            ASSERT_TRUE(isPictData(icon));
            EXPECT_EQ(PictData::image(icon).size(), QSize(256, 256));
        }
        EXPECT_EQ(shipped.group()->childCount(), next);
    }
}

// Today's factory makes the linear, traced-area and outlines kinds: that is all of "Lines" and
// "Trace", and "Random"'s "Wave", "Wireframe" and "Skin"; the others are titles waiting for their
// kinds.
TEST(BuiltInPackages, TodaysFactoryGivesLinesTraceAndThreeRandomPresets)
{
    if (createGraphicsObject(ClassIds::SigmoidTemplate))
        GTEST_SKIP() << "the wave kind has landed; the test above covers the new packages";
    const struct
    {
        const char *name;
        QStringList captions;
    } expected[] = {
        {"lines",
         {"Lines", "Light", "Lightest", "Basrelief", "Basrelief Dashed", "Basrelief Strong Dashed",
          "Dashed", "Medium Dashed", "Strong Dashed"}},
        {"wavy", {}},
        {"first", {"Wave", "Wireframe", "Skin"}},
        {"trace", {"Middle level"}},
    };
    for (const auto &e : expected) {
        ShippedPackage shipped(QString::fromLatin1(e.name));
        ASSERT_TRUE(shipped.loaded);
        QStringList captions;
        for (const vxGraphics &p : shipped.group()->childList())
            captions << p->caption;
        EXPECT_EQ(captions, e.captions) << e.name;
    }
}

// Making the packages again from the recipe gives the shipped files: the same XML apart from
// object ids and the pictures, and pictures within 2 levels per channel.
TEST(BuiltInPackages, ARerunReproducesTheShippedFiles)
{
    initBuiltInPresets();
    for (const PackageRecipe &recipe : builtInPackageRecipes()) {
        SCOPED_TRACE(recipe.name.toStdString());
        QFile file(builtInPackagePath(recipe.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument shipped;
        ASSERT_TRUE(shipped.setContent(&file));

        vxGraphics package = buildPackage(recipe, true);
        QDomDocument again;
        QDomElement root;
        XmlIoContext context;
        context.writePreviewIcons = 1;
        writeGraphicsObject(package, root, QStringLiteral("Presets"), again, &context);
        again.appendChild(root);
        package->dispose();

        EXPECT_EQ(describe(again), describe(shipped));
        const QList<QImage> made = previewsOf(again);
        const QList<QImage> stored = previewsOf(shipped);
        ASSERT_EQ(made.size(), stored.size());
        for (int i = 0; i < made.size(); ++i) {
            ASSERT_EQ(made.at(i).size(), stored.at(i).size()) << i;
            const int difference = largestChannelDifference(made.at(i), stored.at(i));
            EXPECT_LE(difference, 2) << i;
            if (difference > 2) {
                const QString name = QStringLiteral("%1-%2").arg(recipe.name).arg(i);
                made.at(i).save(testArtifactPath(QStringLiteral("presets"), name + "-made.png"));
                stored.at(i).save(testArtifactPath(QStringLiteral("presets"), name + "-shipped.png"));
            }
        }
    }
}

// The shipped pictures are what the presets render: a "Lines" preset inks the dark corner of
// its gradient more than the light one.
TEST(BuiltInPackages, LinesPreviewsFollowTheGradient)
{
    ShippedPackage shipped(QStringLiteral("lines"));
    ASSERT_TRUE(shipped.loaded);
    for (const vxGraphics &preset : shipped.group()->childList()) {
        SCOPED_TRACE(preset->caption.toStdString());
        const QImage &image = PictData::image(preset.as<PresetTemplateData>()->cachedPreviewIcon());
        auto ink = [&image](const QRect &r) {
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        EXPECT_GT(ink(QRect(0, 0, 128, 128)), ink(QRect(128, 128, 128, 128)));
    }
}
