#include "ProjectFixture.h"

#include "project/ProjectFileWriter.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QUndoCommand>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct BackupSetting
{
    explicit BackupSetting(bool on)
    {
        QSettings(QStringLiteral("tessarin_config"), QString())
            .setValue(QStringLiteral("saveBackup"), on);
    }
    ~BackupSetting()
    {
        QSettings(QStringLiteral("tessarin_config"), QString())
            .remove(QStringLiteral("saveBackup"));
    }
};

void storeRecent(const QStringList &paths, int sizeOverride = -1)
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    store.remove(QStringLiteral("recent_files"));
    store.beginWriteArray(QStringLiteral("recent_files"));
    for (int i = 0; i < paths.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("project_name"), paths.at(i));
    }
    store.endArray();
    if (sizeOverride >= 0)
        store.setValue(QStringLiteral("recent_files/size"), sizeOverride);
}

QStringList storedRecent()
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    QStringList out;
    const int size = store.beginReadArray(QStringLiteral("recent_files"));
    for (int i = 0; i < size && i < 1000; ++i) {
        store.setArrayIndex(i);
        out << store.value(QStringLiteral("project_name")).toString();
    }
    store.endArray();
    return out;
}

QStringList makeFiles(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.kvrx").arg(i, 2, 10, QLatin1Char('0')));
        writeFileBytes(paths.last(), "x");
    }
    return paths;
}

} // namespace

TEST(ProjectSaving, BackupHoldsTheFirstVersionAndIsNeverOverwritten)
{
    const BackupSetting backups(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.b.kvrx"));
    const QString backup = dir.filePath(QStringLiteral("a.b.~kvrx"));
    EXPECT_EQ(projectBackupPath(path), backup);
    HandlerFixture f;
    f.install(fixtureDocument());
    const vxGraphics model = DocumentData::model(f.canvas->document());

    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_FALSE(QFile::exists(backup));
    const QByteArray first = fileBytes(path);

    model->caption = QStringLiteral("second");
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_EQ(fileBytes(backup), first);
    EXPECT_NE(fileBytes(path), first);

    model->caption = QStringLiteral("third");
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_EQ(fileBytes(backup), first);
    EXPECT_TRUE(fileBytes(path).contains("caption=\"third\""));
}

TEST(ProjectSaving, WithoutTheSettingNoBackupIsMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(path));
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plain.~kvrx"))));
}

TEST(ProjectSaving, FailedSaveShowsABoxAndChangesNothing)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.kvrx"));
    HandlerFixture f;
    ASSERT_TRUE(f.installAndSave(good));
    f.canvas->pushUndoCommand(new QUndoCommand(QStringLiteral("Edit")), false);
    const QStringList recent = storedRecent();

    // A folder in the way of the file, and a folder that does not exist.
    const QString folder = dir.filePath(QStringLiteral("folder.kvrx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString &bad : {folder, dir.filePath(QStringLiteral("none/x.kvrx"))}) {
        SCOPED_TRACE(bad.toStdString());
        f.log.warnings.clear();
        EXPECT_FALSE(f.handler->writeProjectFile(bad));
        EXPECT_EQ(f.log.warnings,
                  QStringList{QStringLiteral("Can't open file for writing: %1").arg(bad)});
        EXPECT_TRUE(f.canvas->isModified());
        EXPECT_EQ(vProjectHandler::currentProjectFilePath(), good);
        EXPECT_EQ(storedRecent(), recent);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ProjectSaving, MaybeSaveClearsTheMarkOnlyAfterASaveOrDiscard)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        bool modified;
        QMessageBox::StandardButton answer;
        bool givePath;
        bool result;
        bool modifiedAfter;
        int questions;
    };
    const Case cases[] = {
        {"not modified", false, QMessageBox::Cancel, false, true, false, 0},
        {"cancel", true, QMessageBox::Cancel, false, false, true, 1},
        {"discard", true, QMessageBox::Discard, false, true, false, 1},
        {"save", true, QMessageBox::Save, true, true, false, 1},
        {"save, dialog cancelled", true, QMessageBox::Save, false, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerFixture f;
        f.install(fixtureDocument());
        if (c.modified)
            f.canvas->pushUndoCommand(new QUndoCommand(QStringLiteral("Edit")), false);
        f.log.saveAnswer = c.answer;
        const QString path = dir.filePath(QStringLiteral("%1.kvrx").arg(c.name));
        f.log.savePath = c.givePath ? path : QString();
        EXPECT_EQ(f.handler->maybeSave(), c.result);
        EXPECT_EQ(f.canvas->isModified(), c.modifiedAfter);
        EXPECT_EQ(f.log.saveQuestions, c.questions);
        EXPECT_EQ(QFile::exists(path), c.givePath);
    }
}

TEST(ProjectSaving, SaveUsesTheCurrentKvrxPathAndAsksForOthers)
{
    QTemporaryDir dir;
    HandlerFixture f;
    f.install(fixtureDocument());
    // No path yet: Save As; a typed name without suffix is used as typed.
    const QString typed = dir.filePath(QStringLiteral("nosuffix"));
    f.log.savePath = typed;
    ASSERT_TRUE(f.handler->saveProject());
    EXPECT_EQ(f.log.pathQuestions, 1);
    EXPECT_TRUE(QFile::exists(typed));
    EXPECT_EQ(vProjectHandler::currentProjectFileName(), QStringLiteral("nosuffix"));
    // Its name is no "kvrx": the next Save asks again.
    const QString kvrx = dir.filePath(QStringLiteral("named.kvrx"));
    f.log.savePath = kvrx;
    ASSERT_TRUE(f.handler->saveProject());
    EXPECT_EQ(f.log.pathQuestions, 2);
    // Now Save writes to the same file without asking.
    ASSERT_TRUE(f.handler->saveProject());
    EXPECT_EQ(f.log.pathQuestions, 2);
    EXPECT_EQ(vProjectHandler::currentProjectFilePath(), kvrx);
}

TEST(RecentFiles, ThirtyBecomeTwentySixWithTheCurrentFirstOnce)
{
    QTemporaryDir dir;
    const QStringList files = makeFiles(dir, 30);
    HandlerFixture f;
    f.install(fixtureDocument());
    const QString current = files.at(2);
    DocumentData::model(f.canvas->document())->setDynamicProperty("project_file_name", current);
    vEnvironment::instance()->setModel(DocumentData::model(f.canvas->document()));
    storeRecent(files);

    f.handler->updateRecentFiles();
    const QStringList stored = storedRecent();
    ASSERT_EQ(stored.size(), 26);
    EXPECT_EQ(stored.first(), current);
    EXPECT_EQ(stored.count(current), 1);
    EXPECT_EQ(stored.at(1), files.at(0));
    EXPECT_EQ(stored.at(3), files.at(3));
}

TEST(RecentFiles, MissingFilesAreDroppedAndAHugeSizeDoesNotLoop)
{
    QTemporaryDir dir;
    const QStringList files = makeFiles(dir, 3);
    HandlerFixture f;
    f.install(fixtureDocument());
    vEnvironment::instance()->setModel(DocumentData::model(f.canvas->document()));
    storeRecent({files.at(0), dir.filePath(QStringLiteral("gone.kvrx")), files.at(1)}, 2000000000);
    f.handler->updateRecentFiles();
    // A new project (no path) is never stored.
    EXPECT_EQ(storedRecent(), (QStringList{files.at(0), files.at(1)}));

    QMenu menu;
    storeRecent({dir.filePath(QStringLiteral("gone.kvrx"))}, 2000000000);
    f.handler->buildRecentFilesMenu(&menu);
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST(RecentFiles, MenuShowsFolderAndNameAndOpensOnce)
{
    QTemporaryDir dir;
    HandlerFixture f;
    f.install(fixtureDocument());
    const QString path = dir.filePath(QStringLiteral("menu.kvrx"));
    ASSERT_TRUE(f.handler->writeProjectFile(path));
    storeRecent({path, path, dir.filePath(QStringLiteral("gone.kvrx"))});

    QMenu menu;
    f.handler->buildRecentFilesMenu(&menu);
    f.handler->buildRecentFilesMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    QAction *action = menu.actions().first();
    EXPECT_TRUE(action->text().endsWith(QStringLiteral("/menu.kvrx")));
    EXPECT_EQ(action->data().toString(), path);

    storeRecent({});
    QMenu empty;
    f.handler->buildRecentFilesMenu(&empty);
    EXPECT_FALSE(empty.isEnabled());

    // Connected once: one trigger starts one read (a second would be refused, not started).
    QSignalSpy started(f.handler.get(), SIGNAL(readingStarted(vProjectReader *)));
    QSignalSpy done(vEnvironment::instance(), SIGNAL(sourcePictChanged()));
    emit menu.triggered(action);
    ASSERT_TRUE(done.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(f.canvas->document().isNull(), false);
}

// The child saves over the file while the parent kills it: QSaveFile replaces the file only by
// a complete one, so every kill leaves the old or the new version. The kills fall anywhere in a
// save whatever the project's size, so a project of a few megabytes and 20 kills are the default;
// TESSARIN_SAVE_KILLS=<kills> runs the long form, with a project of more than 20 MB.
TEST(ProjectSaving, KilledSavesLeaveTheOldOrTheNewFile)
{
    bool soak = false;
    const int killsWanted = qEnvironmentVariable("TESSARIN_SAVE_KILLS").toInt(&soak);
    soak = soak && killsWanted > 0;
    // The side of the project's picture of noise, which does not compress: 3 bytes a pixel at least.
    const QString side = QString::number(soak ? 2300 : 1000);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("big.kvrx"));
    const QString versionA = dir.filePath(QStringLiteral("a.kvrx"));
    const QString versionB = dir.filePath(QStringLiteral("b.kvrx"));
    QElapsedTimer clock;
    clock.start();
    QProcess references;
    references.start(QStringLiteral(PROJECT_SAVE_CHILD),
                     {QStringLiteral("references"), target, versionA, versionB, side});
    ASSERT_TRUE(references.waitForFinished(120000));
    ASSERT_EQ(references.exitCode(), 0) << references.readAllStandardError().toStdString();
    // About one save, as the reference run took it; a child's own saves take more or less (a
    // cold first save, the machine's load), so the kills spread over about three of them: some
    // fall inside the first save and some after it ended.
    const int saveMs = int(qMax<qint64>(200, clock.elapsed() / 2));
    const QByteArray a = fileBytes(versionA);
    const QByteArray b = fileBytes(versionB);
    ASSERT_GE(a.size(), 3 * side.toInt() * side.toInt());
    ASSERT_NE(a, b);
    ASSERT_TRUE(QFile::copy(versionA, target));

    // Both versions open.
    for (const QString &path : {versionA, versionB}) {
        HandlerFixture f;
        f.install(fixtureDocument());
        EXPECT_TRUE(f.open(path)) << path.toStdString();
    }

    // Four children at a time, each saving over a file of its own (the file's bytes do not
    // depend on its name); each round waits for four saves: 5 rounds (20 kills) by default.
    constexpr int lanes = 4;
    const int rounds = soak ? (killsWanted + lanes - 1) / lanes : 5;
    QStringList targets{target};
    for (int lane = 1; lane < lanes; ++lane) {
        targets << dir.filePath(QStringLiteral("big%1.kvrx").arg(lane));
        ASSERT_TRUE(QFile::copy(versionA, targets.last()));
    }
    quint32 seed = 99u;
    int sawA = 0;
    int sawB = 0;
    // The kills spread over three reference saves; a loaded machine's saves may all take longer
    // (or shorter) than that, and then the rounds after the planned ones widen (or narrow) the
    // spread until both outcomes were seen, a few rounds at most.
    int spreadMs = saveMs * 3;
    constexpr int extraRounds = 8;
    for (int round = 0;
         round < rounds || ((sawA == 0 || sawB == 0) && round < rounds + extraRounds); ++round) {
        if (round >= rounds)
            spreadMs = sawB == 0 ? spreadMs * 2 : qMax(50, spreadMs / 2);
        QList<QPair<int, int>> kills; // (delay, lane), earliest first
        std::vector<std::unique_ptr<QProcess>> children;
        for (int lane = 0; lane < lanes; ++lane) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start(QStringLiteral(PROJECT_SAVE_CHILD),
                                   {QStringLiteral("loop"), targets.at(lane), side});
            seed = seed * 1664525u + 1013904223u;
            kills.append({int((seed >> 8) % quint32(spreadMs)), lane});
        }
        std::sort(kills.begin(), kills.end());
        for (auto &child : children)
            ASSERT_TRUE(child->waitForReadyRead(60000));
        QElapsedTimer sinceStart;
        sinceStart.start();
        for (const auto &kill : qAsConst(kills)) {
            QThread::msleep(quint32(qMax<qint64>(0, kill.first - sinceStart.elapsed())));
            children.at(size_t(kill.second))->kill(); // SIGKILL
        }
        for (int lane = 0; lane < lanes; ++lane) {
            ASSERT_TRUE(children.at(size_t(lane))->waitForFinished(30000));
            const QByteArray now = fileBytes(targets.at(lane));
            ASSERT_TRUE(now == a || now == b)
                << "round " << round << ", lane " << lane << ": " << now.size() << " bytes";
            (now == a ? sawA : sawB) += 1;
        }
    }
    // The kills fell both before and after saves ended.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

TEST(ProjectSaving, SaveUnderAFileSizeLimitAnswersFalseAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("limited.kvrx"));
    const QByteArray old("<Project/>\n");
    ASSERT_TRUE(writeFileBytes(target, old));
    QProcess child;
    child.start(QStringLiteral(PROJECT_SAVE_CHILD),
                {QStringLiteral("limited"), target, QString::number(1024 * 1024)});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(fileBytes(target), old);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("limited.kvrx")});
}
