#pragma once

// Gives the object factory the creator of presets, and makes the built-in packages' resources
// available (the core is a static library whose resource table the linker would otherwise drop).
// Safe to call more than once.
void registerPresetKinds();
