#pragma once

// Gives the object factory the creators of the curve kinds.
void registerCurveKinds();
