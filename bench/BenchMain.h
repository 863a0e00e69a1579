#pragma once

#include "project/DocumentKinds.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>


// The main of every benchmark program: the document objects need a Qt application, and the
// benchmarks never open a window. Programs that time OpenGL drawing keep the display when there
// is one (the offscreen platform has no OpenGL); the others always run offscreen.
enum class BenchDisplay { Offscreen, WhenAvailable };

// Programs that build widgets name QApplication as the application type.
template <class Application = QGuiApplication>
inline int runBenchmarks(int argc, char **argv, BenchDisplay display = BenchDisplay::Offscreen)
{
    if (display == BenchDisplay::Offscreen || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    registerDocumentKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
