#pragma once

// A template on the render benchmark's A4 page exported as EPS and as PNG: the EPS inks under
// Ghostscript as our PNG export of the same page does. What the kinds' export tests share.

#include "tests/project/ProjectFixture.h"

#include "bench/RenderedA4Mesh.h"
#include "model/ExportContext.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/TestArtifacts.h"

#include <QSettings>

// Skips without Ghostscript; strokes are exported as strokes.
class A4EpsAgainstPng : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!ghostscriptInstalled())
            GTEST_SKIP() << "Ghostscript is not installed";
        QSettings("tessarin_config", "project_config").setValue("export_strokes_mode", 0);
    }

    // Renders the template on the page, exports both files under `name` in the templates'
    // artifacts and expects an ink IoU >= 0.98, recorded as the test's property "ink_iou".
    void expectEpsInksLikeThePng(const vxGraphics &templ, const QString &name)
    {
        const vxGraphics mesh = a4MeshWith({templ});
        renderA4Mesh(mesh);
        const auto *t =
            StrokesTemplateData::fromHandle(FreeMeshData::fromHandle(mesh)->childAt(0));
        ASSERT_GT(t->childCount(), 0);

        HandlerFixture f;
        const vxGraphics document = DocumentData::create(QSizeF(210, 297), 300);
        groupOf(DocumentData::model(document))->appendChild(mesh);
        f.install(document, Qt::white);
        const QString eps = testArtifactPath("templates", name + ".eps");
        const QString png = testArtifactPath("templates", name + ".png");
        ASSERT_TRUE(f.handler->exportProject(eps, ExportContext::EPS, -1));
        ASSERT_TRUE(f.handler->exportProject(png, ExportContext::PNG, 300));

        const QImage ours(png);
        ASSERT_FALSE(ours.isNull());
        GsRun run;
        const QImage theirs =
            renderEps(eps, testArtifactPath("templates", name + "-gs.png"), run);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        const double iou = inkIntersectionOverUnion(ours, theirs);
        RecordProperty("ink_iou", QString::number(iou, 'f', 4).toStdString());
        EXPECT_GE(iou, 0.98) << name.toStdString();
    }
};
