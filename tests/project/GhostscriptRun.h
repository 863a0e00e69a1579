#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

// Ghostscript runs of our EPS and Illustrator text, and the ink comparison of their renderings
// with our own, for the export tests.
struct GsRun
{
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline GsRun ghostscript(const QStringList &arguments)
{
    GsRun run;
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        return run;
    QProcess process;
    process.start(gs, arguments);
    run.ran = process.waitForFinished(120000);
    if (!run.ran)
        process.kill();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Pixels darker than mid grey in both, over the area the two pictures share from the top left.
inline double inkIntersectionOverUnion(const QImage &a, const QImage &b)
{
    const int w = std::min(a.width(), b.width());
    const int h = std::min(a.height(), b.height());
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 both = 0;
    qint64 either = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *la = ga.constScanLine(y);
        const uchar *lb = gb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool ia = la[x] < 128;
            const bool ib = lb[x] < 128;
            both += ia && ib;
            either += ia || ib;
        }
    }
    return either == 0 ? 0.0 : double(both) / either;
}

inline QImage renderEps(const QString &eps, const QString &png, GsRun &run)
{
    QFile::remove(png);
    run = ghostscript({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r300",
                       "-dEPSCrop", "-sOutputFile=" + png, "-c", "0 0 .setfilladjust2", "-f", eps});
    return QImage(png);
}
