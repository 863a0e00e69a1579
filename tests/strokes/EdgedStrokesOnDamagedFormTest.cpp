// A document whose edged strokes would cross each other in more ways than memory holds: the
// edges lent and the edged-strokes pass are bounded by the page and by their budgets, and say so
// in the log.
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"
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

// Three linear templates with edged strokes on a free mesh whose spacing multiplier is 0, or not
// a number, which reads as 0, as the XML fuzz target renders it: each group on an A4 picture, the
// global edges added. Every spacing falls back to a tenth of a point, and the edge template alone
// would lend about two and a half million pieces; unbounded, the crossing search over them took
// over a gigabyte. The render's edges stay within their budget, so the edged template finds no
// crossings, and the whole render stays far below that.
TEST(EdgedStrokes, AFormWithoutSpacingRendersWithinTheBudget)
{
    for (const char *name : {"edged_strokes_on_a_form_without_spacing.xml",
                             "edged_strokes_on_a_form_whose_spacing_is_no_number.xml"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/xml/") + QLatin1String(name));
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
        int strokes = 0;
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
                // The edges its templates lent one another, which the render held together.
                qint64 lent = 0;
                for (const vxGraphics &child : group->childList()) {
                    if (const StrokesTemplateData *t = StrokesTemplateData::fromHandle(child)) {
                        lent += t->edgePieces.size();
                        strokes += t->childCount();
                    }
                }
                EXPECT_LE(lent, StrokesTemplateData::MaxEdgePieces);
                group->addGlobalEdges(context);
                EXPECT_LE(context.edges.size(), StrokesTemplateData::MaxEdgePieces);
                EXPECT_TRUE(group->renderComplete);
                ++groups;
            } else if (isGroupFamily(next)) {
                open += next.as<GraphicsGroupData>()->childList();
            }
        }
        EXPECT_EQ(groups, 2);
        // The strokes are made all the same: only the edges are left out.
        EXPECT_GT(strokes, 10000);
        const QStringList leftOut = log.lines.filter(QStringLiteral("left out"));
        ASSERT_EQ(leftOut.size(), 1) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(leftOut.first().startsWith(QLatin1String("Edges of \"Linear\"")))
            << leftOut.first().toStdString();
        // The strokes themselves take about half a gigabyte; unbounded, the edges took as much
        // again and the crossing search more. A sanitizer's shadow memory multiplies every
        // figure, so the bound holds only without one.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(peakResidentMegabytes(), 1024);
#endif
        root->dispose();
    }
}
