// Clipboard text in the program's own type, as a paste reads it from any program: only kinds
// that belong in a paste come back, each with nothing foreign inside, and no input may crash,
// hang or allocate without bound.
#include "fuzz/FuzzSupport.h"
#include "model/GraphicsData.h"
#include "project/ClipboardFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     int(std::min<size_t>(size, 1 << 20)));
    QVector<vxGraphics> objects;
    const ClipboardFormat::ReadResult result = ClipboardFormat::read(bytes, objects);
    if (result != ClipboardFormat::ReadResult::Read && !objects.isEmpty())
        std::abort();
    for (const vxGraphics &object : objects) {
        if (!ClipboardFormat::isPastableKind(object) || GraphicsData::isSelected(object))
            std::abort();
    }
    // What was read is written back as a copy would write it.
    ClipboardFormat::write(objects);
    // The paste owns what it read: children hold their parents, so the trees are taken apart.
    for (const vxGraphics &object : objects)
        object->dispose();
    return 0;
}
