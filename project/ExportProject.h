#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The export format code of a file name's suffix (ExportContext::Format), in any case.
int exportFormatOfSuffix(const QString &suffix);

// The settings store of the export options.
namespace ExportSettings {
// The folder the export dialog opens in: that of the last file chosen.
QString exportPath();
void setExportPath(const QString &folder);
// The project file whose export chose that folder (empty for a project never saved).
QString exportProject();
void setExportProject(const QString &projectFile);
// The name filter (file type) of the last export.
QString exportFilter();
void setExportFilter(const QString &filter);
// The folder the export dialog opens in for the project saved as projectFile (empty when it has
// never been saved): the last export's folder when that export was of this project, the
// project's own folder otherwise.
QString exportFolder(const QString &projectFile);
} // namespace ExportSettings

// The dialogs behind the export questions (the defaults of vProjectAskers), non-native.
namespace ExportDialogs {
// The suffix of a name filter's first pattern ("PostScript (*.eps)" gives "eps"); empty when the
// filter has no such pattern.
QString filterSuffix(const QString &filter);
// The path with the filter's suffix added when its name has none.
QString withFilterSuffix(const QString &path, const QString &filter);
// A non-native save dialog with these name filters, opened in `folder` when it is not empty; the
// chosen path, or empty when the dialog is rejected. A name without a suffix takes that of the
// filter chosen in the dialog. When `filter` is given, the dialog starts on that filter (when it
// is one of `filters`) and an accepted dialog writes the chosen one back.
QString askSaveFile(QWidget *parent, const QString &title, const QStringList &filters,
                    const QString &folder, QString *filter = nullptr);
// The export file: Illustrator, EPS, PNG or JPEG, in a dialog titled "Export" opened in `folder`
// when it is not empty and on the type of the last export; empty when the dialog is rejected.
QString askExportPath(QWidget *parent, const QString &folder);
// A PNG file for a layer's source picture; empty when the dialog is rejected.
QString askImagePath(QWidget *parent);
// The resolution of a raster export in dots per inch, offered from and stored into the settings;
// 0 when the dialog is rejected.
int askResolution();
} // namespace ExportDialogs
