#pragma once

#include "curves/CurveData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/PictureTracing.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <vector>

// Pictures, potrace runs and area comparisons for the tests of the tracing kinds.
namespace Tracing {

constexpr int Background = 230;

// One shape of the cells picture.
enum class Shape { Disc, Ring, Frame };

struct Cell
{
    QRect rect;
    Shape shape;
    int grey;
    int contours() const { return shape == Shape::Disc ? 1 : 2; }
};

// The A4 300 dpi test page: 10 × 14 cells of 248 × 250 pixels on grey 230, holding 80 discs,
// 40 rings and 20 square frames (square holes: no diagonal step anywhere on them) in greys
// 20 … 109, drawn without antialiasing so that a threshold finds exactly the shapes.
struct CellsPicture
{
    QImage image;
    std::vector<Cell> cells;

    static CellsPicture make(int columns = 10, int rows = 14, QSize size = QSize(2480, 3508))
    {
        CellsPicture p;
        p.image = QImage(size, QImage::Format_RGB32);
        p.image.fill(qRgb(Background, Background, Background));
        QPainter painter(&p.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        const int count = columns * rows;
        for (int k = 0; k < count; ++k) {
            Cell c;
            c.rect = QRect((k % columns) * 248, (k / columns) * 250, 248, 250);
            c.grey = 20 + k * 90 / count;
            const int kind = k % 7;
            c.shape = kind < 4 ? Shape::Disc : kind < 6 ? Shape::Ring : Shape::Frame;
            const QPoint centre = c.rect.center();
            const QColor colour(c.grey, c.grey, c.grey);
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            switch (c.shape) {
            case Shape::Disc:
                path.addEllipse(QPointF(centre), 100, 100);
                break;
            case Shape::Ring:
                path.addEllipse(QPointF(centre), 105, 105);
                path.addEllipse(QPointF(centre), 65, 65);
                break;
            case Shape::Frame:
                path.addRect(QRectF(centre.x() - 90, centre.y() - 90, 180, 180));
                path.addRect(QRectF(centre.x() - 55, centre.y() - 55, 110, 110));
                break;
            }
            painter.fillPath(path, colour);
            p.cells.push_back(c);
        }
        return p;
    }

    int outerCount() const { return int(cells.size()); }
    int holeCount() const
    {
        int n = 0;
        for (const Cell &c : cells)
            n += c.contours() - 1;
        return n;
    }
};

// Pixels whose darkness 255 − grey lies within [up, down], in the grey both tracers read.
inline std::vector<bool> thresholded(const QImage &picture, int up, int down)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<bool> mask(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int dark = 255 - PictureTracing::greyOf(line[x]);
            mask[size_t(y) * image.width() + x] = up <= dark && dark <= down;
        }
    }
    return mask;
}

// Pixels darker than mid grey.
inline std::vector<bool> inked(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<bool> mask(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            mask[size_t(y) * image.width() + x] = qGray(line[x]) < 128;
    }
    return mask;
}

// Intersection over union of two masks of the same size.
inline double iou(const std::vector<bool> &a, const std::vector<bool> &b)
{
    qint64 both = 0;
    qint64 either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}

// The picture as a PGM of our grey, so that potrace thresholds the same values.
inline bool writePgm(const QImage &picture, const QString &path)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data =
        QStringLiteral("P5\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1();
    const int head = data.size();
    data.resize(head + image.width() * image.height());
    char *out = data.data() + head;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            *out++ = char(PictureTracing::greyOf(line[x]));
    }
    return file.write(data) == data.size();
}

inline QString potracePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("potrace"));
}

// Runs potrace with a timeout; false when it is missing, fails or takes too long.
inline bool runPotrace(const QStringList &arguments, int timeoutMs = 60000)
{
    const QString program = potracePath();
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// potrace's K for an upper darkness limit: the grey threshold of the window [up, 255].
inline QString potraceBlackLevel(int up)
{
    return QString::number((255 - up + 0.5) / 255.0, 'f', 6);
}

// Counts of a potrace GeoJSON output: polygons (outer contours) and rings (outer and holes).
struct PotraceCounts
{
    int polygons = 0;
    int rings = 0;
};

inline bool readGeoJson(const QString &path, PotraceCounts &counts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    for (const QJsonValue &feature : doc.object().value(QStringLiteral("features")).toArray()) {
        const QJsonObject geometry =
            feature.toObject().value(QStringLiteral("geometry")).toObject();
        const QString type = geometry.value(QStringLiteral("type")).toString();
        const QJsonArray coordinates = geometry.value(QStringLiteral("coordinates")).toArray();
        if (type == QLatin1String("Polygon")) {
            ++counts.polygons;
            counts.rings += coordinates.size();
        } else if (type == QLatin1String("MultiPolygon")) {
            for (const QJsonValue &polygon : coordinates) {
                ++counts.polygons;
                counts.rings += polygon.toArray().size();
            }
        }
    }
    return true;
}

// A picture of the image at one pixel per document unit.
inline vxGraphics picture(const QImage &image)
{
    return PictData::create(image, 1.0, 1.0);
}

inline QVector<vxGraphics> curvesOf(const vxGraphics &group)
{
    return group ? group.as<GraphicsGroupData>()->childList() : QVector<vxGraphics>();
}

// Fills the closed curves, mapped by `transform`, into a mask of the size: nonzero winding, as
// the compound path of the areas is filled.
inline std::vector<bool> filled(const QVector<vxGraphics> &curves, const QTransform &transform,
                                const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const vxGraphics &curve : curves)
            path.addPath(curve.as<CurveData>()->path());
        painter.setTransform(transform);
        painter.fillPath(path, Qt::black);
    }
    return inked(image);
}

} // namespace Tracing
