#pragma once

#include "model/GraphicsGroupData.h"

#include <QString>

// A preset package: its children are presets in display order and its caption is the title.
// Package files come from anywhere, so reading keeps only children that are presets.
//
// GUI thread only.
class PresetsPackageData : public GraphicsGroupData
{
public:
    static constexpr quint32 Code = 0x01000113u;
    // Larger files are refused before they are parsed.
    static constexpr qint64 MaxFileSize = qint64(64) << 20;

    static void create(vxGraphics &out);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new PresetsPackageData; }
    bool readXml(const QDomElement &element, XmlIoContext *context) override;

    // Reads a package file into a new package in `out`; false, with the reason in the log and
    // `out` left alone, when the file is not a regular file, is too large or cannot be opened,
    // parsed or read. A file that is there but fails to read is marked unreadable.
    static bool load(const QString &fileName, vxGraphics &out);
    // Writes the package with the root "Presets", with the preview pictures when asked. A file
    // marked unreadable is not replaced: its bytes may be the user's only copy of their presets.
    static bool save(const vxGraphics &package, const QString &fileName, bool withPreviews);

    // Whether an earlier load failed on the file (and no later load succeeded).
    static bool isMarkedUnreadable(const QString &fileName);
    // Lets the next save replace the file: the user asked for it.
    static void clearUnreadableMark(const QString &fileName);
};
