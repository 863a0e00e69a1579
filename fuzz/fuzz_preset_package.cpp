// Bytes read as a preset package, then used as the presets panel and the wizard use one: every
// preset's templates copied out and its preview asked for, rendered when the file brought none.
#include "fuzz/FuzzSupport.h"
#include "model/XmlDomLoad.h"
#include "model/XmlIoContext.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    registerPresetKinds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument document;
    if (!loadXmlDocument(QByteArray(reinterpret_cast<const char *>(data), int(size)), document,
                         true))
        return 0;
    // As a package file is read: the root, whatever its name, into a new package.
    vxGraphics package;
    PresetsPackageData::create(package);
    bool read = false;
    {
        XmlIoContext context;
        read = package->readXml(document.documentElement(), &context);
    }
    if (read) {
        for (const vxGraphics &child : package.as<GraphicsGroupData>()->childList()) {
            PresetTemplateData *preset = PresetTemplateData::fromHandle(child);
            if (!preset)
                __builtin_trap(); // the reader keeps nothing else
            for (const vxGraphics &copy : preset->cloneTemplates())
                copy->dispose();
            PaintContext make;
            make.makeMissingIcon = true;
            vxGraphics icon;
            preset->previewIcon(icon, make);
        }
    }
    package->dispose();
    return 0;
}
