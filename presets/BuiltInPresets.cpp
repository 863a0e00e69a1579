/*
 * Keeps the built-in presets as plain parameter tables and builds package objects from them. The
 * tables are filled once and shared; buildPackage walks one package's table, asks the object
 * factory for a template of the stated kind, writes the values to it and wraps the templates of an
 * entry into a preset. An entry with a kind the factory does not make is logged and skipped, so a
 * package can come out with fewer presets than its recipe has.
 */
#include "presets/BuiltInPresets.h"

#include "model/AppLog.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "strokes/PropertyIds.h"

namespace {

// Parameters of the linear family (the wave kind keeps them).
constexpr quint32 MiddleId = 0x11000003u;

PresetRecipeValue real(quint32 id, double value)
{
    return {id, value, false};
}

// An int fits a double exactly, so applyValue gets the same number back when it casts.
PresetRecipeValue whole(quint32 id, int value)
{
    return {id, double(value), true};
}

using Values = QVector<PresetRecipeValue>;

// The nine looks that the "Lines" and "Wavy" packages share, drawn with one kind each.
QVector<PresetRecipe> nineLooks(quint32 kind, const QStringList &captions)
{
    using namespace PropertyIds;
    const Values base{real(Interval, 1.0), real(Angle, 30.0), real(BaseThickness, 0.1)};
    const Values relief{whole(BasreliefEnabled, 1), real(BasreliefRise, 1.5),
                        whole(BasreliefSmooth, 3)};
    auto dashed = [](int threshold) {
        return Values{whole(DashEnabled, 1),   whole(DashTreshold, threshold),
                      real(DashMax, 1.2),      real(DashMin, 0.3),
                      real(DashSpaceMax, 1.5), real(DashSpaceMin, 0.4)};
    };
    // Matched to the captions by position, so both lists must keep one order: index 5, relief with
    // dashed(24), is "Basrelief Strong Dashed" in the "Lines" package.
    const QVector<Values> looks{
        Values{real(Thickness, 1.0)},
        Values{real(Thickness, 0.6)},
        Values{real(Thickness, 0.35)},
        Values{real(Thickness, 1.0)} + relief,
        Values{real(Thickness, 1.0)} + relief + dashed(64),
        Values{real(Thickness, 1.0)} + relief + dashed(24),
        Values{real(Thickness, 1.0)} + dashed(96),
        Values{real(Thickness, 1.0)} + dashed(48),
        Values{real(Thickness, 1.0)} + dashed(24),
    };
    QVector<PresetRecipe> presets;
    // The shorter list ends the loop: with eight captions the ninth look is left out rather than a
    // caption read past the end.
    for (int i = 0; i < looks.size() && i < captions.size(); ++i)
        presets.append({captions.at(i), {{kind, base + looks.at(i)}}});
    return presets;
}

// Intervals are in millimetres, as the panels show them.
PresetRecipeTemplate linear(double interval, double angle, double thickness)
{
    using namespace PropertyIds;
    return {ClassIds::LinearTemplate,
            {real(Interval, interval), real(Angle, angle), real(Thickness, thickness)}};
}

QVector<PackageRecipe> makeRecipes()
{
    using namespace PropertyIds;
    QVector<PackageRecipe> packages;
    packages.append(
        {QStringLiteral("lines"), QStringLiteral("Lines"),
         nineLooks(ClassIds::LinearTemplate,
                   {"Lines", "Light", "Lightest", "Basrelief", "Basrelief Dashed",
                    "Basrelief Strong Dashed", "Dashed", "Medium Dashed", "Strong Dashed"})});
    packages.append(
        {QStringLiteral("wavy"), QStringLiteral("Wavy"),
         nineLooks(ClassIds::SigmoidTemplate,
                   {"Lines", "Light", "Lightests", "Basrelief", "Basrelief Dashed",
                    "Basrelief Strond Dashed", "Dashed", "Medium Dashed", "Strong Dashed"})});

    // linear() also sets the kind, so this preset stays of the linear kind; the values added below
    // join its interval, angle and thickness.
    PresetRecipeTemplate wave = linear(1.0, 15.0, 0.7);
    wave.values += {real(MiddleId, 40.0), whole(BasreliefEnabled, 1), real(BasreliefRise, 2.5),
                    whole(BasreliefSmooth, 6)};
    PresetRecipeTemplate skyWaves{ClassIds::SigmoidTemplate,
                                  {real(Interval, 1.2), real(Angle, 0.0), real(Thickness, 0.8)}};
    PresetRecipeTemplate wireframe{ClassIds::OutlinesTemplate, {real(Thickness, 0.8)}};
    PresetRecipeTemplate peano{ClassIds::PeanoTemplate,
                               {real(Interval, 1.0), real(Thickness, 0.7)}};
    QVector<PresetRecipeTemplate> skin;
    // Gives intervals 1.0, 1.2, 1.4, 1.6, angles 0, 45, 90, 135 and thicknesses 0.9, 0.75, 0.6,
    // 0.45; a fifth pass would reach angle 180, the direction of the first layer again.
    for (int i = 0; i < 4; ++i) {
        // Four crossing layers, each finer and thinner than the one before.
        skin.append(linear(1.0 + 0.2 * i, 45.0 * i, 0.9 - 0.15 * i));
    }
    packages.append({QStringLiteral("first"),
                     QStringLiteral("Random"),
                     {{QStringLiteral("Wave"), {wave}},
                      {QStringLiteral("Sky1"), {skyWaves, linear(1.5, 90.0, 0.5)}},
                      {QStringLiteral("Wireframe"), {wireframe}},
                      {QStringLiteral("Skin"), skin},
                      {QStringLiteral("Peano"),
                       {linear(1.2, 45.0, 0.6), linear(1.2, 135.0, 0.6), peano, peano}}}});

    const PresetRecipeTemplate traced{ClassIds::TracedAreaTemplate,
                                      {real(Interval, 0.8), real(Thickness, 0.8)}};
    packages.append({QStringLiteral("trace"),
                     QStringLiteral("Trace"),
                     {{QStringLiteral("Middle level"), {traced}}}});
    return packages;
}

void applyValue(const vxGraphics &templ, const PresetRecipeValue &value)
{
    // The flag, not the id, picks the setter: an entry made with real() for a property kept as an
    // int would go to the double setter.
    if (value.integer)
        templ->setIntProperty(value.id, int(value.value));
    else
        templ->setDoubleProperty(value.id, value.value);
}

} // namespace

const QVector<PackageRecipe> &builtInPackageRecipes()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QVector<PackageRecipe> recipes = makeRecipes();
    return recipes;
}

QString builtInPackagePath(const QString &name)
{
    return QStringLiteral(":/presets/resources/presets/%1.prstx").arg(name);
}

void initBuiltInPresets()
{
    registerPresetKinds();
}

// Finds out by making an object of each kind just for the test. The class id is compared too, so a
// factory that answers with an object of another kind counts as a failure. A recipe without
// templates passes.
bool factoryMakesAllKinds(const PresetRecipe &recipe)
{
    for (const PresetRecipeTemplate &templ : recipe.templates) {
        const vxGraphics made = createGraphicsObject(templ.kind);
        if (!made || made->classId() != templ.kind)
            return false;
    }
    return true;
}

vxGraphics buildPackage(const PackageRecipe &recipe, bool withPreviews)
{
    vxGraphics package;
    PresetsPackageData::create(package);
    package->caption = recipe.title;
    auto *presets = package.as<GraphicsGroupData>();
    for (const PresetRecipe &entry : recipe.presets) {
        // Asked before anything is built, so a preset is made whole or not at all, and the loop
        // below can use what the factory returns without a null check.
        if (!factoryMakesAllKinds(entry)) {
            appendLog(QStringLiteral("Preset %1 of %2 waits for its template kinds.")
                          .arg(entry.caption, recipe.title));
            continue;
        }
        const vxGraphics group = GraphicsGroupData::create();
        for (const PresetRecipeTemplate &templ : entry.templates) {
            const vxGraphics made = createGraphicsObject(templ.kind);
            for (const PresetRecipeValue &value : templ.values)
                applyValue(made, value);
            group.as<GraphicsGroupData>()->append(made);
        }
        // The group merely carries the templates to this call, so it is disposed after it and not
        // before.
        const vxGraphics preset = PresetTemplateData::createFromTemplates(group);
        group->dispose();
        preset->caption = entry.caption;
        if (withPreviews)
            preset.as<PresetTemplateData>()->makePreviewIcon();
        presets->append(preset);
    }
    presets->setChildrenParent(package);
    return package;
}
