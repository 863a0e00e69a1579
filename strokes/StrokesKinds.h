#pragma once

// Gives the object factory the creators of the strokes group kinds, and the vector masks of the
// model their geometry.
void registerStrokesKinds();
