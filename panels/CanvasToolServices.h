#pragma once

// Gives the canvas tools what lies above the canvas: the move command of the undo history, the
// object registry of the item views and the rubber-band frame. Called once at start-up, before
// the first canvas takes input; calling it again changes nothing.
void installCanvasServices();
