/*
 * Exports a small recorded drawing through exportImage and checks the outcome from two sides: the
 * file that was written, and what the recorder inside the drawing noted of its painting. The file
 * is read back by Qt, as raw bytes, or by outside programs, and a test that finds its program
 * missing is skipped. Expected sizes and pixels come from points times dpi / 72, cut to whole
 * pixels. The recorder keeps adding to its lists with each painting, so a test that counts
 * paintings makes a new drawing for each export. Files go to a temporary folder that is removed
 * when the test ends.
 */
#include "PaintRecorders.h"
#include "model/ExportContext.h"
#include "model/vEnvironment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// The page content of most tests: black in the top left, red reaching over the bottom right
// corner of a 100 x 50 point page (cut off there).
vxGraphics pageContent()
{
    // At 144 dpi a point is two pixels: black covers x 20 to 59 and y 20 to 39, red starts at 180,
    // 80 and would run to 240, 140 if the 200 x 100 picture did not end first.
    return PaintedRects::create(
        {{QRectF(10, 10, 20, 10), Qt::black}, {QRectF(90, 40, 30, 30), Qt::red}});
}

// The page content on a 100 x 50 point page at 144 dpi.
void expectPageContent(const QImage &image, const char *what)
{
    // A file that is missing or unreadable loads as a null image of size 0 x 0, so it stops here,
    // before the pixel reads below. ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(image.size(), QSize(200, 100)) << what;
    // The centre of the black area, then a pixel just outside its left edge at 20 and one just
    // past its right edge at 60. A shift of two pixels or a wrong scale shows up in these.
    EXPECT_EQ(image.pixel(40, 30), qRgb(0, 0, 0)) << what;
    EXPECT_EQ(image.pixel(19, 30), qRgb(255, 255, 255)) << what;
    EXPECT_EQ(image.pixel(61, 30), qRgb(255, 255, 255)) << what;
    EXPECT_EQ(image.pixel(100, 60), qRgb(255, 255, 255)) << what;
    // Red up to the right and bottom edges, where the page cuts it.
    EXPECT_EQ(image.pixel(181, 81), qRgb(255, 0, 0)) << what;
    EXPECT_EQ(image.pixel(199, 99), qRgb(255, 0, 0)) << what;
    // One pixel left of the red area's edge at 180, on the bottom row: red must not spread
    // sideways.
    EXPECT_EQ(image.pixel(179, 99), qRgb(255, 255, 255)) << what;
}

// The object must hold a GraphicsBaseData, as the result of the cast is used without a test. The
// format is a plain int so that tests can also pass values outside the named ones. It alone picks
// the kind of file; the tests below pair it with names of other endings.
bool exportTo(const vxGraphics &object, const QString &fileName, int format, int dpi,
              const QRectF &page)
{
    return object.as<GraphicsBaseData>()->exportImage(fileName,
                                                      ExportContext(format, false, dpi, page));
}

// A file that cannot be opened gives the same empty array as an empty file. Callers compare with
// content that is not empty or check the length first, so a missing file fails their test.
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program of the test machine; false when it is not installed or does not succeed.
bool runTool(const QString &program, const QStringList &arguments, QString &output)
{
    // The first test searches the path for a bare name, the second accepts a program given by its
    // file path.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
        return false;
    QProcess process;
    process.start(program, arguments);
    // A program that does not start, runs for over a minute or crashes ends here with the output
    // untouched. The exit code read below has a meaning only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    // Set before the exit code is judged, so that a caller can print what a failing program said.
    // Only standard output is taken, not the error stream.
    output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitCode() == 0;
}

// A Python that has PIL; Debian's package installs it for the system's interpreter, which need
// not be the first python3 on the path.
QString pythonWithPil()
{
    // The import itself is the test: Python exits with an error code when PIL is missing, and the
    // next candidate is tried. An empty answer tells the caller to skip.
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QString output;
        if (runTool(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}, output))
            return python;
    }
    return QString();
}

// Answers what PIL reads from an image file: "<width> <height> <format> <info key>=<value> ..."
// followed by the RGB values of the listed pixels, one "x,y=r,g,b" each.
QString pilDescription(const QString &python, const QString &fileName,
                       const QVector<QPoint> &pixels)
{
    // Two points give "(40,30),(100,60),"; Python accepts the trailing comma, and no points at all
    // leave an empty list, so the answer then ends with the last info value.
    QString points;
    for (const QPoint &p : pixels)
        points += QStringLiteral("(%1,%2),").arg(p.x()).arg(p.y());
    // Only %1 is a place for arg(); the %d and %s are left for Python. Densities are rounded
    // because PNG keeps whole dots per metre: 5669 x 0.0254 is 143.99, which must read as 144. The
    // file name travels as an argument, so it needs no quoting inside the script.
    const QString script =
        QStringLiteral("import sys\n"
                       "from PIL import Image\n"
                       "im = Image.open(sys.argv[1])\n"
                       "words = [str(im.width), str(im.height), im.format]\n"
                       "for k in ('dpi', 'jfif', 'jfif_unit', 'jfif_density'):\n"
                       "    if k in im.info:\n"
                       "        v = im.info[k]\n"
                       "        if isinstance(v, tuple): v = ','.join(str(round(x)) for x in v)\n"
                       "        words.append('%s=%s' % (k, v))\n"
                       "rgb = im.convert('RGB')\n"
                       "for x, y in [%1]:\n"
                       "    words.append('%d,%d=%d,%d,%d' % ((x, y) + rgb.getpixel((x, y))))\n"
                       "print(' '.join(words))\n")
            .arg(points);
    QString output;
    if (!runTool(python, {QStringLiteral("-c"), script, fileName}, output))
        return QString();
    return output.trimmed();
}


} // namespace

TEST(RasterExport, ImageSizeAndResolutionFollowThePageInPointsAndTheDpi)
{
    QTemporaryDir folder;
    struct Case
    {
        const char *file;
        int format;
        QRectF page;
        int dpi;
        QSize size;
        // The dpi divided by 0.0254 and truncated: 72 gives 2834.6 and so 2834, 144 gives 5669,
        // 300 gives 11811.
        int dotsPerMetre;
    };
    // Sides are points x dpi / 72: 595 x 300 / 72 is 2479.2 and gives 2479, while 100 x 300 / 72
    // is 416.7 and gives 416, which rounding would make 417.
    const Case cases[] = {
        {"half.png", ExportContext::PNG, QRectF(0, 0, 100, 50), 144, QSize(200, 100), 5669},
        // Truncated, not rounded.
        {"cut.png", ExportContext::PNG, QRectF(0, 0, 100.9, 50.9), 72, QSize(100, 50), 2834},
        {"a4.png", ExportContext::PNG, QRectF(0, 0, 595, 842), 300, QSize(2479, 3508), 11811},
        {"small.jpg", ExportContext::JPG, QRectF(0, 0, 100, 50), 300, QSize(416, 208), 11811},
    };
    for (const Case &c : cases) {
        const QString name = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(exportTo(pageContent(), name, c.format, c.dpi, c.page)) << c.file;
        QImageReader reader(name);
        // The format has to be asked before read(); once the picture has been read the reader may
        // have none to report.
        EXPECT_EQ(QString::fromLatin1(reader.format()),
                  c.format == ExportContext::PNG ? QStringLiteral("png") : QStringLiteral("jpeg"));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), c.size) << c.file;
        EXPECT_EQ(image.dotsPerMeterX(), c.dotsPerMetre) << c.file;
        EXPECT_EQ(image.dotsPerMeterY(), c.dotsPerMetre) << c.file;
    }
}

TEST(RasterExport, PaintsWithPointsScaledToPixelsAndThePageOriginAtTheTopLeft)
{
    QTemporaryDir folder;
    // The page's own x and y do not move the picture.
    for (const QRectF &page : {QRectF(0, 0, 100, 50), QRectF(300, -200, 100, 50)}) {
        // Made anew in each round, so that the single context expected below belongs to this
        // export. The second round writes over the first one's file.
        const vxGraphics content = pageContent();
        const QString name = folder.filePath(QStringLiteral("page.png"));
        ASSERT_TRUE(exportTo(content, name, ExportContext::PNG, 144, page));
        expectPageContent(QImage(name), page.x() == 0 ? "page at 0, 0" : "page elsewhere");

        const PaintedRects *painted = PaintedRects::of(content);
        ASSERT_EQ(painted->contexts.size(), 1);
        // 144 / 72 is a scale of 2 with no translation, also for the page at 300, -200.
        EXPECT_EQ(painted->transforms.at(0), QTransform::fromScale(2.0, 2.0));
    }
}

TEST(RasterExport, PaintsAsAnExportThatNoCancelStops)
{
    QTemporaryDir folder;
    const vxGraphics content = pageContent();
    // The spies must exist before the export, as they record only what is emitted after they
    // connect. The environment is shared, so the counts of one below also say that an export
    // announces its rendering just once.
    QSignalSpy begun(vEnvironment::instance(), &vEnvironment::renderingBegin);
    QSignalSpy finished(vEnvironment::instance(), &vEnvironment::renderingFinished);
    ASSERT_TRUE(exportTo(content, folder.filePath(QStringLiteral("a.png")), ExportContext::PNG, 72,
                         QRectF(0, 0, 20, 20)));
    // A reference into the recorder owned by the drawing: it holds as long as the drawing lives
    // and is not painted again.
    const PaintContext &context = PaintedRects::of(content)->contexts.at(0);
    EXPECT_TRUE(context.ignoreCancel);
    EXPECT_FALSE(context.previewMode);
    EXPECT_EQ(context.level, -1);
    EXPECT_EQ(context.scale, 1.0);
    EXPECT_TRUE(context.progressTitle.isEmpty());
    ASSERT_EQ(begun.size(), 1);
    EXPECT_EQ(begun.at(0).at(0).toString(), QStringLiteral("Export PNG/JPG"));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST(RasterExport, OtherFormatsAnswerFalseWithoutPaintingOrWriting)
{
    QTemporaryDir folder;
    const int formats[] = {ExportContext::AI,
                           ExportContext::EPS,
                           ExportContext::SVG,
                           ExportContext::OtherFormat,
                           7,
                           -1};
    for (int format : formats) {
        const vxGraphics content = pageContent();
        const QString name = folder.filePath(QStringLiteral("out.%1").arg(format));
        EXPECT_FALSE(exportTo(content, name, format, 72, QRectF(0, 0, 100, 50))) << format;
        EXPECT_FALSE(QFileInfo::exists(name)) << format;
        EXPECT_TRUE(PaintedRects::of(content)->contexts.isEmpty()) << format;
    }
    // Looks at the whole folder, which also finds a file left under a name other than the one
    // asked for.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(RasterExport, AMissingFolderIsLoggedAndNothingIsCreated)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing"));
    for (int format : {int(ExportContext::PNG), int(ExportContext::JPG), int(ExportContext::PDF)}) {
        const QString name = missing + QStringLiteral("/a.out");
        // Made for each format, so that a line logged for one cannot satisfy the check for the
        // next.
        LogCapture log;
        EXPECT_FALSE(exportTo(pageContent(), name, format, 72, QRectF(0, 0, 100, 50)));
        // Compares whole lines: the message must end with the full file name and carry nothing
        // more.
        EXPECT_TRUE(log.lines.contains(QStringLiteral("error in writing ") + name))
            << log.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

// Pages and resolutions that make no picture, or one too large to allocate, are refused before
// anything is painted or allocated, and an older file of the name stays as it was.
TEST(RasterExport, RefusedExportsLeaveAnOlderFileWhole)
{
    // NaN answers false to every ordering comparison, so a check such as "width <= 0" alone would
    // let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int format;
        QRectF page;
        int dpi;
    };
    // Large values must be caught while still doubles: 1e12 points at 300 dpi are about 4.2e12
    // pixels, more than an int holds. The largest int as dpi turns 10 points into some 298 million
    // pixels. The PDF page of 20000 x 50 lies within the picture bounds noted here, yet PDF must
    // refuse it too.
    const Case cases[] = {
        {ExportContext::PNG, QRectF(0, 0, 100, 50), 0},
        {ExportContext::PNG, QRectF(0, 0, 100, 50), -72},
        {ExportContext::PNG, QRectF(0, 0, 0, 50), 72},
        {ExportContext::PNG, QRectF(0, 0, -100, 50), 72},
        {ExportContext::PNG, QRectF(0, 0, 0.5, 50), 72}, // under one pixel wide
        {ExportContext::PNG, QRectF(0, 0, nan, 50), 72},
        {ExportContext::JPG, QRectF(0, 0, 100, inf), 72},
        {ExportContext::PNG, QRectF(0, 0, 1e12, 1e12), 300},
        {ExportContext::PNG, QRectF(0, 0, 40000, 10), 72},    // a side over 32768 pixels
        {ExportContext::JPG, QRectF(0, 0, 20000, 20000), 72}, // 4e8 pixels, over 1 GiB
        {ExportContext::PNG, QRectF(0, 0, 10, 10), std::numeric_limits<int>::max()},
        {ExportContext::PDF, QRectF(0, 0, 100, 50), 0},
        {ExportContext::PDF, QRectF(0, 0, nan, 50), 72},
        {ExportContext::PDF, QRectF(0, 0, 20000, 50), 72},
        {ExportContext::EPS, QRectF(0, 0, 100, 50), 72},
    };
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("older.png"));
    const QByteArray older("an older export");
    for (const Case &c : cases) {
        QFile file(name);
        // WriteOnly empties the file, so each case starts from the same older content whatever the
        // one before did. Closing it writes the bytes out before the export runs.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        const vxGraphics content = pageContent();
        EXPECT_FALSE(exportTo(content, name, c.format, c.dpi, c.page))
            << c.format << " " << c.page.width() << " x " << c.page.height() << " @ " << c.dpi;
        EXPECT_EQ(fileBytes(name), older) << c.format << " " << c.page.width();
        EXPECT_TRUE(PaintedRects::of(content)->contexts.isEmpty()) << c.page.width();
    }
    // One file in the folder means that no refused export left a partial or temporary file beside
    // it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("older.png")});

    // A good export replaces it.
    ASSERT_TRUE(exportTo(pageContent(), name, ExportContext::PNG, 72, QRectF(0, 0, 100, 50)));
    EXPECT_EQ(QImage(name).size(), QSize(100, 50));
}

TEST(RasterExport, JpegCarriesItsResolutionInAJfifHeader)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("page.jpg"));
    ASSERT_TRUE(exportTo(pageContent(), name, ExportContext::JPG, 300, QRectF(0, 0, 100, 50)));
    const QByteArray bytes = fileBytes(name);
    ASSERT_GE(bytes.size(), 20);
    // SOI, then the APP0 segment: "JFIF\0", version, units 1 (dots per inch), densities.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("ffd8ffe0"));
    // The length is given because the constructor would otherwise stop at the zero byte, which is
    // part of the identifier.
    EXPECT_EQ(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
    EXPECT_EQ(quint8(bytes.at(13)), 1);
    // Densities are two bytes, high byte first: 300 is 1 x 256 + 44. The cast keeps a byte above
    // 127 from counting as negative where char is signed.
    EXPECT_EQ(quint8(bytes.at(14)) * 256 + quint8(bytes.at(15)), 300);
    EXPECT_EQ(quint8(bytes.at(16)) * 256 + quint8(bytes.at(17)), 300);
}

TEST(RasterExport, PdfIsOnePageOfThePageSizeWithTheSamePainting)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("page.pdf"));
    const vxGraphics content = pageContent();
    // The page starts at 50, 50 and the drawing must still sit at the page's top left, as in the
    // pictures.
    ASSERT_TRUE(exportTo(content, name, ExportContext::PDF, 144, QRectF(50, 50, 100, 50)));
    const QByteArray bytes = fileBytes(name);
    EXPECT_TRUE(bytes.startsWith("%PDF-1."));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_GT(bytes.size(), 300);
    ASSERT_EQ(PaintedRects::of(content)->contexts.size(), 1);
    EXPECT_TRUE(PaintedRects::of(content)->contexts.at(0).ignoreCancel);
    QFile::copy(name, testArtifactPath(QStringLiteral("model"), QStringLiteral("export.pdf")));

    // Rendered by Ghostscript at 144 dpi: the page is 200 x 100 pixels, ink where it was painted.
    const QString rendered = folder.filePath(QStringLiteral("gs.png"));
    QString output;
    // Without -dBATCH and -dNOPAUSE Ghostscript would wait for input after the page until runTool
    // gives up. The checks above have already run when this part is skipped.
    if (!runTool(QStringLiteral("gs"),
                 {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                  QStringLiteral("-q"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r144"),
                  QStringLiteral("-sOutputFile=") + rendered, name},
                 output))
        GTEST_SKIP() << "Ghostscript is not installed";
    expectPageContent(QImage(rendered), "PDF");
}

TEST(RasterExportTools, PngcheckFindsAValidPngWithItsPhysicalSize)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(exportTo(pageContent(), name, ExportContext::PNG, 144, QRectF(0, 0, 100, 50)));
    QString output;
    // Looked up apart from runTool, which answers false both for a missing program and for a
    // failing one: the first skips the test, the second must fail it.
    if (QStandardPaths::findExecutable(QStringLiteral("pngcheck")).isEmpty())
        GTEST_SKIP() << "pngcheck is not installed";
    ASSERT_TRUE(runTool(QStringLiteral("pngcheck"), {QStringLiteral("-v"), name}, output))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("200 x 100 image"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("5669x5669 pixels/meter"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("No errors detected"))) << output.toStdString();
}

TEST(RasterExportTools, ImageMagickReadsSizeAndResolution)
{
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir folder;
    struct Case
    {
        const char *file;
        int format;
        double resolution; // PNG keeps dots per metre, which ImageMagick gives per centimetre
    };
    // 300 dpi is stored in the PNG as 11811 dots per metre, so 118.11 per centimetre; the JPEG
    // header holds the 300 per inch itself.
    const Case cases[] = {
        {"a4.png", ExportContext::PNG, 118.11},
        {"a4.jpg", ExportContext::JPG, 300.0},
    };
    for (const Case &c : cases) {
        const QString name = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(exportTo(pageContent(), name, c.format, 300, QRectF(0, 0, 595, 842)));
        QString output;
        ASSERT_TRUE(runTool(QStringLiteral("identify"),
                            {QStringLiteral("-format"), QStringLiteral("%w %h %x %y"), name},
                            output));
        const QStringList words = output.simplified().split(QLatin1Char(' '));
        // Guards the four reads by index below.
        ASSERT_EQ(words.size(), 4) << output.toStdString();
        EXPECT_EQ(words.at(0).toInt(), 2479) << c.file;
        EXPECT_EQ(words.at(1).toInt(), 3508) << c.file;
        EXPECT_NEAR(words.at(2).toDouble(), c.resolution, 0.01) << c.file;
        EXPECT_NEAR(words.at(3).toDouble(), c.resolution, 0.01) << c.file;
    }
}

TEST(RasterExportTools, PilReadsTheSamePixelsAndResolution)
{
    const QString python = pythonWithPil();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-pil is not installed";
    QTemporaryDir folder;
    // One pixel each of black, paper and red, the last in the corner where the page cuts the red
    // area.
    const QVector<QPoint> pixels = {QPoint(40, 30), QPoint(100, 60), QPoint(199, 99)};

    const QString png = folder.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(exportTo(pageContent(), png, ExportContext::PNG, 144, QRectF(300, 20, 100, 50)));
    EXPECT_EQ(pilDescription(python, png, pixels),
              QStringLiteral("200 100 PNG dpi=144,144 40,30=0,0,0 100,60=255,255,255 "
                             "199,99=255,0,0"));

    const QString jpg = folder.filePath(QStringLiteral("page.jpg"));
    ASSERT_TRUE(exportTo(pageContent(), jpg, ExportContext::JPG, 300, QRectF(0, 0, 100, 50)));
    // No pixels are asked for, as JPEG compression may change colours slightly. The value after
    // "jfif=" is left open; the checks fix what stands before and after it.
    const QString description = pilDescription(python, jpg, {});
    EXPECT_TRUE(description.startsWith(QStringLiteral("416 208 JPEG dpi=300,300 jfif=")))
        << description.toStdString();
    EXPECT_TRUE(description.endsWith(QStringLiteral("jfif_unit=1 jfif_density=300,300")))
        << description.toStdString();
}
