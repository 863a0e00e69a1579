// The SVG reader against librsvg on two icon themes: each scalable icon, its paints made plain
// (gradients black, opacities 1), drawn by rsvg-convert at 256 x 256 and painted from the shapes
// the reader gives (fill rule, stroke width), must cover the same pixels. Icons with masks,
// filters, pictures or text are left out: the reader has no use for them.
#include "../support/TestArtifacts.h"

#include "curves/CurveData.h"
#include "project/SvgAdapter.h"
#include "project/SvgImport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

// iou walks both pictures by this size, so the reference and the painted images must all be Side
// pixels wide and high.
constexpr int Side = 256;
// The least alpha, out of 255, at which a pixel counts as covered; fainter antialiased edges count
// as empty.
constexpr int InkAlpha = 20;

// Edits the text by patterns, without parsing the XML. Each url(#...) reference turns black
// whichever property holds it: fill="url(#g)" becomes fill="#000000". The result feeds both
// rsvg-convert and the reader, so the two always draw the same input.
QByteArray plainPaints(QByteArray text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QRegularExpression(QStringLiteral("url\\(\\s*['\"]?#[^)]*\\)")),
              QStringLiteral("#000000"));
    // The attribute form, in either kind of quotes: stroke-opacity='0.3' becomes
    // stroke-opacity="1".
    s.replace(QRegularExpression(QStringLiteral("\\b((?:fill-|stroke-|stop-)?opacity)\\s*=\\s*"
                                                "(\"[^\"]*\"|'[^']*')")),
              QStringLiteral("\\1=\"1\""));
    // The form used in style text: stop-opacity: .5 becomes stop-opacity:1.
    s.replace(QRegularExpression(
                  QStringLiteral("\\b((?:fill-|stroke-|stop-)?opacity)\\s*:\\s*[-+0-9.eE]+%?")),
              QStringLiteral("\\1:1"));
    return s.toUtf8();
}

// A plain search of the bytes; the forms with a colon catch prefixed tags such as svg:mask. It can
// leave out more than the named tags, since "<text" also matches "<textPath".
bool leftOut(const QByteArray &text)
{
    for (const char *tag : {"<mask", "<filter", "<image", "<text", "<flowRoot", ":mask", ":filter",
                            ":image", ":text"}) {
        if (text.contains(tag))
            return true;
    }
    return false;
}

QPainterPath painterPath(const QVector<SvgAdapter::Path> &paths, SvgAdapter::FillRule rule)
{
    QPainterPath out;
    out.setFillRule(rule == SvgAdapter::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const SvgAdapter::Path &path : paths) {
        if (path.points.isEmpty())
            continue;
        out.moveTo(path.points[0]);
        // The first point is the start, then every three points are two controls and an end. Seven
        // points give two cubics, at i = 1 and i = 4; points short of a full triple are not drawn.
        for (int i = 1; i + 2 < path.points.size(); i += 3)
            out.cubicTo(path.points[i], path.points[i + 1], path.points[i + 2]);
        if (path.closed)
            out.closeSubpath();
    }
    return out;
}

// The curves of a shape as the import makes them, back into a path.
QPainterPath curvesPath(const QVector<vxGraphics> &curves, SvgAdapter::FillRule rule)
{
    QPainterPath out;
    out.setFillRule(rule == SvgAdapter::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    // All curves go into one path because the fill rule works across contours: filled one by one,
    // an inner contour would cover its hole.
    for (const vxGraphics &curve : curves)
        out.addPath(curve.as<CurveData>()->path());
    return out;
}

void paintShape(QPainter &painter, const SvgAdapter::Shape &shape, const QPainterPath &path)
{
    if (shape.hasFill)
        painter.fillPath(path, Qt::black);
    if (shape.hasStroke && shape.strokeWidth > 0.0) {
        // Qt's own MiterJoin cuts a long miter off at the limit, whereas SVG falls back to a
        // bevel, which SvgMiterJoin does. The width is in the image's units and grows with the
        // painter's scale.
        QPen pen(Qt::black, shape.strokeWidth, Qt::SolidLine, shape.lineCap,
                 shape.lineJoin == Qt::MiterJoin ? Qt::SvgMiterJoin : shape.lineJoin);
        pen.setMiterLimit(shape.miterLimit);
        painter.strokePath(path, pen);
    }
}

QImage blank()
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Intersection over union of the covered pixels: 980 shared out of 1000 covered in either picture
// give 0.98. Two empty pictures count as equal, which also avoids a division by zero.
double iou(const QImage &a, const QImage &b)
{
    qint64 both = 0, either = 0;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const bool inkA = qAlpha(a.pixel(x, y)) >= InkAlpha;
            const bool inkB = qAlpha(b.pixel(x, y)) >= InkAlpha;
            both += inkA && inkB;
            either += inkA || inkB;
        }
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}

// icons counts the files found, links aside; checked counts only those compared with a reference.
// worst follows the shapes' score alone, and worstName stays empty while no icon scores below 1.
struct ThemeResult
{
    int icons = 0;
    int checked = 0;
    QStringList failures;
    double worst = 1.0;
    QString worstName;
};

// One icon made plain, with the file its reference picture goes to.
struct PlainIcon
{
    QString label;
    QByteArray plain;
    QString svgFile;
    QString pngFile;
};

// rsvg-convert takes one picture a process, and starting it is most of the work: the icons are
// drawn by as many processes at once as the machine has cores.
void drawReferences(const std::vector<PlainIcon> &icons)
{
    const int width = qMax(1, QThread::idealThreadCount());
    std::vector<std::unique_ptr<QProcess>> running;
    size_t next = 0;
    while (next < icons.size() || !running.empty()) {
        // Tops the running processes up to width, then waits for the oldest one. One that ends
        // earlier keeps its place until its turn, so there are never more than width at once.
        while (next < icons.size() && int(running.size()) < width) {
            const PlainIcon &icon = icons.at(next++);
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(QStringLiteral("rsvg-convert"),
                                  {"-w", QString::number(Side), "-h", QString::number(Side), "-o",
                                   icon.pngFile, icon.svgFile});
        }
        // A process that never ends is given up after its 30 s, as one drawn alone would be.
        running.front()->waitForFinished(30000);
        // Destroying a QProcess kills it if it still runs, so a process given up does not linger.
        running.erase(running.begin());
    }
}

// Works in two steps: it writes all plain icons to a temporary folder and has their references
// drawn together, then reads, paints and compares them one by one. The folder must last until the
// end, since the second loop loads the references from it.
ThemeResult checkTheme(const QString &folder)
{
    ThemeResult result;
    QTemporaryDir dir;
    std::vector<PlainIcon> icons;
    QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        // A link is only another name for a picture, so following it could check the same icon
        // twice.
        if (QFileInfo(name).isSymLink())
            continue;
        ++result.icons;
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray original = file.readAll();
        if (leftOut(original))
            continue;
        PlainIcon icon;
        icon.label = QFileInfo(name).fileName();
        icon.plain = plainPaints(original);
        // Numbered, because the same file name can occur in several subfolders.
        icon.svgFile = dir.filePath(QStringLiteral("plain%1.svg").arg(icons.size()));
        icon.pngFile = dir.filePath(QStringLiteral("plain%1.png").arg(icons.size()));
        QFile out(icon.svgFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(icon.plain) < 0)
            continue;
        icons.push_back(std::move(icon));
    }
    drawReferences(icons);

    for (const PlainIcon &icon : icons) {
        const QByteArray &plain = icon.plain;
        QImage reference(icon.pngFile);
        // Without a reference there is nothing to compare, so the icon does not count as checked.
        if (reference.isNull())
            continue;
        reference = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);

        SvgAdapter::Image image;
        QString reason;
        const bool read = SvgAdapter::parse(plain, image, &reason);
        QImage shapes = blank();
        QImage curves = blank();
        // When reading fails, both pictures stay blank and the icon is still compared: a reference
        // with ink then scores 0 and is listed with the reason.
        if (read && image.width > 0 && image.height > 0) {
            QPainter sp(&shapes);
            QPainter cp(&curves);
            for (QPainter *p : {&sp, &cp}) {
                p->setRenderHint(QPainter::Antialiasing);
                // Each axis has its own scale, as the reference is also drawn to a fixed width and
                // height: an image of 128 by 64 is scaled by 2 and 4.
                p->scale(Side / image.width, Side / image.height);
            }
            SvgImportData imported;
            parseSvgBytes(imported, plain);
            // Runs on over all shapes, since the import gives one flat list of curves. The loop
            // below must pass over the same paths as the import does, or every later shape would
            // get curves of another.
            int next = 0;
            for (const SvgAdapter::Shape &shape : image.shapes) {
                paintShape(sp, shape, painterPath(shape.paths, shape.fillRule));
                // The import's curves of this shape: one per path of two points or more, in
                // order.
                QVector<vxGraphics> made;
                for (const SvgAdapter::Path &path : shape.paths) {
                    if (path.points.size() >= 2 && next < imported.curves.size())
                        made.append(imported.curves.at(next++));
                }
                paintShape(cp, shape, curvesPath(made, shape.fillRule));
            }
        }
        ++result.checked;
        const double shapesIou = iou(reference, shapes);
        const double curvesIou = iou(reference, curves);
        const QString &label = icon.label;
        if (shapesIou < result.worst) {
            result.worst = shapesIou;
            result.worstName = label;
        }
        // The curves may trail the shapes by 0.005 at most: with shapes at 0.990, curves at 0.986
        // pass and at 0.984 fail.
        if (shapesIou < 0.98 || curvesIou < shapesIou - 0.005) {
            result.failures << QStringLiteral("%1 shapes %2 curves %3 %4")
                                   .arg(label)
                                   .arg(shapesIou, 0, 'f', 4)
                                   .arg(curvesIou, 0, 'f', 4)
                                   .arg(reason);
            shapes.save(testArtifactPath(QStringLiteral("svg-icons"), label + ".shapes.png"));
            reference.save(testArtifactPath(QStringLiteral("svg-icons"), label + ".rsvg.png"));
        }
    }
    return result;
}

// GTEST_SKIP returns from this function only, so a test should do nothing after calling it.
void checkThemeFolder(const QString &folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    if (!QFileInfo(folder).isDir())
        GTEST_SKIP() << folder.toStdString() << " is not installed";
    const ThemeResult result = checkTheme(folder);
    std::cout << folder.toStdString() << ": " << result.icons << " icons, " << result.checked
              << " checked, worst IoU " << result.worst << " (" << result.worstName.toStdString()
              << ")\n";
    // An empty list of failures proves nothing if hardly any icon was compared, so a minimum is
    // required too.
    EXPECT_GT(result.checked, 100);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
}

} // namespace

// Each theme has its own test, so a missing one skips only itself.
TEST(SvgIconTheme, TangoIconsMatchLibrsvg)
{
    checkThemeFolder(QStringLiteral("/usr/share/icons/Tango/scalable"));
}

TEST(SvgIconTheme, AdwaitaIconsMatchLibrsvg)
{
    checkThemeFolder(QStringLiteral("/usr/share/icons/Adwaita/scalable"));
}
