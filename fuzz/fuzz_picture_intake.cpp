// Bytes of a picture file the user opens or drops on the new-project wizard: the intake must
// refuse what it cannot read without crashing or hanging, never decode a picture larger than the
// bounds, and never decode one the bytes cannot describe (a lying header would make a huge
// allocation). Run with -malloc_limit_mb=256: a header the measure lets through unread (a PNG
// chunk length that libpng allocates, a GIF's logical screen) shows as an allocation beyond the
// budget. The header readers of the resolution and the JPEG end marker run on every input.
#include "fuzz/FuzzSupport.h"
#include "model/PictureMeasure.h"
#include "presets/PictureIntake.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     int(std::min<size_t>(size, 4 << 20)));
    PictureIntake::storedDotsPerMetre(bytes);
    PictureIntake::jpegComplete(bytes);
    const PictureMeasure measure = measurePicture(bytes);
    QImage image;
    if (PictureIntake::readBytes(bytes, image)) {
        // What was decoded is what was measured, within the bounds.
        if (!measure.taken() || image.isNull() || !withinPictureBounds(image.size()))
            std::abort();
        if (image.width() > measure.size.width() || image.height() > measure.size.height())
            std::abort();
        // The densest format (1-bit PNG through deflate) holds 8 * 1032 pixels a byte.
        if (qint64(image.width()) * image.height() > qint64(bytes.size()) * 8 * 1032)
            std::abort();
        if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
            std::abort();
    }
    return 0;
}
