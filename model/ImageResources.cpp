/*
 * Registers the images resource under a once flag that concurrent callers share.
 */
#include "model/ImageResources.h"

#include <QtGlobal>

#include <mutex>

void initImageResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(images); });
}
