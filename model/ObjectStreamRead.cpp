#include "model/GraphicsGroupData.h"
#include "model/ObjStreamReader.h"

// The older stream reader is not built yet: every object refuses such a stream.
bool GraphicsBaseData::readStream(ObjStreamReader &)
{
    return false;
}

bool GraphicsGroupData::readStream(ObjStreamReader &)
{
    return false;
}
