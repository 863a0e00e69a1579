/*
 * Ties the type codes of presets and galleries to functions that allocate new ones.
 */
#include "presets/PresetKinds.h"

#include "model/ObjectFactory.h"
#include "presets/PresetTemplateData.h"
#include "presets/StrokesGalleryData.h"

#include <mutex>

static GraphicsData *makePreset()
{
    return new PresetTemplateData;
}

static GraphicsData *makeGallery()
{
    return new StrokesGalleryData(QStringLiteral("empty"));
}

void registerPresetKinds()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so none returns before both
    // creators are registered.
    std::call_once(once, [] {
        Q_INIT_RESOURCE(presets);
        registerGraphicsCreator(PresetTemplateData::Code, makePreset);
        registerGraphicsCreator(StrokesGalleryData::Code, makeGallery);
    });
}
