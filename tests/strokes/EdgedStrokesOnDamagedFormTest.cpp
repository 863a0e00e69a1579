// A document whose edged strokes would cross each other in more ways than memory holds: the
// edged-strokes pass is bounded by the page and by its budget, and says so in the log.
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "tests/support/LogCapture.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

qint64 peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

} // namespace

// Three linear templates with edged strokes on a free mesh whose spacing multiplier is 0, as the
// XML fuzz target renders it: each group on an A4 picture, the global edges added. Unbounded,
// the crossings search alone took over a gigabyte; the whole render stays far below that.
TEST(EdgedStrokes, AFormWithoutSpacingRendersWithinTheBudget)
{
    QFile file(QStringLiteral(TESSARIN_TEST_DATA_DIR
                              "/fuzz/xml/edged_strokes_on_a_form_without_spacing.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(file.readAll()));
    vxGraphics root;
    {
        XmlIoContext context;
        root = readGraphicsObject(document.documentElement(), &context);
    }
    ASSERT_TRUE(root);

    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    const vxGraphics picture = PictData::create(image, 64.0 / 595.0, 64.0 / 842.0);
    LogCapture log;
    StrokesRenderContext context;
    int groups = 0;
    QSet<GraphicsData *> seen;
    QVector<vxGraphics> open{root};
    while (!open.isEmpty()) {
        const vxGraphics next = open.takeLast();
        if (!next || seen.contains(next.as<GraphicsData>()))
            continue;
        seen.insert(next.as<GraphicsData>());
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(next)) {
            group->setSourcePicture(picture);
            group->render(context);
            group->addGlobalEdges(context);
            EXPECT_TRUE(group->renderComplete);
            ++groups;
        } else if (isGroupFamily(next)) {
            open += next.as<GraphicsGroupData>()->childList();
        }
    }
    EXPECT_EQ(groups, 2);
    // Its crossings are more than the budget: that template is left without its edged strokes.
    const QStringList leftOut = log.lines.filter(QStringLiteral("left out"));
    ASSERT_EQ(leftOut.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(leftOut.first().startsWith(QLatin1String("Edged strokes of \"Linear\"")));
    // The strokes themselves take about a gigabyte; unbounded, the search took as much again.
    // A sanitizer's shadow memory multiplies every figure, so the bound holds only without one.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(peakResidentMegabytes(), 1536);
#endif
    root->dispose();
}
