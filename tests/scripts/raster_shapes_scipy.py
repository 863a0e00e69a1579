#!/usr/bin/env python3
"""Our distance maps and contour walks against scipy's distance transforms on the same raster.

Every pixel the tracer walks lies on its level in our map, and scipy's chessboard (square map) or
Euclidean (round map) distance of that pixel is within 1 pixel of the level. Skipped (exit 77)
when scipy is not installed.
"""
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    print("SKIP: python3-scipy is not installed")
    sys.exit(77)


def words(path):
    with open(path) as f:
        w, h = (int(v) for v in f.readline().split())
        data = np.loadtxt(f, dtype=np.uint64, ndmin=2)
    assert data.shape == (h, w), (path, data.shape)
    return data


def walks(path):
    if os.path.getsize(path) == 0:
        return np.zeros((0, 3), dtype=np.int64)
    return np.loadtxt(path, dtype=np.int64, ndmin=2)


def check(ours, reference, walked, name, frame):
    h, w = ours.shape
    checked = 0
    for x, y, level in walked:
        assert ours[y, x] == level, f"{name}: pixel {x},{y} is {ours[y, x]}, walked as {level}"
        if x < frame or y < frame or x >= w - frame or y >= h - frame:
            continue
        diff = abs(float(reference[y, x]) - float(level))
        assert diff <= 1.0, f"{name}: pixel {x},{y} on level {level}, scipy says {reference[y, x]}"
        checked += 1
    assert checked > 200, f"{name}: only {checked} walked pixels checked"
    print(f"{name}: {checked} walked pixels within 1 px of scipy")


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([dump, folder], check=True)
        raster = words(os.path.join(folder, "raster.txt"))
        features = raster != 0  # scipy measures to the nearest zero
        chess = ndimage.distance_transform_cdt(features, metric="chessboard")
        euclid = ndimage.distance_transform_edt(features)
        square = words(os.path.join(folder, "square.txt"))
        inner = (slice(1, -1), slice(1, -1))
        assert np.array_equal(square[inner], chess[inner]), "square map differs from scipy's"
        check(square, chess, walks(os.path.join(folder, "square_walks.txt")), "square", 1)
        check(words(os.path.join(folder, "round.txt")), euclid,
              walks(os.path.join(folder, "round_walks.txt")), "round", 6)
    return 0


if __name__ == "__main__":
    sys.exit(main())
