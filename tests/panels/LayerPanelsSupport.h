#pragma once

// The real main window with a small document installed on its canvas, for the tests of the
// widget layer panels: their reorder and add requests go through the window's own slots onto the
// canvas's history.
//
// The model: the root section holds the free mesh "mesh" with four linear templates t0..t3 (t0
// at 45 degrees, the others at 15, 35 and 0), a plain strokes group "strokes" and the section
// "nested", which holds the free mesh "inner" (one template, at 45 degrees).

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/RealWindowFixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUndoStack>

struct LayerPanelWindow : RealWindowFixture
{
    void install() override
    {
        document = DocumentData::create(QSizeF(100, 80), 72);
        model = DocumentData::model(document);
        {
            DocumentGuard::Hold hold;
            mesh = FreeMeshData::create(QRectF(10, 5, 40, 30));
            mesh->caption = QStringLiteral("mesh");
            const double angles[] = {45, 15, 35, 0};
            for (int i = 0; i < 4; ++i) {
                const vxGraphics t = LinearStrokesTemplateData::create();
                t->caption = QStringLiteral("t%1").arg(i);
                t->setDoubleProperty(PropertyIds::Angle, angles[i]);
                baseOf(mesh)->appendChild(t);
                templates << t;
            }
            baseOf(model)->appendChild(mesh);
            strokes = StrokesGroupData::create();
            strokes->caption = QStringLiteral("strokes");
            baseOf(model)->appendChild(strokes);
            nested = LrSectionData::create(QStringLiteral("nested"));
            inner = FreeMeshData::create(QRectF(50, 40, 30, 20));
            inner->caption = QStringLiteral("inner");
            const vxGraphics only = LinearStrokesTemplateData::create();
            only->setDoubleProperty(PropertyIds::Angle, 45);
            baseOf(inner)->appendChild(only);
            baseOf(nested)->appendChild(inner);
            baseOf(model)->appendChild(nested);
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
    }

    // The handles go before the window: its history frees the trees it deleted only when
    // nothing else names them.
    void TearDown() override
    {
        templates.clear();
        document = model = mesh = strokes = nested = inner = vxGraphics();
        RealWindowFixture::TearDown();
    }

    static GraphicsBaseData *baseOf(const vxGraphics &o) { return o.as<GraphicsBaseData>(); }
    static int indexIn(const vxGraphics &parent, const vxGraphics &o)
    {
        return baseOf(parent)->indexOf(o);
    }
    void select(const QList<TGraphicsBase> &objects) { canvas()->selectObjects(objects, true); }
    // The history's position: an undone step that a new one replaces leaves the count alone.
    int steps() const { return canvas()->undoStack()->index(); }

    vxGraphics document, model, mesh, strokes, nested, inner;
    QVector<vxGraphics> templates;
};
