#pragma once

#include "project/DocumentKinds.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>


// The main of every benchmark program: the document objects need a Qt application, and the
// benchmarks never open a window.
inline int runBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerDocumentKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
