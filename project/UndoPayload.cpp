/*
 * Bounds the memory taken by undo bytes by moving the oldest blocks to a temporary file. store()
 * takes a payload out of the budget, packs the new bytes and attaches it again, which may push
 * older payloads to disk; load() reads from memory or through unspill(). The counters resident and
 * spilled mirror the data, size and spillOffset of the attached payloads, so these must change
 * together.
 */
#include "project/UndoPayload.h"

#include "model/AppLog.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

UndoPayloadBudget &UndoPayloadBudget::instance()
{
    // Never destroyed: commands of a stack torn down at exit may still detach.
    static UndoPayloadBudget *const budget = new UndoPayloadBudget;
    return *budget;
}

UndoPayloadBudget::UndoPayloadBudget()
{
    QSettings settings(QStringLiteral("tessarin_config"), QString());
    bool ok = false;
    const qint64 mib =
        settings.value(QStringLiteral("undo_payload_budget_mib"), 256).toLongLong(&ok);
    // The upper bound keeps the shift from overflowing: a value below 2^32 MiB becomes fewer than
    // 2^52 bytes. 256 gives 268435456.
    if (ok && mib > 0 && mib < (qint64(1) << 32))
        limitBytes = mib << 20;
}

UndoPayloadBudget::~UndoPayloadBudget() = default;

void UndoPayloadBudget::setLimit(qint64 bytes)
{
    limitBytes = qMax<qint64>(0, bytes);
    enforce();
}

void UndoPayloadBudget::attach(UndoPayload *payload)
{
    payloads.append(payload);
    payload->attached = true;
    resident += payload->data.size();
    enforce();
}

void UndoPayloadBudget::detach(UndoPayload *payload)
{
    // A payload that was never stored, or was last stored empty, is not in the list and has
    // nothing to take off.
    if (!payload->attached)
        return;
    payload->attached = false;
    payloads.removeOne(payload);
    // Takes off 0 for a spilled payload, whose data is empty; its share is settled below through
    // size.
    resident -= payload->data.size();
    if (payload->isSpilled()) {
        spilled -= payload->size;
        payload->spillOffset = -1;
    }
    // The spill file only grows while something lives in it; empty, it starts again.
    if (spilled == 0 && spillFile && spillEnd > 0) {
        spillFile->resize(0);
        spillEnd = 0;
    }
}

void UndoPayloadBudget::enforce()
{
    // The newest payload is never moved: the step just done must undo without the disk.
    for (int i = 0; resident > limitBytes && i + 1 < payloads.size(); ++i) {
        // With a limit of 100 and payloads of 60, 50 and 40, resident is 150; moving the first
        // leaves 90 and the loop stops.
        UndoPayload *payload = payloads.at(i);
        if (payload->isSpilled() || payload->data.isEmpty())
            continue;
        if (!spill(payload))
            return;
    }
}

bool UndoPayloadBudget::spill(UndoPayload *payload)
{
    // One failure ends spilling for good: later payloads simply stay in memory.
    if (spillFailed)
        return false;
    if (!spillFile) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            folder = QDir::tempPath();
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/undo-XXXXXX.bin"));
        if (!file->open()) {
            appendLog(QStringLiteral("Can't write file %1:\n%2.")
                          .arg(file->fileTemplate(), file->errorString()));
            spillFailed = true;
            return false;
        }
#ifdef Q_OS_UNIX
        // The open file stays usable without its name, and nothing is left behind on a crash
        // or at exit (the budget itself is never destroyed).
        QFile::remove(file->fileName());
#endif
        spillFile = std::move(file);
        // Once the application object is gone the file is closed, and detach() and unspill() then
        // meet a null spillFile, which both check.
        qAddPostRoutine([] { instance().spillFile.reset(); });
    }
    // unspill() moves the file position, so each write seeks to the end first. A short write
    // counts as a failure and leaves spillEnd and the payload as they were.
    if (!spillFile->seek(spillEnd) || spillFile->write(payload->data) != payload->data.size()) {
        appendLog(QStringLiteral("Can't write file %1:\n%2.")
                      .arg(spillFile->fileName(), spillFile->errorString()));
        spillFailed = true;
        return false;
    }
    payload->spillOffset = spillEnd;
    spillEnd += payload->data.size();
    spilled += payload->size;
    resident -= payload->data.size();
    payload->data = QByteArray();
    return true;
}

QByteArray UndoPayloadBudget::unspill(const UndoPayload *payload)
{
    QByteArray bytes;
    if (!spillFile || !spillFile->isOpen() || !spillFile->seek(payload->spillOffset)) {
        appendLog(QStringLiteral("Can't read the undo history's spill file."));
        return bytes;
    }
    bytes = spillFile->read(payload->size);
    if (bytes.size() != payload->size) {
        appendLog(QStringLiteral("Can't read the undo history's spill file."));
        bytes.clear();
    }
    return bytes;
}

UndoPayload::~UndoPayload()
{
    UndoPayloadBudget::instance().detach(this);
}

void UndoPayload::store(const QByteArray &bytes, bool compressible)
{
    UndoPayloadBudget &budget = UndoPayloadBudget::instance();
    // Must precede the changes to data and size, as detach() subtracts the old values. Attaching
    // again also makes this payload the newest.
    budget.detach(this);
    compressed = compressible && bytes.size() > UndoPayloadBudget::CompressAbove;
    data = compressed ? qCompress(bytes, 1) : bytes;
    size = data.size();
    if (size > 0)
        budget.attach(this);
}

QByteArray UndoPayload::load() const
{
    if (size == 0)
        return QByteArray();
    const QByteArray stored = isSpilled() ? UndoPayloadBudget::instance().unspill(this) : data;
    // Empty bytes here mean a failed read, so there is nothing to unpack.
    if (!compressed || stored.isEmpty())
        return stored;
    return qUncompress(stored);
}
