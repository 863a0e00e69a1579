/*
 * Checks what the handler does when the hub asks for the new project wizard, with a scripted
 * wizard in place of the dialog. WizardFixture registers a maker; the handler calls it with the
 * kind of project, runs the wizard it gets and builds from the answers. ScriptedWizard takes those
 * answers from a WizardScript and notes there what the handler told it. The whole exchange happens
 * inside the emit, so a test fills in the script before it and reads script, document and undo
 * stack straight after.
 */
#include "ProjectFixture.h"

#include "canvas/SelectionToolData.h"
#include "project/NewProjectWizard.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// What the stand-in wizard answers, and what the handler asked of it.
struct WizardScript
{
    // Answers, to be set before the request is sent. Left alone they describe an accepted wizard
    // with a preset, no chosen picture and a page of 100 by 80 mm at 150 dpi.
    bool accept = true;
    bool imageChosen = false;
    bool withPreset = true;
    QSizeF size{100, 80};
    int dpi = 150;
    double intervalMul = 1.0;
    double thicknessMul = 1.0;
    // At rest this is 0 and not 1 like the other two, because it is an angle added to the
    // templates and not a factor.
    double rotationMul = 0.0;

    // From here on the wizard writes and the test reads. A list and not a flag, so that a second
    // wizard made for the same request would show up as well.
    QList<bool> madeAsNew;
    QString title;
    QSizeF paramsSize;
    int paramsDpi = 0;
    int ran = 0;
};

// The handler's view of a wizard, answering from the script. Its picture and templates are made
// as the real wizard makes them: a picture of the page, and new linear templates.
class ScriptedWizard : public vNewProjectWizard
{
public:
    // The script is held by reference because the handler owns the wizard and may destroy it
    // before the test looks at the notes. The multipliers are copied into the form here, so
    // changing them in the script later has no effect on this wizard.
    ScriptedWizard(WizardScript &script, bool newProject) : script(script), newProject(newProject)
    {
        script.madeAsNew << newProject;
        group = FreeMeshData::create();
        auto *strokes = StrokesGroupData::fromHandle(group);
        strokes->setIntervalMul(script.intervalMul);
        strokes->setThicknessMul(script.thicknessMul);
        strokes->setRotationMul(script.rotationMul);
    }
    // As the real wizard does: the form's edges hold it as their parent.
    ~ScriptedWizard() override { group->dispose(); }

    // The picture handed over is ignored; whether one counts as chosen is decided by imageChosen
    // in the script.
    void setImage(const QImage &) override {}
    void setProjectParams(const QSizeF &sizeMm, int dpi, bool) override
    {
        script.paramsSize = sizeMm;
        script.paramsDpi = dpi;
    }
    void setTitle(const QString &title) override { script.title = title; }
    bool run() override
    {
        ++script.ran;
        return script.accept;
    }
    bool isNewProject() const override { return newProject; }
    bool isImageChosen() const override { return script.imageChosen; }
    vxGraphics preset() const override { return script.withPreset ? group : vxGraphics(); }
    // New templates at each call, two of them, with thickness 0.5 and 1.0 and the same interval of
    // 4.0. They carry their plain values: the form's multipliers are not applied here, which
    // leaves that to the handler.
    QList<vxGraphics> presetTemplates() const override
    {
        QList<vxGraphics> templates;
        for (double thickness : {0.5, 1.0}) {
            vxGraphics linear = LinearStrokesTemplateData::create();
            linear->setDoubleProperty(PropertyIds::Thickness, thickness);
            linear->setDoubleProperty(PropertyIds::Interval, 4.0);
            templates << linear;
        }
        return templates;
    }
    QSizeF projectSize() override { return script.size; }
    int projectResolution() override { return script.dpi; }
    vxGraphics placedPicture() override
    {
        const vxGraphics picture = BigPictData::create(gradientImage(), 1.0, 1.0);
        return picture;
    }
    // Unlike preset(), this returns the form even when the script offers no preset.
    vxGraphics strokesGroup() const override { return group; }

private:
    WizardScript &script;
    bool newProject;
    vxGraphics group;
};

struct WizardFixture : HandlerFixture
{
    WizardFixture()
    {
        // The maker captures the fixture and reads the script when a request comes, so a test may
        // change the script after the fixture is built.
        setNewProjectWizardMaker([this](bool newProject) {
            return std::make_unique<ScriptedWizard>(script, newProject);
        });
    }
    // The registered maker outlives the fixture and points into it, so it has to be taken out
    // before the script goes away.
    ~WizardFixture() { setNewProjectWizardMaker({}); }

    WizardScript script;
};

// Turns the two counts into a readable list, with the shows first whatever order they were sent
// in. The result {"show", "hide"} therefore means one of each.
QStringList hubOverlayLog(QSignalSpy &shown, QSignalSpy &hidden)
{
    QStringList log;
    for (int i = 0; i < shown.count(); ++i)
        log << QStringLiteral("show");
    for (int i = 0; i < hidden.count(); ++i)
        log << QStringLiteral("hide");
    return log;
}

} // namespace

// Uses the plain HandlerFixture, which registers no maker. The request then has to end before the
// overlay is shown or the document replaced.
TEST(WizardRequest, WithoutARegisteredWizardNothingHappens)
{
    HandlerFixture f;
    const vxGraphics document = fixtureDocument();
    f.install(document);
    QSignalSpy shown(vEnvironment::instance(), &vEnvironment::showOvershadow);
    emit vEnvironment::instance()->actionWizardRequest(true);
    EXPECT_EQ(f.canvas->document(), document);
    EXPECT_TRUE(shown.isEmpty());
}

TEST(WizardRequest, NewProjectTakesThePageThePictureAndThePresetWithItsMultipliers)
{
    WizardFixture f;
    // The values set here differ from the script's defaults, so a document built from defaults,
    // such as 100 by 80 at 150 dpi, would not pass.
    f.script.size = QSizeF(120, 90);
    f.script.dpi = 200;
    f.script.imageChosen = true;
    f.script.intervalMul = 2.0;
    f.script.thicknessMul = 1.5;
    f.script.rotationMul = -30.0;
    QSignalSpy shown(vEnvironment::instance(), &vEnvironment::showOvershadow);
    QSignalSpy hidden(vEnvironment::instance(), &vEnvironment::hideOvershadow);
    QSignalSpy passes(f.handler.get(), SIGNAL(strokesProcessorStartRendering(bool)));
    emit vEnvironment::instance()->actionWizardRequest(true);

    EXPECT_EQ(f.script.madeAsNew, QList<bool>{true});
    EXPECT_EQ(f.script.title, QStringLiteral("New project"));
    EXPECT_EQ(hubOverlayLog(shown, hidden), (QStringList{"show", "hide"}));
    EXPECT_FALSE(shown.first().at(0).toBool());
    EXPECT_FALSE(passes.isEmpty());

    const vxGraphics document = f.canvas->document();
    ASSERT_TRUE(document);
    EXPECT_EQ(DocumentData::size(document), QSizeF(120, 90));
    EXPECT_EQ(DocumentData::dpi(document), 200);
    const vxGraphics model = DocumentData::model(document);
    EXPECT_TRUE(model->expanded);
    EXPECT_EQ(currentModel, model);
    ASSERT_EQ(groupOf(model)->childList().size(), 1);
    const vxGraphics form = groupOf(model)->childAt(0);
    StrokesGroupData *strokes = StrokesGroupData::fromHandle(form);
    ASSERT_TRUE(FreeMeshData::fromHandle(form));
    // The page size is given in millimetres and the tree is measured in points, hence the factor.
    // The form starts at the origin and covers the full page.
    EXPECT_EQ(form.as<GraphicsBaseData>()->boundingRect(),
              QRectF(0, 0, 120 * DocumentData::PointsPerMm, 90 * DocumentData::PointsPerMm));

    // The multipliers are baked into the templates, and the form's own are back at rest.
    ASSERT_EQ(strokes->childList().size(), 2);
    // Thickness 0.5 and 1.0 times 1.5 gives 0.75 and 1.5, interval 4.0 times 2.0 gives 8.0, and
    // the rotation of -30 lands in the angle of both templates.
    const QVector<double> thickness{0.75, 1.5};
    for (int i = 0; i < 2; ++i) {
        const vxGraphics templ = strokes->childAt(i);
        EXPECT_DOUBLE_EQ(templ->doubleProperty(PropertyIds::Thickness, 0), thickness[i]);
        EXPECT_DOUBLE_EQ(templ->doubleProperty(PropertyIds::Interval, 0), 8.0);
        EXPECT_DOUBLE_EQ(templ->doubleProperty(PropertyIds::Angle, 0), -30.0);
    }
    // If the form kept its 1.5, the factor would count twice: the first template would come out at
    // 0.75 * 1.5 = 1.125.
    EXPECT_EQ(strokes->thickness_mul, 1.0);
    EXPECT_EQ(strokes->rotation_mul, 0.0);

    // Masked to the page: one curve, drawn, with an opaque mask.
    EXPECT_TRUE(strokes->mask_enabled);
    EXPECT_FALSE(strokes->is_transparent);
    ASSERT_TRUE(groupOf(strokes->maskCurvesGroup));
    EXPECT_EQ(groupOf(strokes->maskCurvesGroup)->childList().size(), 1);

    const GraphicsGroupData *images = groupOf(DocumentData::images(document));
    ASSERT_EQ(images->childList().size(), 1);
    EXPECT_EQ(images->childAt(0)->caption, QStringLiteral("__is_empty"));
    EXPECT_FALSE(DocumentData::singleWorkspace(document));
    // However many objects the wizard brings, the stack gets a single entry.
    EXPECT_EQ(f.canvas->undoStack()->count(), 1);
    EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("created with wizard"));
    EXPECT_TRUE(f.handler->isWorkspaceShown());
}

// A refused wizard must still take the overlay away, or the window would stay covered. The
// document stays the same object, nothing lands on the undo stack, and the selection tool is
// active afterwards.
TEST(WizardRequest, CancellingANewProjectLeavesTheDocument)
{
    WizardFixture f;
    const vxGraphics document = fixtureDocument();
    f.install(document);
    f.script.accept = false;
    QSignalSpy shown(vEnvironment::instance(), &vEnvironment::showOvershadow);
    QSignalSpy hidden(vEnvironment::instance(), &vEnvironment::hideOvershadow);
    emit vEnvironment::instance()->actionWizardRequest(true);
    EXPECT_EQ(f.script.ran, 1);
    EXPECT_EQ(hubOverlayLog(shown, hidden), (QStringList{"show", "hide"}));
    EXPECT_EQ(f.canvas->document(), document);
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
    EXPECT_TRUE(SelectionToolData::of(f.canvas->activeTool()));
}

TEST(WizardRequest, AdditionWithoutADocumentOrItsPictureRunsAsANewProject)
{
    // In the second case the page is 9999 mm at 10000 dpi, which comes to 9999 / 25.4 * 10000, or
    // about 3.9 million pixels a side.
    struct Case
    {
        const char *name;
        vxGraphics document;
    };
    // Beyond the picture bounds a document has no page picture.
    for (const Case &c :
         {Case{"no document", vxGraphics()},
          Case{"no page picture", DocumentData::create(QSizeF(9999, 9999), 10000)}}) {
        // A new fixture for each case, so that madeAsNew and the canvas start empty.
        WizardFixture f;
        f.canvas->setDocument(c.document);
        QSignalSpy shown(vEnvironment::instance(), &vEnvironment::showOvershadow);
        emit vEnvironment::instance()->actionWizardRequest(false);
        EXPECT_EQ(f.script.madeAsNew, QList<bool>{true}) << c.name;
        // The request asked for an addition, but the overlay belongs to a new project; its showing
        // confirms the switch along with the flag given to the maker.
        EXPECT_EQ(shown.count(), 1) << c.name;
        ASSERT_TRUE(f.canvas->document()) << c.name;
        EXPECT_NE(f.canvas->document(), c.document) << c.name;
        EXPECT_EQ(DocumentData::size(f.canvas->document()), QSizeF(100, 80)) << c.name;
    }
}

TEST(WizardRequest, FileDropsGoToTheWizardWhileItRuns)
{
    WizardFixture f;
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("dropped.png"));
    ASSERT_TRUE(gradientImage().save(picture));
    // Qt hands drag events only to widgets that take drops; the handler's filter sees them on
    // the way, before the widget.
    QWidget target;
    target.setAcceptDrops(true);
    // Sends enter and then drop, in the order of a real drag, and returns whether the drop was
    // taken. Data and events are made anew each time, so it can be called during and after the
    // wizard.
    const auto dropPicture = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(picture)});
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    };
    QSignalSpy toWorkspace(vEnvironment::instance(), &vEnvironment::imageDroppedToWorkspace);
    // Starts as true so that the check below fails if the maker is never called.
    bool takenWhileRunning = true;
    f.script.accept = false;
    // Replaces the fixture's maker in order to drop a file in the middle of the request. The
    // handler therefore has to stop taking drops before it asks for the wizard, not just before it
    // runs it.
    setNewProjectWizardMaker([&](bool newProject) {
        takenWhileRunning = dropPicture();
        return std::make_unique<ScriptedWizard>(f.script, newProject);
    });
    emit vEnvironment::instance()->actionWizardRequest(true);
    EXPECT_FALSE(takenWhileRunning);
    EXPECT_TRUE(toWorkspace.isEmpty());

    // The wizard was refused, so drops have to be switched on again on that path too.
    EXPECT_TRUE(dropPicture()) << "afterwards the handler takes drops again";
    EXPECT_EQ(toWorkspace.count(), 1);
}

TEST(WizardRequest, AdditionGoesIntoTheSelectedSectionOrANewLayerWithThePicture)
{
    struct Case
    {
        const char *name;
        bool imageChosen;
    };
    for (const Case &c :
         {Case{"no picture: the selected section", false}, Case{"a picture: a new layer", true}}) {
        WizardFixture f;
        const vxGraphics document = fixtureDocument();
        f.install(document);
        const vxGraphics model = DocumentData::model(document);
        const vxGraphics nested = groupOf(model)->childAt(1);
        const vxGraphics selected = groupOf(nested)->childAt(0);
        // A strokes group inside the nested section is selected, not the section. Without a
        // picture the new form goes next to it, as the last child of that section.
        f.canvas->selectObjects({selected}, false);
        f.script.imageChosen = c.imageChosen;
        QSignalSpy shown(vEnvironment::instance(), &vEnvironment::showOvershadow);
        const int rootCount = groupOf(model)->childList().size();
        const int nestedCount = groupOf(nested)->childList().size();

        emit vEnvironment::instance()->actionWizardExec(false, QImage());
        EXPECT_EQ(f.script.madeAsNew, QList<bool>{false}) << c.name;
        // An addition sets no title and shows no overlay, unlike a new project.
        EXPECT_TRUE(f.script.title.isEmpty()) << c.name;
        EXPECT_TRUE(shown.isEmpty()) << c.name;
        // The wizard is told the page of the open document, 210 by 297 mm at 300 dpi, and not the
        // script's own 100 by 80.
        EXPECT_EQ(f.script.paramsSize, QSizeF(210, 297)) << c.name;
        EXPECT_EQ(f.script.paramsDpi, 300) << c.name;
        ASSERT_EQ(f.canvas->document(), document) << c.name;
        ASSERT_EQ(f.canvas->undoStack()->count(), 1) << c.name;

        vxGraphics form;
        if (!c.imageChosen) {
            ASSERT_EQ(groupOf(nested)->childList().size(), nestedCount + 1) << c.name;
            form = groupOf(nested)->childList().last();
        } else {
            ASSERT_EQ(groupOf(model)->childList().size(), rootCount + 1) << c.name;
            // With a picture the addition gets a section of its own at the end of the root, which
            // carries the picture as its source and holds the form as its first child.
            const vxGraphics layer = groupOf(model)->childList().last();
            EXPECT_EQ(layer->caption, QStringLiteral("Layer"));
            // Filled in by sourcePict through the reference; still empty afterwards, it would mean
            // that the layer has no picture.
            vxGraphics source;
            LrSectionData::sourcePict(layer, source, false);
            ASSERT_TRUE(source) << c.name;
            EXPECT_EQ(PictData::image(source).size(),
                      PictData::image(DocumentData::docPict(document)).size());
            form = groupOf(layer)->childAt(0);
        }
        EXPECT_TRUE(FreeMeshData::fromHandle(form)) << c.name;
        EXPECT_EQ(f.canvas->firstSelected(), form) << c.name;
        // The single entry checked above has to cover everything, so one undo removes the form
        // and, in the second case, the layer with it. Both counts are compared in both cases,
        // which also shows that the other container was left as it was.
        f.canvas->undo();
        EXPECT_EQ(groupOf(model)->childList().size(), rootCount) << c.name;
        EXPECT_EQ(groupOf(nested)->childList().size(), nestedCount) << c.name;
    }
}
