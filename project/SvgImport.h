#pragma once

#include "model/vxGraphics.h"

#include <QString>
#include <QVector>

struct vProjectAskers;

// The curves an SVG file gives: one per path of at least two points, in file order, in SVG
// pixels; the shape's stroke colour as pen, its fill colour as brush (opaque).
struct SvgImportData
{
    QVector<vxGraphics> curves;
    QString reason; // why the file gave no curves, when it did not read
};

// True when at least one curve was made. The file is read with QFile, so any file name works.
bool parseSvgFile(SvgImportData &data, const QString &fileName);
bool parseSvgBytes(SvgImportData &data, const QByteArray &bytes);

// The import's dialogs as the program shows them (non-native).
void addSvgImportDialogs(vProjectAskers &askers);
