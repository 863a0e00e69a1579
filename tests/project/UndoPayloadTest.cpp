/*
 * Checks how undo payloads are held in memory and given back. A test command stores a block of
 * noise and a digest of it, and each undo loads the block and compares digests, so a payload that
 * was spilled and read back is proved whole. The other tests look at compression, at the size of
 * mesh snapshots and at restores that must fail. The budget is one instance shared by the tests,
 * so a changed limit has to be put back.
 */
#include "UndoFixture.h"

#include "project/UndoCommands.h"
#include "project/UndoPayload.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// The same size and seed give the same bytes. The top byte of each state is taken because the low
// bits of such a generator repeat after short periods, which could compress; seed 0 starts from
// state 1 and its first byte is 60.
QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (int i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// A step that keeps a block of bytes that do not compress, as a mask edit keeps its pictures.
class HeavyCommand : public UndoCommandFrame
{
public:
    HeavyCommand(int n, qint64 size, vGLWidget *canvas)
        : UndoCommandFrame(QStringLiteral("edit mask %1").arg(n), canvas)
    {
        const QByteArray bytes = noise(size, quint32(n));
        digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        payload.store(bytes, false);
    }
    bool intact() const
    {
        return QCryptographicHash::hash(payload.load(), QCryptographicHash::Sha1) == digest;
    }
    const UndoPayload &data() const { return payload; }
    int undone = 0;

protected:
    void undoChange() override { undone += intact() ? 1 : 0; }
    void redoChange() override {}

private:
    UndoPayload payload;
    QByteArray digest;
};

} // namespace

TEST(UndoPayload, TwentyHeavyStepsStayWithinTheBudgetAndComeBackWhole)
{
    UndoPayloadBudget &budget = UndoPayloadBudget::instance();
    ASSERT_EQ(budget.limit(), UndoPayloadBudget::DefaultLimit);
    // The same proportions as 35 MB steps under 256 MiB, at a tenth of the size (the benchmark
    // runs the full size).
    const qint64 limit = UndoPayloadBudget::DefaultLimit / 8;
    budget.setLimit(limit);
    UndoCanvas canvas;
    QList<HeavyCommand *> commands;
    for (int i = 0; i < 20; ++i) {
        // One step holds 36700160 / 8 = 4587520 bytes. Under a limit of 32 MiB, an eighth of 256
        // MiB, seven fit (32112640) and an eighth does not, so spilling starts there at the
        // latest.
        auto *command = new HeavyCommand(i, (35 << 20) / 8, canvas.get());
        commands.append(command);
        canvas->pushUndoCommand(command, false);
        EXPECT_LE(budget.residentBytes(), limit) << i;
        EXPECT_FALSE(command->data().isSpilled()) << "the newest step stays in memory";
    }
    EXPECT_TRUE(commands.first()->data().isSpilled());
    EXPECT_GT(budget.spilledBytes(), 0);
    while (canvas->canUndo())
        canvas->undo();
    for (HeavyCommand *command : qAsConst(commands))
        EXPECT_EQ(command->undone, 1) << command->text().toStdString();
    // The stack owns the commands, so the pointers in the list end here; only then can both
    // counters return to 0.
    canvas->undoStack()->clear();
    budget.setLimit(UndoPayloadBudget::DefaultLimit);
    EXPECT_EQ(budget.residentBytes(), 0);
    EXPECT_EQ(budget.spilledBytes(), 0);
}

TEST(UndoPayload, LargeTextIsKeptCompressed)
{
    QByteArray text;
    while (text.size() <= UndoPayloadBudget::CompressAbove)
        text += "<Node state=\"1\" x=\"12.5\" y=\"7.25\"/>";
    UndoPayload big;
    big.store(text);
    EXPECT_TRUE(big.isCompressed());
    EXPECT_LT(big.residentSize(), text.size() / 4);
    EXPECT_EQ(big.load(), text);

    UndoPayload small;
    small.store(text.left(1000));
    EXPECT_FALSE(small.isCompressed());
    EXPECT_EQ(small.load(), text.left(1000));
}

TEST(UndoPayload, SnapshotsOfAMeshStaySmallAndShareThePictures)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    const qint64 before = UndoPayloadBudget::instance().residentBytes();
    storeUndoData(canvas.get(), QStringLiteral("Edit mask"), 16, {groupOf(doc.meshA)->childAt(0)});
    canvas->undo();
    // Two snapshots of a mesh whose template samples a 64 x 48 picture: the picture is held, not
    // written, so the text stays far below the picture's own size.
    EXPECT_LT(UndoPayloadBudget::instance().residentBytes() - before, 64 * 48 * 4);
}

TEST(UndoPayload, ASnapshotThatCannotBeReadIsLoggedAndLeavesTheObject)
{
    UndoCanvas canvas;
    UndoDocument doc(canvas);
    UndoSnapshot empty;
    EXPECT_FALSE(empty.restore(doc.meshB));
    UndoSnapshot snapshot;
    snapshot.record(doc.meshB);
    EXPECT_FALSE(snapshot.restore(vxGraphics()));
    EXPECT_EQ(groupOf(doc.meshB)->childCount(), 1);
}
