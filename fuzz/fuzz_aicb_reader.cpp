#include "fuzz/FuzzSupport.h"
#include "project/AicbReader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

// Clipboard text from another program, read in place as the paste reads it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<vxGraphics> paths;
    QRectF box;
    readAICBPaths(reinterpret_cast<const char *>(data), qint64(size), paths, box);
    return 0;
}
