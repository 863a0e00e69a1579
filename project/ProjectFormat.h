#pragma once

#include <QString>

// Which reader a project file takes, by the suffix of its name compared without case: the
// drop, the open dialog, the recent list and the command line all take a name in capitals
// (copied from a FAT card, say) for the same project.
enum class ProjectFormat { None, Stream, Xml };

ProjectFormat projectFormatOf(const QString &path);

// Why an open of `path` that the project handler refused did nothing, for the user.
QString projectOpenRefusal(const QString &path);
