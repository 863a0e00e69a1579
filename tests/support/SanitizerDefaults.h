#pragma once

// The sanitizers' default options of a test program or of a helper program a test starts.
// Include this in exactly one file of each such program: the definitions replace the runtime's weak
// ones. ctest hands the same files to every process through the environment; these defaults keep a
// program started by hand (or by a test started by hand) as quiet about Qt and Mesa as under ctest.
// The suppression paths come from the tests' CMake (TESSARIN_LSAN_SUPPRESSIONS,
// TESSARIN_TSAN_SUPPRESSIONS).

// Under LeakSanitizer: what Qt's platform plugins, Mesa, fontconfig and D-Bus keep until the
// process ends is not ours to free. The list is the tests' suppressions file, which ctest also
// hands to the helper programs the tests start; LSAN_OPTIONS, when set, still has the last word.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" TESSARIN_LSAN_SUPPRESSIONS;
}

// Under UndefinedBehaviorSanitizer a finding ends the test with its stack, instead of a line in
// the output that a passing run hides.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Under ThreadSanitizer: what Qt, Mesa and the X libraries do behind its back (their locks and the
// hand-over of a queued signal's arguments) is named in the tests' suppressions file, which ctest
// also hands to the helper programs the tests start; TSAN_OPTIONS, when set, still has the last
// word.
extern "C" const char *__tsan_default_options()
{
    return "suppressions=" TESSARIN_TSAN_SUPPRESSIONS;
}
