// Writes what the contour tracer works on, for the comparison with scipy's distance transforms:
// the drawn raster (0 drawn, 1 not), our square and round distance maps, and every pixel the
// tracer walks on the levels it traces, as text files in the given folder.
#include "curves/RasterShapes.h"
#include "model/ScanlinesQImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

// Draws a curve, a slanted line and an ellipse in black on white. Antialiasing is off so that each
// pixel is either fully drawn or untouched, with no greys for the binarising step to decide on.
QImage drawing()
{
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    QPainterPath s;
    s.moveTo(30, 30);
    s.cubicTo(70, 0, 60, 90, 120, 60);
    painter.drawPath(s);
    painter.drawLine(QPointF(40, 95), QPointF(70, 100));
    painter.drawEllipse(QPointF(125, 30), 8, 6);
    return image;
}

// Writes a line with width and height, then one line of decimal numbers per row. Gives false if
// the file cannot be opened.
bool writeWords(const QImage &image, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << image.width() << ' ' << image.height() << '\n';
    for (int y = 0; y < image.height(); ++y) {
        // Each pixel is one 32-bit word, read here as a plain number because the maps keep
        // distances where the drawing had colours.
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out << row[x] << (x + 1 < image.width() ? ' ' : '\n');
    }
    return true;
}

// Every pixel walked on the levels (d + v) mod m = 0, with the level it was walked on.
bool writeWalks(QImage &map, int m, int v, const QString &path)
{
    ScanlinesQImage lines(map);
    RasterShapes::IsoLineTracer tracer(lines);
    QFile file(path);
    if (!tracer.valid() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    QVector<QPoint> walk;
    for (int y = 1; y < tracer.h - 1; ++y) {
        for (int x = 1; x < tracer.w - 1; ++x) {
            // With m = 7 and v = 0 the levels are 0, 7, 14 and so on; with v = 3 they are 4, 11,
            // 18, since 4 + 3 = 7. Unset pixels are excluded before the sum, and a pixel already
            // visited starts no second walk.
            const quint32 d = tracer.at(x, y);
            if (d == RasterShapes::Unset || (d + quint32(v)) % quint32(m) != 0 ||
                tracer.visited(x, y))
                continue;
            if (!tracer.followIsoLine(x, y, walk))
                continue;
            // The level written is that of the starting pixel, repeated for the whole walk.
            for (const QPoint &p : qAsConst(walk))
                out << p.x() << ' ' << p.y() << ' ' << d << '\n';
        }
    }
    return true;
}

} // namespace

// Exits with 2 when the folder argument is missing, 1 when the folder or a file cannot be made,
// and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: raster_shapes_dump <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    const QImage drawn = drawing();
    // Each of the three results is written over the image it is computed from, so each starts from
    // its own copy of the drawing.
    QImage raster = drawn;
    ScanlinesQImage rasterLines(raster);
    RasterShapes::binariseByColour(rasterLines, 0);
    QImage square = drawn;
    ScanlinesQImage squareLines(square);
    RasterShapes::cityBlockDistanceMap(squareLines, 0);
    QImage round = drawn;
    ScanlinesQImage roundLines(round);
    RasterShapes::distanceMapByRadius(roundLines, 5, 0);
    // The first failure stops the chain and leaves the later files unwritten. Both maps are saved
    // before the tracer receives them as modifiable images, so the files hold them as computed.
    const bool ok = writeWords(raster, dir.filePath("raster.txt")) &&
                    writeWords(square, dir.filePath("square.txt")) &&
                    writeWords(round, dir.filePath("round.txt")) &&
                    writeWalks(square, 7, 0, dir.filePath("square_walks.txt")) &&
                    writeWalks(round, 7, 3, dir.filePath("round_walks.txt"));
    return ok ? 0 : 1;
}
