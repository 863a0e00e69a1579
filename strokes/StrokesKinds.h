#pragma once

// Gives the object factory the creators of the strokes group kinds.
void registerStrokesKinds();
