// The galleries through the real window: New Gallery with its dialog, "Add to Gallery" from the
// canvas menu by mouse, the delayed save, a drop of the item on the canvas, a double click that
// gives two strokes groups the item's templates in one undo step, and Open Gallery again.

#include "PanelFixtures.h"

#include "app/MainWindow.h"
#include "canvas/CanvasServices.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/EditPresetsForm.h"
#include "presets/NewStrokesGallery.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleryWidget.h"
#include "qmlbridge/ObjectRegistry.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/TestArtifacts.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString xpath(const QString &file, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

vxGraphics linear(double interval)
{
    const vxGraphics t = LinearStrokesTemplateData::create();
    LinearStrokesTemplateData::of(t)->interval = interval;
    return t;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

struct GalleryRoad : ::testing::Test
{
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        registerPresetKinds();
        window = std::make_unique<MainWindow>();
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Discard; };
        askers.warn = [](const QString &) {};
        vProjectHandler::instance()->setAskers(askers);
        setNewProjectWizardMaker(nullptr);
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        document = DocumentData::create(QSizeF(200, 160), 72);
        model = DocumentData::model(document);
        {
            DocumentGuard::Hold hold;
            source = FreeMeshData::create(QRectF(20, 20, 60, 40));
            source->caption = QStringLiteral("two lines");
            source.as<GraphicsBaseData>()->appendChild(linear(2.0));
            source.as<GraphicsBaseData>()->appendChild(linear(5.0));
            model.as<GraphicsBaseData>()->appendChild(source);
            for (int i = 0; i < 2; ++i) {
                const vxGraphics mesh = FreeMeshData::create(QRectF(100, 20 + 60 * i, 40, 40));
                mesh.as<GraphicsBaseData>()->appendChild(linear(9.0));
                model.as<GraphicsBaseData>()->appendChild(mesh);
                targets << mesh;
            }
        }
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
    }
    void TearDown() override
    {
        MainWindow::galleryAskers = {};
        canvasServices().dropSource = nullptr;
        if (window && window->isVisible())
            window->close();
        window.reset();
    }
    vGLWidget *canvas() const { return window->findChild<vGLWidget *>(); }
    QDockWidget *galleryDock() const
    {
        for (QDockWidget *d : window->findChildren<QDockWidget *>()) {
            if (qobject_cast<vGalleryWidget *>(d->widget()))
                return d;
        }
        return nullptr;
    }
    QListWidget *galleryList() const
    {
        QDockWidget *d = galleryDock();
        return d ? d->widget()->findChild<QListWidget *>(QStringLiteral("listWidget")) : nullptr;
    }
    QList<vxGraphics> templatesOf(const vxGraphics &group) const
    {
        QList<vxGraphics> out;
        for (const vxGraphics &t : groupOf(group)->childList())
            out << t;
        return out;
    }

    std::unique_ptr<MainWindow> window;
    vxGraphics document;
    vxGraphics model;
    vxGraphics source;
    QList<vxGraphics> targets;
    QTemporaryDir dir;
};

// The window starts on a presets file of its own: a package holding one preset "old", or the
// bytes a derived fixture gives. Warnings of the window are recorded, not shown.
struct PresetsRoad : GalleryRoad
{
    void SetUp() override
    {
        presetsFile = dir.filePath(QStringLiteral("presets.prstx"));
        if (presetsAtStart.isEmpty()) {
            vxGraphics package;
            PresetsPackageData::create(package);
            const vxGraphics old = PresetTemplateData::create();
            old->caption = QStringLiteral("old");
            groupOf(package)->append(old);
            ASSERT_TRUE(PresetsPackageData::save(package, presetsFile, true));
            package->dispose();
        } else {
            ASSERT_TRUE(writeBytes(presetsFile, presetsAtStart));
        }
        QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
            .setValue(QStringLiteral("presets_file"), presetsFile);
        shownWarning = MainWindow::showWarning;
        MainWindow::showWarning = [this](QWidget *, const QString &title, const QString &text) {
            warnings << title + QStringLiteral(": ") + text;
        };
        QGuiApplication::clipboard()->clear();
        GalleryRoad::SetUp();
    }
    void TearDown() override
    {
        GalleryRoad::TearDown();
        if (shownWarning)
            MainWindow::showWarning = shownWarning;
    }
    QStringList captions(const vxGraphics &package) const
    {
        QStringList out;
        for (const vxGraphics &child : groupOf(package)->childList())
            out << child->caption;
        return out;
    }
    QStringList captionsInFile() const
    {
        vxGraphics read;
        if (!PresetsPackageData::load(presetsFile, read))
            return {QStringLiteral("(unreadable)")};
        const QStringList out = captions(read);
        read->dispose();
        return out;
    }
    // "Create preset" with the selection given (by default the one strokes group); the editor
    // it opens is answered by `edit`.
    bool createPreset(std::function<void(EditPresetsForm *)> edit)
    {
        return createPreset({source}, std::move(edit));
    }
    bool createPreset(const QList<vxGraphics> &selection,
                      std::function<void(EditPresetsForm *)> edit)
    {
        auto watch = answerModal<EditPresetsForm>(std::move(edit));
        canvas()->selectObjects(selection, true);
        QAction *create = window->findChild<QAction *>(QStringLiteral("actionCreate_preset"));
        create->setEnabled(true);
        create->trigger();
        return watch->answered;
    }

    QByteArray presetsAtStart;
    QString presetsFile;
    QStringList warnings;
    std::function<void(QWidget *, const QString &, const QString &)> shownWarning;
};

struct DamagedPresetsRoad : PresetsRoad
{
    DamagedPresetsRoad() { presetsAtStart = "<Presets type=\"16777491\"><Objects><PresetTemplate"; }
};

// What a hand does in the preset editor.
void clickRow(EditPresetsForm *form, int row)
{
    auto *list = form->findChild<QListWidget *>(QStringLiteral("presetsList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}
void press(EditPresetsForm *form, const char *button)
{
    QTest::mouseClick(form->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}
void renameCurrent(EditPresetsForm *form, const QString &caption)
{
    auto *field = form->findChild<QLineEdit *>(QStringLiteral("presetCaption"));
    field->selectAll();
    QTest::keyClicks(field, caption);
    press(form, "applyButton");
}
void close(EditPresetsForm *form, QDialogButtonBox::StandardButton button)
{
    QTest::mouseClick(form->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(button),
                      Qt::LeftButton);
}

const char *const GalleryChildVariable = "TESSARIN_GALLERY_CHILD_FILE";

} // namespace

TEST_F(GalleryRoad, NewAddDropApplyAndOpenAgain)
{
    // File > New Gallery: the dialog answered by keys and a click.
    auto newWatch = answerModal<NewStrokesGallery>([this](NewStrokesGallery *d) {
        auto *location = d->findChild<QLineEdit *>(QStringLiteral("galleryLocation"));
        location->clear();
        QTest::keyClicks(location, dir.path());
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("galleryName")),
                         QStringLiteral("Mine"));
        QTest::mouseClick(d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                              ->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QAction *newGallery = window->findChild<QAction *>(QStringLiteral("actionNew_Gallery"));
    newGallery->setEnabled(true);
    newGallery->trigger();
    ASSERT_TRUE(newWatch->answered);
    const QString path = dir.filePath(QStringLiteral("Mine.glrx"));
    ASSERT_TRUE(QFileInfo::exists(path));
    const bool haveXmllint = !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
    if (haveXmllint) {
        EXPECT_EQ(xpath(path, QStringLiteral("name(/*)")), QStringLiteral("Gallery"));
        EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/@type)")),
                  QStringLiteral("16809985"));
        EXPECT_EQ(xpath(path, QStringLiteral("string(/Gallery/@title)")), QStringLiteral("Mine"));
        EXPECT_TRUE(xpath(path, QStringLiteral("string(/Gallery/@gallery_id)")).startsWith('{'));
        EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/items/Objects/*)")),
                  QStringLiteral("0"));
        EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/galleries)")), QStringLiteral("0"));
    }
    QDockWidget *dock = galleryDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Gallery - Mine"));
    auto *windowMenu = window->findChild<QMenu *>(QStringLiteral("menuWindow"));
    ASSERT_NE(windowMenu, nullptr);
    QAction *galleriesEntry = actionNamed(windowMenu, QStringLiteral("Galleries"));
    ASSERT_TRUE(galleriesEntry && galleriesEntry->menu());
    QAction *dockAction = actionNamed(galleriesEntry->menu(), QStringLiteral("Gallery - Mine"));
    ASSERT_NE(dockAction, nullptr);
    EXPECT_TRUE(dockAction->isChecked());

    // Canvas menu > Add to Gallery > Mine, by mouse. The source carries the icon a render leaves.
    QImage rendered(240, 160, QImage::Format_ARGB32);
    rendered.fill(Qt::darkCyan);
    source.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(rendered, 1.0, 1.0));
    canvas()->selectObjects({source}, true);
    // The entry of the gallery the dock shows: a process that ran other tests before holds
    // their galleries too, some of them also titled "Mine".
    auto *mineWidget = qobject_cast<vGalleryWidget *>(dock->widget());
    ASSERT_NE(mineWidget, nullptr);
    const uint mineId = registerObject(mineWidget->rootGallery());
    bool chose = false;
    auto menuWatch = answerModal<QMenu>([&chose, mineId](QMenu *menu) {
        QAction *add = actionNamed(menu, QStringLiteral("Add to Gallery"));
        if (!add) {
            menu->close();
            return;
        }
        // As a hand does it: the pointer glides onto an entry, and clicks once the menu shows
        // that entry as the active one. The events go through the menus' windows, as the
        // system's do, so the menus' own hover handling sees them (a menu takes no single
        // motion for a move).
        const auto click = [](QMenu *m, QAction *a) {
            QWindow *w = m->windowHandle();
            const QPoint at = m->actionGeometry(a).center();
            for (int dx = -3; dx <= 0; ++dx)
                QTest::mouseMove(w, at + QPoint(dx, 0));
            if (!QTest::qWaitFor([m, a] { return m->activeAction() == a; }, 3000))
                return false;
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
            return true;
        };
        QMenu *sub = add->menu();
        if (!click(menu, add) || !QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000)) {
            menu->close();
            return;
        }
        QAction *mine = nullptr;
        for (QAction *a : sub->actions()) {
            if (a->text() == QStringLiteral("Mine") && a->data().toUInt() == mineId)
                mine = a;
        }
        if (!mine || !QTest::qWaitForWindowExposed(sub)) {
            menu->close();
            return;
        }
        chose = click(sub, mine);
    });
    // The real pointer away from where the menus open, wherever an earlier test left it: its
    // hover would be a second hand.
    QCursor::setPos(window->mapToGlobal(QPoint(990, 750)));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40),
                            canvas()->mapToGlobal(QPoint(40, 40)));
    emit vEnvironment::instance()->contextMenuRequested(canvas(), &event);
    ASSERT_TRUE(menuWatch->answered);
    ASSERT_TRUE(chose);

    QListWidget *list = galleryList();
    ASSERT_NE(list, nullptr);
    const bool listed = QTest::qWaitFor([list] { return list->count() > 0; }, 3000);
    ASSERT_TRUE(listed);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("two lines"));
    const QImage icon = list->item(0)->icon().pixmap(QSize(256, 256)).toImage();
    icon.save(testArtifactPath(QStringLiteral("galleries"), QStringLiteral("road-item.png")));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(icon.pixel(10, icon.height() / 2)).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(QColor(icon.pixel(icon.width() / 2, icon.height() / 2)).rgb(),
              QColor(Qt::darkCyan).rgb());

    // Saved 1.3 s later: one free mesh with its preview, joined mask and a 1 x 1 picture.
    QTest::qWait(1800);
    const QString kept = testArtifactPath(QStringLiteral("galleries"), QStringLiteral("Mine.glrx"));
    QFile::remove(kept);
    QFile::copy(path, kept);
    vxGraphics saved = StrokesGalleryData::create();
    ASSERT_TRUE(StrokesGalleryData::readFile(saved, path));
    ASSERT_EQ(StrokesGalleryData::of(saved)->items().size(), 1);
    const vxGraphics item = StrokesGalleryData::of(saved)->items().first();
    EXPECT_TRUE(isFreeMesh(item));
    EXPECT_TRUE(item.as<GraphicsBaseData>()->cachedPreviewIcon());
    StrokesGroupData *savedGroup = StrokesGroupData::fromHandle(item);
    ASSERT_NE(savedGroup, nullptr);
    EXPECT_TRUE(savedGroup->joined_mask);
    const vxGraphics picture = StrokesGroupData::sourcePicture(item);
    ASSERT_TRUE(picture);
    EXPECT_EQ(PictData::image(picture).size(), QSize(1, 1));
    if (haveXmllint) {
        EXPECT_EQ(xpath(path, QStringLiteral("count(/Gallery/items/Objects/FreeMesh)")),
                  QStringLiteral("1"));
    }
    saved->dispose();

    // Restart: a second process of the program opens the file with Open Gallery and lists the
    // item with the preview the file keeps (a preview rendered again would show strokes, not
    // the stored colour).
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(GalleryChildVariable), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GalleryRoadChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("dock=Gallery - Mine;items=1;")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("item=two lines;centre=%1;previewFromFile=1;")
                                    .arg(QColor(Qt::darkCyan).name())))
        << output.toStdString();

    // The list's own drag payload dropped on the canvas: a copy centred on the drop point.
    canvasServices().dropSource = [list](const QDropEvent *) { return list->viewport(); };
    std::unique_ptr<QMimeData> payload(
        list->model()->mimeData({list->model()->index(0, 0)}));
    const int before = groupOf(model)->childCount();
    const QPointF target(150, 120);
    const QPoint at = canvas()->viewTransform().map(target).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas(), &drop);
    ASSERT_EQ(groupOf(model)->childCount(), before + 1);
    const vxGraphics dropped = groupOf(model)->childList().last();
    auto *droppedBase = dropped.as<GraphicsBaseData>();
    const QPointF centre =
        droppedBase->transformUpTo(vxGraphics()).mapRect(droppedBase->boundingRect()).center();
    const QPointF expected = canvas()->viewTransform().inverted().map(QPointF(at));
    EXPECT_NEAR(centre.x(), expected.x(), 1.0);
    EXPECT_NEAR(centre.y(), expected.y(), 1.0);

    // Two strokes groups selected, a double click on the item: one undo step for both.
    const QList<vxGraphics> old0 = templatesOf(targets[0]);
    const QList<vxGraphics> old1 = templatesOf(targets[1]);
    canvas()->selectObjects({targets[0], targets[1]}, true);
    QUndoStack *stack = canvas()->undoStack();
    const int steps = stack->count();
    const QPoint itemAt = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemAt);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, itemAt);
    ASSERT_EQ(stack->count(), steps + 1);
    EXPECT_EQ(stack->text(stack->index() - 1), QStringLiteral("change templates"));
    for (const vxGraphics &group : targets) {
        const QList<vxGraphics> now = templatesOf(group);
        ASSERT_EQ(now.size(), 2);
        EXPECT_DOUBLE_EQ(LinearStrokesTemplateData::of(now[0])->interval, 2.0);
        EXPECT_DOUBLE_EQ(LinearStrokesTemplateData::of(now[1])->interval, 5.0);
    }
    EXPECT_NE(templatesOf(targets[0])[0], templatesOf(targets[1])[0]);
    stack->undo();
    EXPECT_EQ(templatesOf(targets[0]), old0);
    EXPECT_EQ(templatesOf(targets[1]), old1);

    // Open Gallery: the same id, so the same dock takes the object read from the file, with
    // the previews the file keeps.
    MainWindow::galleryAskers.galleryFile = [path](QWidget *) { return path; };
    QAction *open = window->findChild<QAction *>(QStringLiteral("actionOpen_Gallery"));
    open->setEnabled(true);
    open->trigger();
    EXPECT_EQ(galleryDock(), dock);
    auto *shown = qobject_cast<vGalleryWidget *>(dock->widget());
    ASSERT_EQ(StrokesGalleryData::of(shown->rootGallery())->items().size(), 1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(galleriesEntry->menu()->actions().size(), 1);
}

// "Add to Gallery" acts on the gallery its menu entry names by id: an id that names no object
// (any more) or an object of another kind adds nothing and announces no change; the id of a
// registered gallery adds the selection.
TEST_F(GalleryRoad, AddToGalleryWithAnIdThatNamesNoGalleryAddsNothing)
{
    const vxGraphics mine(new StrokesGalleryData(QStringLiteral("Mine")));
    const quint32 mineId = registerObject(mine);
    canvas()->selectObjects({source}, true);
    QSignalSpy changes(vEnvironment::instance(), SIGNAL(galleryChanged(TGraphicsBase)));
    const int children = groupOf(model)->childCount();
    const struct
    {
        const char *name;
        quint32 id;
        int items;
    } cases[] = {
        {"never registered", 0x7ffffff0u, 0},
        {"zero", 0u, 0},
        {"a strokes group", registerObject(source), 0},
        {"the gallery", mineId, 1},
    };
    for (const auto &c : cases) {
        changes.clear();
        QAction entry(QStringLiteral("Mine"));
        entry.setData(c.id);
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "_add_to_gallery_action_triggered",
                                              Q_ARG(QAction *, &entry)));
        EXPECT_EQ(StrokesGalleryData::of(mine)->items().size(), c.items) << c.name;
        EXPECT_EQ(changes.count(), c.items) << c.name;
        EXPECT_EQ(groupOf(model)->childCount(), children) << c.name;
    }
    mine->dispose();
}

// "Create preset": a preset "NEW" of the selected strokes group goes into the package, the editor
// opens on it, and on OK the package is saved with its previews; a clipboard picture wider than
// a package can read back is scaled down first.
TEST_F(GalleryRoad, CreatePresetMakesNewFromTheSelectedGroupAndSavesWithPreviews)
{
    const QString file = dir.filePath(QStringLiteral("mine.prstx"));
    vxGraphics empty;
    PresetsPackageData::create(empty);
    ASSERT_TRUE(PresetsPackageData::save(empty, file, true));
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
        .setValue(QStringLiteral("presets_file"), file);
    QImage wide(5000, 100, QImage::Format_ARGB32);
    wide.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(wide);

    QStringList seen;
    MainWindow::galleryAskers.editPresets = [&seen](QWidget *, const vxGraphics &package) {
        for (const vxGraphics &child : groupOf(package)->childList())
            seen << child->caption;
        return true;
    };
    canvas()->selectObjects({source}, true);
    QAction *create = window->findChild<QAction *>(QStringLiteral("actionCreate_preset"));
    create->setEnabled(true);
    create->trigger();
    EXPECT_EQ(seen.value(seen.size() - 1), QStringLiteral("NEW"));

    vxGraphics read;
    ASSERT_TRUE(PresetsPackageData::load(file, read));
    const auto &children = groupOf(read)->childList();
    ASSERT_FALSE(children.isEmpty());
    const vxGraphics preset = children.last();
    EXPECT_EQ(preset->caption, QStringLiteral("NEW"));
    EXPECT_EQ(PresetTemplateData::fromHandle(preset)->cloneTemplates().size(), 2);
    const QImage preview = PictData::image(PresetTemplateData::previewIconOf(preset));
    EXPECT_EQ(preview.width(), PresetTemplateData::MaxStoredPreviewSide);
    EXPECT_EQ(QColor(preview.pixel(preview.width() / 2, preview.height() / 2)).rgb(),
              QColor(Qt::magenta).rgb());
    read->dispose();
}

// The editor "Create preset" opens: on OK the package goes to the presets file; on Cancel the new
// preset is taken off again and the file is left alone, while edits made to the other presets stay
// in the package, as the editor leaves them. The preset taken off is the one that was added, not
// whatever is last by then.
TEST_F(PresetsRoad, CreatePresetSavesOnOkAndCancelTakesOnlyTheNewPresetOff)
{
    ASSERT_TRUE(warnings.isEmpty());
    ASSERT_EQ(captions(window->presets()), QStringList{"old"});
    QStringList shown;
    ASSERT_TRUE(createPreset([&shown](EditPresetsForm *form) {
        auto *list = form->findChild<QListWidget *>(QStringLiteral("presetsList"));
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        renameCurrent(form, QStringLiteral("Hatch"));
        close(form, QDialogButtonBox::Ok);
    }));
    EXPECT_EQ(shown, (QStringList{"old", "NEW"}));
    EXPECT_EQ(captionsInFile(), (QStringList{"old", "Hatch"}));
    {
        vxGraphics read;
        ASSERT_TRUE(PresetsPackageData::load(presetsFile, read));
        const vxGraphics hatch = groupOf(read)->childList().last();
        EXPECT_EQ(PresetTemplateData::fromHandle(hatch)->cloneTemplates().size(), 2);
        // The editor's list rendered a preview for it; the file keeps that picture.
        EXPECT_FALSE(PictData::image(PresetTemplateData::previewIconOf(hatch)).isNull());
        read->dispose();
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        EXPECT_EQ(xpath(presetsFile, QStringLiteral("name(/*)")), QStringLiteral("Presets"));
        EXPECT_EQ(xpath(presetsFile, QStringLiteral("string(/Presets/@type)")),
                  QStringLiteral("16777491"));
        EXPECT_EQ(xpath(presetsFile, QStringLiteral("count(//PresetTemplate[@caption='Hatch']"
                                                    "/PreviewIcon/ImageData)")),
                  QStringLiteral("1"));
    }

    const QByteArray saved = bytesOf(presetsFile);
    ASSERT_TRUE(createPreset([](EditPresetsForm *form) {
        clickRow(form, 0);
        renameCurrent(form, QStringLiteral("kept"));
        close(form, QDialogButtonBox::Cancel);
    }));
    EXPECT_EQ(captions(window->presets()), (QStringList{"kept", "Hatch"}));
    EXPECT_EQ(bytesOf(presetsFile), saved);

    ASSERT_TRUE(createPreset([](EditPresetsForm *form) {
        clickRow(form, 2);
        press(form, "removeButton");
        close(form, QDialogButtonBox::Cancel);
    }));
    EXPECT_EQ(captions(window->presets()), (QStringList{"kept", "Hatch"}));
    EXPECT_EQ(bytesOf(presetsFile), saved);
    EXPECT_TRUE(warnings.isEmpty());
}

// Without exactly one strokes group selected nothing is added, the editor still opens on the
// package, and the package is saved however the editor was closed.
TEST_F(PresetsRoad, CreatePresetWithoutOneStrokesGroupEditsAndSavesThePackage)
{
    const struct
    {
        const char *name;
        QList<vxGraphics> selection;
        QDialogButtonBox::StandardButton button;
    } cases[] = {
        {"nothing", {}, QDialogButtonBox::Cancel},
        {"two groups", {targets[0], targets[1]}, QDialogButtonBox::Ok},
    };
    for (const auto &c : cases) {
        const QString caption = QString::fromLatin1(c.name);
        QStringList shown;
        const bool opened = createPreset(c.selection, [&](EditPresetsForm *form) {
            auto *list = form->findChild<QListWidget *>(QStringLiteral("presetsList"));
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            clickRow(form, 0);
            renameCurrent(form, caption);
            close(form, c.button);
        });
        ASSERT_TRUE(opened) << c.name;
        EXPECT_EQ(shown.size(), 1) << c.name;
        EXPECT_EQ(captions(window->presets()), QStringList{caption}) << c.name;
        EXPECT_EQ(captionsInFile(), QStringList{caption}) << c.name;
    }
    EXPECT_TRUE(warnings.isEmpty());
}

// The window's presets package is its own: read from the file, it is held by its presets' parent
// links, and the window takes it apart when it goes, so the last handle frees it.
TEST_F(PresetsRoad, ThePresetsPackageGoesWithTheWindow)
{
    const vxGraphics package = window->presets();
    ASSERT_EQ(captions(package), QStringList{"old"});
    window->close();
    window.reset();
    EXPECT_EQ(package->ref.loadRelaxed(), 1);
}

// A presets file that failed to read at start may be the user's only copy of their presets:
// "Create preset" says so, opens no editor, adds nothing and leaves the file's bytes alone.
TEST_F(DamagedPresetsRoad, CreatePresetLeavesAPresetsFileThatFailedToReadAsItIs)
{
    // The file is read once the window's first frame is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->presetsReadYet(); }, 20000));
    EXPECT_EQ(warnings, QStringList{"Presets file: Error when reading..."});
    ASSERT_TRUE(PresetsPackageData::isMarkedUnreadable(presetsFile));
    const bool editorOpened = createPreset([](EditPresetsForm *form) {
        close(form, QDialogButtonBox::Ok);
    });
    EXPECT_FALSE(editorOpened);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("Create preset: ")));
    EXPECT_TRUE(warnings[1].contains(presetsFile));
    EXPECT_EQ(bytesOf(presetsFile), presetsAtStart);
    EXPECT_EQ(groupOf(window->presets())->childCount(), 0);
}

// Run only as the child of GalleryRoad.NewAddDropApplyAndOpenAgain: a window started afresh opens
// the gallery the parent saved and prints what its dock lists.
TEST(GalleryRoadChild, OpensTheGalleryAnEarlierProcessSaved)
{
    const QString path = qEnvironmentVariable(GalleryChildVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started by GalleryRoad only";
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    registerPresetKinds();
    MainWindow window;
    setNewProjectWizardMaker(nullptr);
    window.resize(1000, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MainWindow::galleryAskers.galleryFile = [path](QWidget *) { return path; };
    QAction *open = window.findChild<QAction *>(QStringLiteral("actionOpen_Gallery"));
    ASSERT_NE(open, nullptr);
    open->setEnabled(true);
    open->trigger();
    MainWindow::galleryAskers = {};
    vGalleryWidget *gallery = nullptr;
    QDockWidget *dock = nullptr;
    for (QDockWidget *d : window.findChildren<QDockWidget *>()) {
        if ((gallery = qobject_cast<vGalleryWidget *>(d->widget()))) {
            dock = d;
            break;
        }
    }
    ASSERT_NE(gallery, nullptr);
    auto *list = gallery->findChild<QListWidget *>(QStringLiteral("listWidget"));
    ASSERT_NE(list, nullptr);
    printf("dock=%s;items=%d;\n", qPrintable(dock->windowTitle()), list->count());
    const auto items = StrokesGalleryData::of(gallery->rootGallery())->items();
    for (int i = 0; i < list->count(); ++i) {
        const QImage icon = list->item(i)->icon().pixmap(QSize(256, 256)).toImage();
        const bool fromFile =
            i < items.size() && items[i].as<GraphicsBaseData>()->cachedPreviewIcon() &&
            PictData::image(items[i].as<GraphicsBaseData>()->cachedPreviewIcon()).size() ==
                QSize(240, 160);
        printf("item=%s;centre=%s;previewFromFile=%d;\n", qPrintable(list->item(i)->text()),
               qPrintable(QColor(icon.pixel(icon.width() / 2, icon.height() / 2)).name()),
               int(fromFile));
    }
    fflush(stdout);
    window.close();
}
