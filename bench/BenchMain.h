#pragma once

#include "project/DocumentKinds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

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

// The main of a program that times the canvas: it needs a display with OpenGL, and one scene,
// built once, that every benchmark of the program reads through `current` while they run.
template <class Scene>
inline int runCanvasBenchmarks(int argc, char **argv, const char *program, Scene *&current)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "%s needs a display with OpenGL: run it under xvfb-run\n", program);
        return 0;
    }
    QApplication app(argc, argv);
    registerDocumentKinds();
    benchmark::Initialize(&argc, argv);
    {
        Scene shared;
        current = &shared;
        shared.report();
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
