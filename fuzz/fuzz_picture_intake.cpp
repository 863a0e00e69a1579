// Bytes of a picture file the user opens or drops on the new-project wizard: the intake must
// refuse what it cannot read without crashing or hanging, never decode a picture larger than the
// bounds, and never decode one the bytes cannot describe (a lying header would make a huge
// allocation). The header readers of the resolution and the JPEG end marker run on every input.
#include "fuzz/FuzzSupport.h"
#include "model/PictData.h"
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
    QImage image;
    if (PictureIntake::readBytes(bytes, image)) {
        const qint64 pixels = qint64(image.width()) * image.height();
        if (image.isNull() || image.width() > maxImageSide || image.height() > maxImageSide ||
            pixels > maxImagePixels)
            std::abort();
        // The densest format (1-bit PNG through deflate) holds 8 * 1032 pixels a byte.
        if (pixels > qint64(bytes.size()) * 8 * 1032)
            std::abort();
        if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
            std::abort();
    }
    return 0;
}
