#pragma once

#include <QImage>

// The parameters of a new project: the page and its resolution, which the new-project wizard
// keeps here, followed by the line settings and pictures of a hidden-image project. GUI thread.
struct VeilmarkProjectData
{
    double width = -1.0;  // page width, mm
    double height = -1.0; // page height, mm
    int dpi = 300;
    double interval = 2.83; // document units
    double t1Thickness = 1.0;
    double angle = 0.0; // degrees
    double t1ReliefRise = 0.0;
    double t2Relief = 0.0; // 0: off
    int t1ReliefSmoothness = 0;
    int blur = 0;
    int smoothThickness = 0;
    bool t2Enabled = false;
    double t2Angle = 0.0;
    double t2Thickness = 1.0;
    int t2Threshold = 128;
    double t3Thickness = 1.0;
    QImage sourceImage;
    QImage hiddenImage;
};
