#pragma once

#include <functional>

// Changes that are shown on document objects but not committed yet (the transform frame's
// pending transform). While one exists, a render pass must keep off the objects: a free mesh
// bakes its transform into its geometry, and the edit, which puts the saved transforms back at
// every step and at its commit, would then apply the change twice. Escape and Undo take such a
// change back before they do anything else.
//
// The owner registers its change with a way to take it back, and withdraws it once the change
// is committed, cancelled or the owner goes.
//
// THREAD-SAFETY: GUI thread only (the render requests are served there too), except
// previewedEditShown. A change is only ever previewed while the GUI thread holds the document
// (a drag step), so a pass that has entered its session and then sees none is safe from one
// until it leaves.
void setPreviewedEdit(const void *owner, std::function<void()> cancel);
void clearPreviewedEdit(const void *owner);
bool hasPreviewedEdit();
// Any thread: a pass asked for before the change was previewed must still keep off it.
bool previewedEditShown();
// Takes back every previewed change; false when there was none.
bool cancelPreviewedEdits();
