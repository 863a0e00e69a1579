#pragma once

// The real main window with a small document installed on its canvas, for the tests of the
// widget layer panels: their reorder and add requests go through the window's own slots onto the
// canvas's history.
//
// The model: the root section holds the free mesh "mesh" with four linear templates t0..t3 (t0
// at 45 degrees, the others at 15, 35 and 0), a plain strokes group "strokes" and the section
// "nested", which holds the free mesh "inner" (one template, at 45 degrees).

#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/vEnvironment.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <QUndoStack>

#include <memory>

struct LayerPanelWindow : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        clearStores();
        window = std::make_unique<MainWindow>();
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        askers.warn = [](const QString &) {};
        vProjectHandler::instance()->setAskers(askers);
        setNewProjectWizardMaker(nullptr);
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        install();
    }
    void TearDown() override
    {
        if (window && window->isVisible())
            window->close();
        window.reset();
        clearStores();
    }
    static void clearStores()
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    void install()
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

    static GraphicsBaseData *baseOf(const vxGraphics &o) { return o.as<GraphicsBaseData>(); }
    static int indexIn(const vxGraphics &parent, const vxGraphics &o)
    {
        return baseOf(parent)->indexOf(o);
    }
    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    void select(const QList<TGraphicsBase> &objects) { canvas()->selectObjects(objects, true); }
    QString topText() const
    {
        QUndoStack *stack = canvas()->undoStack();
        return stack->index() > 0 ? stack->text(stack->index() - 1) : QString();
    }
    // The history's position: an undone step that a new one replaces leaves the count alone.
    int steps() const { return canvas()->undoStack()->index(); }

    std::unique_ptr<MainWindow> window;
    vxGraphics document, model, mesh, strokes, nested, inner;
    QVector<vxGraphics> templates;
};
