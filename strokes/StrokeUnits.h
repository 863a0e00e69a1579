#pragma once

// Stroke widths and lengths are given in millimetres and drawn in points at this rate.
namespace StrokeUnits {
constexpr double PointsPerMm = 2.83;
} // namespace StrokeUnits
