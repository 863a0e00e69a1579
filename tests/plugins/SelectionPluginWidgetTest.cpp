// The template plug-in behind the selection: what the real window's canvas selects decides which
// plug-in the project handler remembers and which widget it asks that plug-in for.

#include "PluginTestFolder.h"
#include "SquaresTemplatePlugin.h"

#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "templates/CustomTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace PluginTestFolder;

namespace {

vxGraphics squaresTemplate(ICustomTemplatePlugin *plugin, int count)
{
    const vxGraphics t = CustomTemplateData::create(plugin);
    static_cast<SquaresObject *>(CustomTemplateData::templateObject(t))->setCountQuietly(count);
    return t;
}

vxGraphics formWith(const QList<vxGraphics> &children)
{
    const vxGraphics form = FreeMeshData::create(QRectF(10, 10, 40, 30));
    for (const vxGraphics &child : children)
        form.as<GraphicsBaseData>()->appendChild(child);
    return form;
}

// The square count an editor of the test plug-ins shows; -1 for any other widget.
int editorCount(QWidget *widget)
{
    const auto *spin = qobject_cast<QSpinBox *>(widget);
    return spin ? spin->value() : -1;
}

} // namespace

TEST(SelectionPluginWidget, ThePluginServingTheSelectionIsAskedForItsWidget)
{
    path(); // registered before the window is made, as the program does at start
    ICustomTemplatePlugin *spaced = vPluginsManager::instance()->pluginForType(SpacedId);
    ASSERT_TRUE(squares());
    ASSERT_TRUE(spaced);
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
    {
        MainWindow window;
        setNewProjectWizardMaker(nullptr);
        window.resize(1000, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        vProjectHandler *handler = vProjectHandler::instance();
        auto *canvas = window.findChild<vGLWidget *>();
        ASSERT_TRUE(canvas);

        const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
        const vxGraphics model = DocumentData::model(document);
        const vxGraphics lone = squaresTemplate(squares(), 4);
        const vxGraphics linear = LinearStrokesTemplateData::create();
        // Two plug-in templates in one form, a plain template in another.
        const vxGraphics twoPlugins =
            formWith({squaresTemplate(squares(), 3), squaresTemplate(spaced, 7)});
        const vxGraphics plain = formWith({linear});
        {
            DocumentGuard::Hold hold;
            for (const vxGraphics &form : {formWith({lone}), twoPlugins, plain})
                model.as<GraphicsBaseData>()->appendChild(form);
        }
        canvas->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
        // The editors the plug-ins made for the handler; the general widgets stay theirs.
        std::vector<std::unique_ptr<QWidget>> editors;

        // A plug-in template: the editor of that template, enabled.
        canvas->selectObjects({lone}, true);
        EXPECT_EQ(handler->selectionTemplatePlugin(), squares());
        ASSERT_EQ(editorCount(handler->selectionPluginWidget()), 4);
        EXPECT_TRUE(handler->selectionPluginWidget()->isEnabled());
        editors.emplace_back(handler->selectionPluginWidget());

        // Nothing selected: the remembered plug-in's general widget.
        canvas->unselectAll(true);
        EXPECT_EQ(handler->selectionTemplatePlugin(), squares());
        EXPECT_EQ(handler->selectionPluginWidget(), squares()->widget(nullptr));

        // A form with two plug-in templates: the later one's plug-in, for its object.
        canvas->selectObjects({twoPlugins}, true);
        EXPECT_EQ(handler->selectionTemplatePlugin(), spaced);
        ASSERT_EQ(editorCount(handler->selectionPluginWidget()), 7);
        editors.emplace_back(handler->selectionPluginWidget());

        // A form without one: the plug-in remembered from before, with no object.
        canvas->selectObjects({plain}, true);
        EXPECT_EQ(handler->selectionTemplatePlugin(), spaced);
        EXPECT_EQ(handler->selectionPluginWidget(), spaced->widget(nullptr));

        // A template no plug-in serves: none is remembered any more.
        canvas->selectObjects({linear}, true);
        EXPECT_EQ(handler->selectionTemplatePlugin(), nullptr);

        // A deleted editor leaves no dangling widget behind.
        canvas->selectObjects({lone}, true);
        editors.emplace_back(handler->selectionPluginWidget());
        editors.back().reset();
        EXPECT_EQ(handler->selectionPluginWidget(), nullptr);
        window.close();
    }
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config")).clear();
}
