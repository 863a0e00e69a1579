#pragma once

class vCanvasLink;

// Whether the mask of the form first in the canvas's selection (a template stands for its form)
// has an opaque corner, which the mask forms' invert buttons show; false in `found` when the
// selection holds no form with a mask.
bool selectedMaskCornerOpaque(vCanvasLink *canvas, bool *found);
