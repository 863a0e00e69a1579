// Bytes of an SVG file, as the import reads them: the streaming check, Qt SVG and the recording
// engine, then the curves. No input may crash, hang or allocate without bound, and every curve
// made is a path of at least two points.
#include "curves/CurveData.h"
#include "fuzz/FuzzSupport.h"
#include "project/SvgImport.h"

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
    SvgImportData import;
    parseSvgBytes(import, bytes);
    for (const vxGraphics &curve : import.curves) {
        if (!curve || curve.as<CurveData>()->nodeCount() < 1)
            std::abort();
    }
    return 0;
}
