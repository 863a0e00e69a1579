#include "model/EncodedImageCache.h"

#include <QColorSpace>
#include <QHash>

#include <cstring>
#include <list>
#include <mutex>

namespace EncodedImageCache {

namespace {

// Above this the least recently used entries go: a few pages of large pictures.
constexpr qint64 MaxBytes = qint64(256) << 20;

// Two lanes over 64-bit words, each step a bijection of the lane for a given word, so that two
// inputs that differ in one word always differ in the result; the lanes mix the words
// differently, so that a difference that one cancels the other keeps.
class DigestBuilder
{
public:
    void add(quint64 word)
    {
        a = rotate((a ^ word) * 0x9e3779b97f4a7c15ull, 29);
        b = (b + word) * 0xc2b2ae3d27d4eb4full;
        b ^= b >> 31;
    }
    void addBytes(const uchar *bytes, qsizetype count)
    {
        qsizetype i = 0;
        // A picture's rows are tens of megabytes at every save. One lane's steps wait for each
        // other; four lanes over alternate words go four times as fast, and are folded in as
        // words, each fold a bijection of the state, so one word changed still changes the digest.
        constexpr qsizetype laneCount = 4;
        if (count >= 64 * laneCount) {
            DigestBuilder lanes[laneCount];
            for (qsizetype l = 0; l < laneCount; ++l)
                lanes[l].add(quint64(l));
            for (; i + 8 * laneCount <= count; i += 8 * laneCount) {
                for (qsizetype l = 0; l < laneCount; ++l) {
                    quint64 word;
                    std::memcpy(&word, bytes + i + 8 * l, 8);
                    lanes[l].add(word);
                }
            }
            for (const DigestBuilder &lane : lanes) {
                add(lane.a);
                add(lane.b);
            }
        }
        for (; i + 8 <= count; i += 8) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            add(word);
        }
        quint64 tail = 0;
        if (i < count)
            std::memcpy(&tail, bytes + i, size_t(count - i));
        add(tail ^ (quint64(count - i) << 56));
    }
    void addBytes(const QByteArray &bytes)
    {
        add(quint64(bytes.size()));
        addBytes(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    }
    Digest finish() const
    {
        Digest d;
        d.first = a ^ (b >> 17);
        d.second = b ^ rotate(a, 41);
        return d;
    }

private:
    static quint64 rotate(quint64 v, int n) { return (v << n) | (v >> (64 - n)); }

    quint64 a = 0x243f6a8885a308d3ull;
    quint64 b = 0x13198a2e03707344ull;
};

struct KeyOf
{
    QByteArray kind;
    Digest digest;
    bool operator==(const KeyOf &other) const
    {
        return kind == other.kind && digest == other.digest;
    }
};

uint qHash(const KeyOf &key, uint seed = 0)
{
    return ::qHash(key.kind, seed) ^ uint(key.digest.first) ^ uint(key.digest.second >> 32);
}

struct Store
{
    // A standard mutex: saves on several threads meet here, and ThreadSanitizer sees its
    // hand-overs where it cannot see those of QMutex (a futex inside Qt).
    std::mutex mutex;
    // Most recently used at the front.
    std::list<std::pair<KeyOf, QByteArray>> order;
    QHash<KeyOf, std::list<std::pair<KeyOf, QByteArray>>::iterator> index;
    qint64 bytes = 0;
    qint64 hits = 0;
    qint64 misses = 0;

    void dropBeyondLimit()
    {
        while (bytes > MaxBytes && !order.empty()) {
            bytes -= order.back().second.size();
            index.remove(order.back().first);
            order.pop_back();
        }
    }
};

Store &store()
{
    // Never destroyed: saves may run on other threads while the program exits.
    static auto *instance = new Store;
    return *instance;
}

} // namespace

Digest digestOf(const QImage &image)
{
    DigestBuilder builder;
    builder.add(quint64(image.width()));
    builder.add(quint64(image.height()));
    builder.add(quint64(image.format()));
    builder.add(quint64(qint64(image.dotsPerMeterX())));
    builder.add(quint64(qint64(image.dotsPerMeterY())));
    const QVector<QRgb> table = image.colorTable();
    builder.add(quint64(table.size()));
    builder.addBytes(reinterpret_cast<const uchar *>(table.constData()),
                     qsizetype(table.size()) * qsizetype(sizeof(QRgb)));
    const QStringList keys = image.textKeys();
    builder.add(quint64(keys.size()));
    for (const QString &key : keys) {
        builder.addBytes(key.toUtf8());
        builder.addBytes(image.text(key).toUtf8());
    }
    builder.addBytes(image.colorSpace().iccProfile());
    // Only the bytes of the pixels: a row's padding holds whatever the allocation left there.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        builder.addBytes(image.constScanLine(y), rowBytes);
    return builder.finish();
}

QByteArray encoded(const QImage &image, const char *kind, QByteArray (*encode)(const QImage &))
{
    const KeyOf key{QByteArray(kind), digestOf(image)};
    Store &s = store();
    {
        std::lock_guard<std::mutex> locker(s.mutex);
        const auto found = s.index.constFind(key);
        if (found != s.index.constEnd()) {
            const auto entry = found.value();
            s.order.splice(s.order.begin(), s.order, entry);
            ++s.hits;
            return entry->second;
        }
        ++s.misses;
    }
    const QByteArray result = encode(image);
    if (result.size() > MaxBytes)
        return result;
    std::lock_guard<std::mutex> locker(s.mutex);
    if (!s.index.contains(key)) {
        s.order.emplace_front(key, result);
        s.index.insert(key, s.order.begin());
        s.bytes += result.size();
        s.dropBeyondLimit();
    }
    return result;
}

void clear()
{
    Store &s = store();
    std::lock_guard<std::mutex> locker(s.mutex);
    s.order.clear();
    s.index.clear();
    s.bytes = 0;
    s.hits = 0;
    s.misses = 0;
}

Statistics statistics()
{
    Store &s = store();
    std::lock_guard<std::mutex> locker(s.mutex);
    Statistics result;
    result.hits = s.hits;
    result.misses = s.misses;
    result.entries = s.index.size();
    result.bytes = s.bytes;
    return result;
}

} // namespace EncodedImageCache
