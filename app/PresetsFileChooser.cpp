/*
 * Answers the presets file from the settings when it still exists, and otherwise runs a save
 * dialog, stores the choice and swaps in a package for it. The caller's package changes only on
 * the dialog path, after the user has accepted a name.
 */
#include "app/PresetsFileChooser.h"

#include "presets/PresetsPackageData.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

QString choosePresetsFile(vxGraphics &package)
{
    QSettings store("tessarin_config", "project_config");
    const QString remembered = store.value("presets_file", QString()).toString();
    if (!remembered.isEmpty() && QFileInfo::exists(remembered))
        return remembered;

    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Pellarin templates presets (*.prstx)"));
    dialog.setDefaultSuffix(QStringLiteral("prstx"));
    const QString folder = store.value("presets_path", QString()).toString();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();

    const QString name = dialog.selectedFiles().constFirst();
    // The folder setting stays where it was: it names where the user keeps presets, not the file.
    store.setValue("presets_path", QFileInfo(folder).filePath());
    store.setValue("presets_file", name);
    if (!name.isEmpty()) {
        vxGraphics fresh;
        PresetsPackageData::create(fresh);
        // Loading goes into a separate handle, so a file that exists but cannot be loaded leaves
        // the newly created package in fresh, and that one replaces the caller's.
        vxGraphics read;
        if (QFileInfo::exists(name) && PresetsPackageData::load(name, read))
            fresh = read;
        package = fresh;
    }
    return name;
}
