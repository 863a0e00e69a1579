/*
 * Keeps one cancel callback per owner in a list, and mirrors the list's length in an atomic for
 * readers on other threads. Each change of length is followed by countShown, without which
 * previewedEditShown would answer from a stale count.
 */
#include "model/PreviewedEdits.h"

#include <QVector>

#include <atomic>
#include <utility>

namespace {

struct PreviewedEdit
{
    const void *owner;
    std::function<void()> cancel;
};

QVector<PreviewedEdit> &edits()
{
    static QVector<PreviewedEdit> list;
    return list;
}

std::atomic<int> shownCount{0};

void countShown()
{
    shownCount.store(edits().size(), std::memory_order_release);
}

} // namespace

void setPreviewedEdit(const void *owner, std::function<void()> cancel)
{
    for (PreviewedEdit &edit : edits()) {
        if (edit.owner == owner) {
            // Replacing an owner's callback leaves the length alone, so no recount is needed.
            edit.cancel = std::move(cancel);
            return;
        }
    }
    edits().append({owner, std::move(cancel)});
    countShown();
}

void clearPreviewedEdit(const void *owner)
{
    QVector<PreviewedEdit> &list = edits();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).owner == owner) {
            list.remove(i);
            countShown();
            return;
        }
    }
}

bool hasPreviewedEdit()
{
    return !edits().isEmpty();
}

bool cancelPreviewedEdits()
{
    // A cancel withdraws its own entry: the list is taken first.
    const QVector<PreviewedEdit> list = std::exchange(edits(), {});
    countShown();
    for (const PreviewedEdit &edit : list) {
        // Calling an empty std::function would throw std::bad_function_call, so such an entry is
        // just dropped.
        if (edit.cancel)
            edit.cancel();
    }
    return !list.isEmpty();
}

bool previewedEditShown()
{
    return shownCount.load(std::memory_order_acquire) > 0;
}
