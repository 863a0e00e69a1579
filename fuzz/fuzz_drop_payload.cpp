// Bytes of a drag from an item view, as a drop on the canvas reads them once the drag is known
// to come from one of the program's own views: the (kind, object id) list must come back
// bounded, and no input may crash, hang or allocate without bound.
#include "canvas/DropPayload.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                       int(std::min<size_t>(size, 1 << 20)));
    const QList<DroppedItem> items = decodeItemPayload(payload);
    if (items.size() > MaxDroppedItems)
        std::abort();
    // Each item takes at least its row, column and role count.
    if (qint64(items.size()) * 12 > payload.size())
        std::abort();
    return 0;
}
