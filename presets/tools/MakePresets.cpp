// Makes the preset packages compiled into the program from their recipe: each preset is built
// from the real template kinds, renders its own preview, and each package is saved with its
// previews. Run through scripts/make-presets.sh.

#include "presets/BuiltInPresets.h"
#include "presets/PresetsPackageData.h"
#include "project/DocumentKinds.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_presets <output folder>\n";
        return 2;
    }
    registerDocumentKinds();
    initBuiltInPresets();

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        err << "cannot make " << folder.path() << "\n";
        return 1;
    }
    int failures = 0;
    for (const PackageRecipe &recipe : builtInPackageRecipes()) {
        vxGraphics package = buildPackage(recipe, true);
        const QString fileName = folder.filePath(recipe.name + QStringLiteral(".prstx"));
        if (!PresetsPackageData::save(package, fileName, true)) {
            err << "cannot write " << fileName << "\n";
            ++failures;
        } else {
            err << fileName << ": " << package.as<PresetsPackageData>()->childCount()
                << " presets\n";
        }
        package->dispose();
    }
    return failures == 0 ? 0 : 1;
}
