#include "presets/PresetsPackageData.h"

#include "model/AppLog.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Absolute paths of files that failed to read during this run.
QSet<QString> &unreadableFiles()
{
    static QSet<QString> files;
    return files;
}

// One key per file however its name is spelt; a file that is gone keeps its cleaned path.
QString markKey(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void PresetsPackageData::create(vxGraphics &out)
{
    out = vxGraphics(new PresetsPackageData);
}

bool PresetsPackageData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsGroupData::readXml(element, context))
        return false;
    // A gallery or a project opened as a package reads as a group of other objects: they are
    // not presets, and nothing that shows a package may meet them.
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        if (PresetTemplateData::fromHandle(child))
            continue;
        appendLog(QStringLiteral("Presets package %1: %2 is not a preset and is left out.")
                      .arg(caption, typeNameOf(child)));
        children.removeAt(i);
        if (child)
            releaseDroppedChild(child, this);
    }
    return true;
}

bool PresetsPackageData::load(const QString &fileName, vxGraphics &out)
{
    const QFileInfo info(fileName);
    // A folder cannot be read and a FIFO or device would block the reader or never end; only a
    // regular file is opened.
    if (info.exists() && !info.isFile()) {
        appendLog(QStringLiteral("Can't open file %1:\nIt is not a regular file.").arg(fileName));
        unreadableFiles().insert(markKey(fileName));
        return false;
    }
    if (info.exists() && info.size() > MaxFileSize) {
        appendLog(QStringLiteral("Can't open file %1:\nThe file is larger than %2 MiB.")
                      .arg(fileName)
                      .arg(MaxFileSize >> 20));
        unreadableFiles().insert(markKey(fileName));
        return false;
    }
    // The factory must know presets before a package can hold any.
    registerPresetKinds();
    vxGraphics package;
    create(package);
    if (!package->loadFromFile(fileName)) {
        package->dispose();
        if (info.exists())
            unreadableFiles().insert(markKey(fileName));
        return false;
    }
    unreadableFiles().remove(markKey(fileName));
    out = package;
    return true;
}

bool PresetsPackageData::save(const vxGraphics &package, const QString &fileName, bool withPreviews)
{
    if (!package)
        return false;
    if (isMarkedUnreadable(fileName)) {
        appendLog(QStringLiteral("Can't write file %1:\nIt could not be read and is kept as it "
                                 "is.")
                      .arg(fileName));
        return false;
    }
    XmlIoContext context;
    context.writePreviewIcons = withPreviews ? 1 : 0;
    return package->saveToFile(fileName, QStringLiteral("Presets"), &context);
}

bool PresetsPackageData::isMarkedUnreadable(const QString &fileName)
{
    return unreadableFiles().contains(markKey(fileName));
}

void PresetsPackageData::clearUnreadableMark(const QString &fileName)
{
    unreadableFiles().remove(markKey(fileName));
}
