#pragma once

#include <QString>

// The export format code of a file name's suffix (ExportContext::Format), in any case.
int exportFormatOfSuffix(const QString &suffix);

// The settings store of the export options.
namespace ExportSettings {
// The folder the export dialog opens in: that of the last file chosen.
QString exportPath();
void setExportPath(const QString &folder);
} // namespace ExportSettings
