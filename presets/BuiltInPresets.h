#pragma once

#include "model/vxGraphics.h"

#include <QString>
#include <QVector>

// The recipe of the preset packages compiled into the program: which presets each holds, of
// which template kinds, with which parameter values. The packages are made from it by
// scripts/make-presets.sh and shipped as resources; the program itself only reads them.

struct PresetRecipeValue
{
    quint32 id = 0;     // property id (strokes/PropertyIds.h, or a kind's own parameter id)
    double value = 0.0; // written as an int for properties kept as ints
    bool integer = false;
};

struct PresetRecipeTemplate
{
    quint32 kind = 0; // the template kind's type code
    QVector<PresetRecipeValue> values;
};

struct PresetRecipe
{
    QString caption;
    QVector<PresetRecipeTemplate> templates;
};

struct PackageRecipe
{
    QString name; // file name without the suffix
    QString title;
    QVector<PresetRecipe> presets;
};

// The four packages in the order the presets panel shows them: "lines", "wavy", "first", "trace".
const QVector<PackageRecipe> &builtInPackageRecipes();
// ":/presets/resources/presets/<name>.prstx".
QString builtInPackagePath(const QString &name);
// Makes the resources of the built-in packages available; the factory kinds must be registered.
void initBuiltInPresets();

// True when the object factory makes every template kind the preset needs. A preset whose kinds
// are not all there yet is left out of its package rather than made of other kinds.
bool factoryMakesAllKinds(const PresetRecipe &recipe);
// The package of the recipe: title, and one preset per recipe entry the factory can make, each
// with its preview rendered by the preset itself when `withPreviews` is set.
vxGraphics buildPackage(const PackageRecipe &recipe, bool withPreviews);
