#pragma once

// Registers every document kind above the model with the object factory (and the hub's default
// strokes maker). Called once at start-up, before any file is read; later calls do nothing.
void registerDocumentKinds();

// The free template kind and the builder the curve edits refresh its strokes with; part of
// registerDocumentKinds. Callable again, to take the kind back from a stand-in.
void registerFreeCurveKind();
