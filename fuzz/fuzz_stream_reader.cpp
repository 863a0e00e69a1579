#include "fuzz/FuzzSupport.h"
#include "model/GraphicsData.h"
#include "model/ObjStreamReader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each input starts from an empty class translation, so a finding reproduces on its own.
    ObjStreamReader::clearClassTranslation();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    ObjStreamReader reader(&buffer);
    if (!reader.readHeader())
        return 0;
    vxGraphics root;
    if (reader.readObject(root))
        root->dispose(); // children hold their parents: the tree is released by taking it apart
    return 0;
}
