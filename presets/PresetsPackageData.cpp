#include "presets/PresetsPackageData.h"

#include "model/AppLog.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"

#include <QFileInfo>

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
    if (info.exists() && info.size() > MaxFileSize) {
        appendLog(QStringLiteral("Can't open file %1:\nThe file is larger than %2 MiB.")
                      .arg(fileName)
                      .arg(MaxFileSize >> 20));
        return false;
    }
    // The factory must know presets before a package can hold any.
    registerPresetKinds();
    vxGraphics package;
    create(package);
    if (!package->loadFromFile(fileName)) {
        package->dispose();
        return false;
    }
    out = package;
    return true;
}

bool PresetsPackageData::save(const vxGraphics &package, const QString &fileName, bool withPreviews)
{
    if (!package)
        return false;
    XmlIoContext context;
    context.writePreviewIcons = withPreviews ? 1 : 0;
    return package->saveToFile(fileName, QStringLiteral("Presets"), &context);
}
