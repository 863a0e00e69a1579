#include "model/EncodedImageCache.h"
#include "model/PictData.h"

#include <QBuffer>
#include <QDomDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = state;
        }
    }
    return image;
}

QString imageDataText(const QImage &image)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ImageData"));
    encodeImageData(element, document, image);
    return element.text();
}

} // namespace

// What the encoding writes besides the pixels makes other bytes: an image equal in pixels but not
// in resolution or text finds no entry of the other.
TEST(EncodedImageCache, MetadataTheEncodingWritesKeepsEntriesApart)
{
    EncodedImageCache::clear();
    const QImage plain = noise(40, 30, 1);
    QImage denser = plain.copy();
    denser.setDotsPerMeterX(plain.dotsPerMeterX() * 2);
    QImage titled = plain.copy();
    titled.setText(QStringLiteral("Title"), QStringLiteral("x"));
    QImage indexed = plain.convertToFormat(QImage::Format_Indexed8);
    QImage otherTable = indexed.copy();
    otherTable.setColor(0, qRgb(1, 2, 3));

    const QImage images[] = {plain, denser, titled, indexed, otherTable};
    QStringList cached;
    for (const QImage &image : images)
        cached.append(imageDataText(image));
    EncodedImageCache::clear();
    for (int i = 0; i < 5; ++i) {
        EncodedImageCache::clear();
        EXPECT_EQ(imageDataText(images[i]), cached.at(i)) << i;
    }
    // Equal pixels in another image object (another cacheKey) share the entry.
    EncodedImageCache::clear();
    imageDataText(plain);
    const QImage copy = plain.copy();
    imageDataText(copy);
    EXPECT_EQ(EncodedImageCache::statistics().hits, 1);
    EXPECT_EQ(EncodedImageCache::statistics().entries, 1);
}

// The bytes a row holds beyond its pixels are not the picture's: they do not keep equal pictures
// apart.
TEST(EncodedImageCache, RowPaddingIsNotContent)
{
    // Three bytes a pixel, five pixels: every row ends in one byte of padding.
    QImage first(5, 4, QImage::Format_RGB888);
    QImage second(5, 4, QImage::Format_RGB888);
    ASSERT_GT(first.bytesPerLine(), 15);
    std::memset(first.bits(), 0x11, size_t(first.sizeInBytes()));
    std::memset(second.bits(), 0x77, size_t(second.sizeInBytes()));
    for (int y = 0; y < 4; ++y) {
        std::memset(first.scanLine(y), 0x42, 15);
        std::memset(second.scanLine(y), 0x42, 15);
    }
    EXPECT_TRUE(EncodedImageCache::digestOf(first) == EncodedImageCache::digestOf(second));
    second.scanLine(3)[14] = 0x43;
    EXPECT_FALSE(EncodedImageCache::digestOf(first) == EncodedImageCache::digestOf(second));
}

// Saves on several threads at once, of the same and of different pictures, while the cache
// drops and refills: every text is the one a lone encoding gives.
TEST(EncodedImageCache, ThreadsGetTheTextsOfALoneEncoding)
{
    std::vector<QImage> images;
    for (quint32 i = 0; i < 6; ++i)
        images.push_back(noise(64 + int(i), 48, i));
    QStringList expected;
    for (const QImage &image : images) {
        EncodedImageCache::clear();
        expected.append(imageDataText(image));
    }
    EncodedImageCache::clear();

    constexpr int Threads = 4;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    // A clear drops the count of hits too: the hits before each clear are added up here.
    std::atomic<qint64> hitsBeforeClears{0};
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const int i = (t + round) % int(images.size());
                if (imageDataText(images[size_t(i)]) != expected.at(i))
                    ++wrong[size_t(t)];
                if (t == 0 && round % 7 == 6) {
                    hitsBeforeClears += EncodedImageCache::statistics().hits;
                    EncodedImageCache::clear();
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrong[size_t(t)], 0) << t;
    EXPECT_GT(hitsBeforeClears + EncodedImageCache::statistics().hits, 0);
}
