#pragma once

// Gives the object factory the creators of the mesh kinds, and the hub the maker of its default
// strokes group (a mesh with one linear template).
void registerMeshKinds();
