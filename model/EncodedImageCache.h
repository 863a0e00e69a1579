#pragma once

#include <QByteArray>
#include <QImage>

// The encoded form of pictures saved before, so that saving a project whose pictures did not
// change does not compress them again. An entry is found by a digest of everything the encoding
// reads (the pixels row by row, size, format, colour table, resolution, text and colour space),
// computed from the picture at every save: a picture changed in any way, even through a pointer
// to its pixels taken long before, finds no entry and is encoded anew.
//
// Entries are dropped, least recently used first, beyond a total size; clear() drops them all.
//
// THREAD-SAFETY: every function may be called from any thread at any time; the entries are
// behind a mutex and the encoding runs outside it (two threads saving the same new picture at
// once both encode it, and the results are the same bytes).
namespace EncodedImageCache {

// The encoding of the image by `encode` (a pure function of the image), reused when an image of
// the same content was encoded by the same function (named by `kind`) before.
QByteArray encoded(const QImage &image, const char *kind, QByteArray (*encode)(const QImage &));

void clear();

struct Statistics
{
    qint64 hits = 0;
    qint64 misses = 0;
    int entries = 0;
    qint64 bytes = 0;
};
Statistics statistics();

// The digest an entry is found by; equal images give equal digests.
struct Digest
{
    quint64 first = 0;
    quint64 second = 0;
    bool operator==(const Digest &other) const
    {
        return first == other.first && second == other.second;
    }
};
Digest digestOf(const QImage &image);

} // namespace EncodedImageCache
