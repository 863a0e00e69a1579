#include "presets/PresetKinds.h"

#include "model/ObjectFactory.h"
#include "presets/PresetTemplateData.h"

#include <mutex>

static GraphicsData *makePreset()
{
    return new PresetTemplateData;
}

void registerPresetKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(presets);
        registerGraphicsCreator(PresetTemplateData::Code, makePreset);
    });
}
