#pragma once

// A bound on how long the program takes holds as promised only in a build without a sanitizer:
// AddressSanitizer and ThreadSanitizer slow every allocation and memory access several times, and
// more on a loaded machine. Under them a bound still tells a hang from a slow step, scaled by this.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int SanitizerTimeFactor = 10;
#else
constexpr int SanitizerTimeFactor = 1;
#endif
