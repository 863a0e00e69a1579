/*
 * Drives a FormCreatorHandler through the signals of the rosette plug-in and checks what reaches
 * the document, the undo stack and the plug-in itself. Control runs both ways: a selection change
 * makes the handler tell the plug-in which parameters are selected, and a signal from the
 * plug-in's notifier makes the handler add a mesh, reshape it or record an edit. The plug-in
 * object is shared by the tests, so the fixture sets its size before it makes a handler. Selection
 * comes first in the tests with a canvas, because it decides which mesh a later signal works on.
 */
#include "PluginTestFolder.h"

#include "../project/ProjectFixture.h"

#include "model/ClassIds.h"
#include "project/FormCreatorHandler.h"
#include "strokes/StrokesGroupData.h"

#include <QUndoStack>

#include <cmath>
#include <limits>

using namespace PluginTestFolder;

namespace {

// The class id that tells a free mesh from other objects of the model, such as a layer.
constexpr quint32 FreeMeshCode = 0x01004101u;

QObject *rosetteRoot()
{
    return root(QStringLiteral("librosette_generator_plugin.so"));
}

// The notifier is looked up by type among the children of the plug-in's root object, so signals
// emitted here arrive as if the plug-in had sent them.
PluginNotifier *rosetteNotifier()
{
    return rosetteRoot()->findChild<PluginNotifier *>();
}

struct FormCreatorFixture : HandlerFixture
{
    FormCreatorFixture()
    {
        // Other tests leave 60 or NaN in this property of the shared plug-in object. Without the
        // reset, the widths and the "size=40" strings expected below would depend on test order.
        rosetteRoot()->setProperty("size", 40.0);
        install(fixtureDocument());
        // Made after install(), so that the handler starts with a canvas that already holds the
        // document.
        creator = std::make_unique<FormCreatorHandler>(rosette(), rosetteNotifier(), canvas.get());
    }
    // The handler was given a bare pointer to the canvas, so it goes here, while the base fixture
    // still owns that canvas.
    ~FormCreatorFixture() { creator.reset(); }

    QString lastParameters() const { return rosetteRoot()->property("lastParameters").toString(); }
    void select(const vxGraphics &object) { canvas->selectObjects({object}, true); }
    // The signal is emitted by hand after the canvas is cleared, so the handler reads the empty
    // selection before a test goes on.
    void selectNothing()
    {
        canvas->unselectAll(false);
        emit vEnvironment::instance()->selectionChanged();
    }
    vxGraphics model() const { return canvas->model(); }
    QPointF pageCentre() const
    {
        return canvas->document().as<GraphicsBaseData>()->boundingRect().center();
    }

    std::unique_ptr<FormCreatorHandler> creator;
};

GraphicsBaseData *baseOf(const vxGraphics &object)
{
    return object.as<GraphicsBaseData>();
}

} // namespace

// The folder holds three plug-ins but one generator, so exactly one handler is expected. It is a
// child of owner, which is declared after the fixture and therefore destroyed first, taking the
// handler with it while the canvas still exists.
TEST(FormCreatorHandler, OneHandlerPerGeneratorWithANotifier)
{
    path();
    HandlerFixture f;
    QObject owner;
    const QList<FormCreatorHandler *> made =
        FormCreatorHandler::createForRegisteredGenerators(f.canvas.get(), &owner);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->parent(), &owner);
}

TEST(FormCreatorHandler, AParameterChangeWithNothingSelectedAddsACentredRosette)
{
    FormCreatorFixture f;
    f.selectNothing();
    EXPECT_EQ(f.lastParameters(), QStringLiteral("unselected"));
    EXPECT_EQ(f.creator->centre(), f.pageCentre());
    // The old child count is also the index at which an appended mesh must be found.
    const int children = baseOf(f.model())->childCount();

    emit rosetteNotifier()->parameterChanged();

    ASSERT_EQ(baseOf(f.model())->childCount(), children + 1);
    const vxGraphics mesh = baseOf(f.model())->childAt(children);
    ASSERT_EQ(mesh->classId(), FreeMeshCode);
    EXPECT_EQ(f.creator->mesh(), mesh);
    ASSERT_EQ(baseOf(mesh)->childCount(), 1);
    EXPECT_EQ(baseOf(mesh)->childAt(0)->classId(), LinearStrokesTemplateData::Code);
    const QRectF form = FreeMeshData::fromHandle(mesh)->formRect();
    EXPECT_NEAR(form.center().x(), f.pageCentre().x(), 1e-6);
    EXPECT_NEAR(form.center().y(), f.pageCentre().y(), 1e-6);
    // The form is twice as wide as the size property: 40 gives 80 here, and 60 gives 120 in the
    // next test.
    EXPECT_NEAR(form.width(), 80.0, 1e-6);
    EXPECT_EQ(FreeMeshData::center(mesh), f.pageCentre());
    // The parameters are stored on the mesh under the generator's type id, which is how a later
    // selection can hand them back to the plug-in.
    EXPECT_EQ(mesh->property(RosetteId, QVariant()).toString(), QStringLiteral("size=40"));
    EXPECT_FALSE(StrokesGroupData::fromHandle(mesh)->mask_enabled);
    EXPECT_EQ(f.canvas->firstSelected(), mesh);

    QUndoStack *stack = f.canvas->undoStack();
    // Adding the mesh, its strokes template and its parameters must be a single step, so that one
    // undo removes the whole rosette.
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("create rosette"));
    stack->undo();
    EXPECT_EQ(baseOf(f.model())->childCount(), children);
    stack->redo();
    // Redo has to bring back the same mesh, not an equal one, or handles kept elsewhere would
    // point to an object outside the document.
    EXPECT_EQ(baseOf(f.model())->childAt(children), mesh);
}

TEST(FormCreatorHandler, AParameterChangeWithAMeshSelectedChangesItsFormInOneStep)
{
    FormCreatorFixture f;
    f.selectNothing();
    // The first change creates the mesh and leaves it selected, so the second change below finds a
    // mesh to reshape instead of adding another.
    emit rosetteNotifier()->parameterChanged();
    const vxGraphics mesh = f.creator->mesh();
    ASSERT_TRUE(mesh);
    // Kept to show that the new form leaves the strokes template in place and does not replace it
    // with a fresh one.
    const vxGraphics templ = baseOf(mesh)->childAt(0);

    rosetteRoot()->setProperty("size", 60.0);
    emit rosetteNotifier()->parameterChanged();
    QUndoStack *stack = f.canvas->undoStack();
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->text(1), QStringLiteral("change form"));
    EXPECT_NEAR(FreeMeshData::fromHandle(mesh)->formRect().width(), 120.0, 1e-6);
    ASSERT_EQ(baseOf(mesh)->childCount(), 1);
    EXPECT_EQ(baseOf(mesh)->childAt(0), templ);
    EXPECT_EQ(mesh->property(RosetteId, QVariant()).toString(), QStringLiteral("size=60"));

    // One undo takes back the form and the stored parameters together: width 120 returns to 80 and
    // "size=60" to "size=40". If only one of them went back, the plug-in would be told a size that
    // does not match the outline.
    stack->undo();
    EXPECT_NEAR(FreeMeshData::fromHandle(mesh)->formRect().width(), 80.0, 1e-6);
    EXPECT_EQ(mesh->property(RosetteId, QVariant()).toString(), QStringLiteral("size=40"));
}

TEST(FormCreatorHandler, TheSelectionDecidesWhatTheGeneratorIsTold)
{
    FormCreatorFixture f;
    // The fixture's first mesh has no parameters of this generator.
    const vxGraphics plain = baseOf(f.model())->childAt(0);
    ASSERT_EQ(plain->classId(), FreeMeshCode);
    // A centre far off the mesh makes the next check meaningful: selecting a mesh without
    // parameters of this generator must move the centre to the middle of its bounding rectangle.
    FreeMeshData::setCenter(plain, QPointF(-1000, -1000));
    f.select(plain);
    EXPECT_EQ(f.lastParameters(), QStringLiteral("unselected"));
    EXPECT_EQ(FreeMeshData::center(plain), baseOf(plain)->boundingRect().center());
    EXPECT_EQ(f.creator->centre(), FreeMeshData::center(plain));
    EXPECT_EQ(f.creator->mesh(), plain);

    // The same mesh is selected again, now with parameters under the generator's id, and the
    // stored string reaches the plug-in in place of "unselected".
    plain->setProperty(RosetteId, QVariant(QStringLiteral("size=25")));
    f.select(plain);
    EXPECT_EQ(f.lastParameters(), QStringLiteral("size=25"));

    // A layer is not a free mesh.
    f.select(baseOf(f.model())->childAt(1));
    EXPECT_EQ(f.lastParameters(), QStringLiteral("unselected"));
    // The mesh was current a moment ago, so this also shows that the handler drops it when
    // something else is selected.
    EXPECT_FALSE(f.creator->mesh());
}

TEST(FormCreatorHandler, ARefusedFormChangesNothing)
{
    FormCreatorFixture f;
    f.selectNothing();
    const int children = baseOf(f.model())->childCount();
    // NaN is a size no outline can be built from. The refusal must come before the document is
    // touched, so neither a mesh nor an empty undo step may remain.
    rosetteRoot()->setProperty("size", std::numeric_limits<double>::quiet_NaN());
    emit rosetteNotifier()->parameterChanged();
    EXPECT_EQ(baseOf(f.model())->childCount(), children);
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
    EXPECT_FALSE(f.creator->mesh());
}

TEST(FormCreatorHandler, WithoutACanvasNothingHappens)
{
    // The plug-ins have to be loaded before rosette() and its notifier are asked for; there is no
    // fixture here to do it.
    path();
    FormCreatorHandler creator(rosette(), rosetteNotifier(), nullptr);
    emit vEnvironment::instance()->selectionChanged();
    emit rosetteNotifier()->parameterChanged();
    emit rosetteNotifier()->transactionBegin(rosetteNotifier()->property("meshHandle").value<void *>(),
                                             QStringLiteral("Edit"));
    emit rosetteNotifier()->editingFinisfed();
    EXPECT_FALSE(creator.mesh());
    EXPECT_FALSE(creator.transactionOpen());
}

TEST(FormCreatorHandler, TransactionsWrapThePluginsEditsInSteps)
{
    FormCreatorFixture f;
    const vxGraphics mesh = baseOf(f.model())->childAt(0);
    f.select(mesh);
    QUndoStack *stack = f.canvas->undoStack();
    PluginNotifier *notifier = rosetteNotifier();
    // The pointer published on the notifier is the token the plug-in must pass back to open a
    // transaction on the selected mesh.
    void *handle = notifier->property("meshHandle").value<void *>();
    ASSERT_TRUE(handle);

    // Null, or any pointer the handler did not give out, opens nothing.
    vxGraphics stray = mesh;
    emit notifier->transactionBegin(nullptr, QStringLiteral("Null"));
    // The stray handle refers to the selected mesh but lives at another address, so the handler
    // has to compare the pointer itself and not what it points to.
    emit notifier->transactionBegin(&stray, QStringLiteral("Stray"));
    EXPECT_FALSE(f.creator->transactionOpen());
    emit notifier->transactionEnd(); // no begin: nothing to push
    EXPECT_EQ(stack->count(), 0);

    const QString before = mesh->caption;
    emit notifier->transactionBegin(handle, QStringLiteral("Rename Rosette"));
    EXPECT_TRUE(f.creator->transactionOpen());
    mesh->caption = QStringLiteral("renamed");
    emit notifier->transactionEnd();
    ASSERT_EQ(stack->count(), 1);
    // The step's text is the plug-in's title in lower case: "Rename Rosette" becomes "rename
    // rosette".
    EXPECT_EQ(stack->text(0), QStringLiteral("rename rosette"));
    stack->undo();
    EXPECT_EQ(mesh->caption, before);
    stack->redo();
    EXPECT_EQ(mesh->caption, QStringLiteral("renamed"));

    // A second begin closes the open transaction as a step of its own.
    emit notifier->transactionBegin(handle, QStringLiteral("First"));
    mesh->caption = QStringLiteral("first");
    emit notifier->transactionBegin(handle, QStringLiteral("Second"));
    mesh->caption = QStringLiteral("second");
    emit notifier->transactionEnd();
    // Three steps in all: the rename, then "first", closed by the second begin, then "second".
    ASSERT_EQ(stack->count(), 3);
    EXPECT_EQ(stack->text(1), QStringLiteral("first"));
    EXPECT_EQ(stack->text(2), QStringLiteral("second"));
    stack->undo();
    // The second transaction must have taken its starting state after the first edit; otherwise
    // this undo would jump back to "renamed".
    EXPECT_EQ(mesh->caption, QStringLiteral("first"));
}
