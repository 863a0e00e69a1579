#pragma once

#include <QHash>
#include <QMetaType>

#include <utility>

class GraphicsData;

// The shared handle to a document object. The object carries its own reference count (it is a
// QSharedData), so a handle is one pointer and any number of handles, on any thread, may refer to
// the same object; the last release deletes it through its virtual destructor.
class vxGraphics
{
public:
    vxGraphics() noexcept = default;
    vxGraphics(std::nullptr_t) noexcept {}
    vxGraphics(GraphicsData *object) noexcept;
    vxGraphics(const vxGraphics &other) noexcept;
    vxGraphics(vxGraphics &&other) noexcept : d(std::exchange(other.d, nullptr)) {}
    ~vxGraphics();

    vxGraphics &operator=(const vxGraphics &other) noexcept;
    vxGraphics &operator=(vxGraphics &&other) noexcept;
    vxGraphics &operator=(GraphicsData *object) noexcept;

    GraphicsData *data() const noexcept { return d; }
    GraphicsData *operator->() const noexcept { return d; }
    GraphicsData &operator*() const noexcept { return *d; }

    // No type check: callers test classId first.
    template <class T> T *as() const noexcept { return static_cast<T *>(d); }

    bool isNull() const noexcept { return d == nullptr; }
    explicit operator bool() const noexcept { return d != nullptr; }
    void reset() noexcept { *this = vxGraphics(); }

    friend bool operator==(const vxGraphics &a, const vxGraphics &b) noexcept { return a.d == b.d; }
    friend bool operator!=(const vxGraphics &a, const vxGraphics &b) noexcept { return a.d != b.d; }
    friend bool operator<(const vxGraphics &a, const vxGraphics &b) noexcept { return a.d < b.d; }

private:
    void release() noexcept;

    GraphicsData *d = nullptr;
};

inline uint qHash(const vxGraphics &handle, uint seed = 0) noexcept
{
    return ::qHash(static_cast<const void *>(handle.data()), seed);
}

// The names under which the same handle appears in signal signatures.
using TGraphicsBase = vxGraphics;
using TGraphicsGroup = vxGraphics;
using TLayer = vxGraphics;
using TPict = vxGraphics;
using vCurve = vxGraphics;
using vAbstractTool = vxGraphics;
using vPresetTemplate = vxGraphics;

Q_DECLARE_METATYPE(vxGraphics)
