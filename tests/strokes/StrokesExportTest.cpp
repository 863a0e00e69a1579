#include "RampPage.h"

#include "model/ExportContext.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QOpenGLContext>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Share of ink (darkness) in each tenth of the image's width.
QVector<double> inkPerTenth(const QImage &image)
{
    QVector<double> ink(10, 0.0);
    QVector<qint64> count(10, 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int tenth = x * 10 / image.width();
            ink[tenth] += 255 - qGray(row[x]);
            ++count[tenth];
        }
    }
    for (int i = 0; i < 10; ++i)
        ink[i] /= 255.0 * count[i];
    return ink;
}

QString runTool(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

// The whole road of a picture export with no display and no GL: render, paint, encode.
TEST(StrokesExport, RampPageExportsAsPngAndJpegWithInkFollowingTheRamp)
{
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    RampPage page;
    auto *templ = StrokesTemplateData::fromHandle(page.group.as<GraphicsBaseData>()->childAt(0));
    ASSERT_GT(templ->childCount(), 500); // 842 pt at 0.5 mm

    const QString png = testArtifactPath(QStringLiteral("strokes"), QStringLiteral("ramp.png"));
    QFile::remove(png);
    const ExportContext pngContext(ExportContext::PNG, false, int(Dpi),
                                   QRectF(0, 0, PageWidth, PageHeight));
    ASSERT_TRUE(page.section.as<GraphicsBaseData>()->exportImage(png, pngContext));
    // No GL on this road: nothing made a context current.
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);

    QImageReader reader(png);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(2479, 3508));
    EXPECT_EQ(image.dotsPerMeterX(), 11811);
    EXPECT_EQ(image.dotsPerMeterY(), 11811);

    // Strokes are dark where the picture is dark: ink falls tenth by tenth from left to right.
    const QVector<double> ink = inkPerTenth(image);
    for (int i = 1; i < 10; ++i)
        EXPECT_LT(ink[i], ink[i - 1]) << "tenth " << i;
    EXPECT_GE(ink[0], 2.5 * ink[9]);
    EXPECT_GT(ink[9], 0.0); // the lightest tenth still has its base width

    const QString identify =
        runTool(QStringLiteral("identify"),
                {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                 QStringLiteral("-format"), QStringLiteral("%w %h %x %y"), png});
    if (!identify.isEmpty()) {
        EXPECT_EQ(identify.trimmed(), QStringLiteral("2479 3508 300 300")) << qPrintable(identify);
    }

    const QString jpg = testArtifactPath(QStringLiteral("strokes"), QStringLiteral("ramp.jpg"));
    QFile::remove(jpg);
    const ExportContext jpgContext(ExportContext::JPG, false, int(Dpi),
                                   QRectF(0, 0, PageWidth, PageHeight));
    ASSERT_TRUE(page.section.as<GraphicsBaseData>()->exportImage(jpg, jpgContext));
    QFile file(jpg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(18);
    ASSERT_EQ(head.size(), 18);
    // JFIF APP0 with dots per inch (unit 1) and 300 both ways.
    EXPECT_EQ(head.mid(6, 5), QByteArray("JFIF\0", 5));
    EXPECT_EQ(quint8(head[13]), 1);
    EXPECT_EQ((quint8(head[14]) << 8) | quint8(head[15]), 300);
    EXPECT_EQ((quint8(head[16]) << 8) | quint8(head[17]), 300);
    const QImage decoded(jpg);
    EXPECT_EQ(decoded.size(), QSize(2479, 3508));
}
