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
// filter chosen in the dialog.
QString askSaveFile(QWidget *parent, const QString &title, const QStringList &filters,
                    const QString &folder);
// The export file: Illustrator, EPS, PNG or JPEG, opened in `folder` when it is not empty; empty
// when the dialog is rejected.
QString askExportPath(QWidget *parent, const QString &folder);
// A PNG file for a layer's source picture; empty when the dialog is rejected.
QString askImagePath(QWidget *parent);
// The resolution of a raster export in dots per inch, offered from and stored into the settings;
// 0 when the dialog is rejected.
int askResolution();
} // namespace ExportDialogs
