#pragma once

#include <QByteArray>
#include <QVector>

#include <memory>

class QFile;
class UndoPayload;

// The memory bound of the undo history. The history has no step limit, and a step may keep whole
// objects (a mask edit of an A4 page at 300 dpi keeps tens of megabytes), so the bytes the
// commands keep are counted here: once they pass the limit, the oldest payloads move to a
// temporary file in the cache folder and come back from it when their step is undone or redone.
// The payload stored last always stays in memory. QUndoStack cannot drop its oldest commands,
// and takes a step limit only while it is empty, so the bound lives in the payloads themselves.
//
// THREAD-SAFETY: GUI thread only, as the commands that own the payloads.
class UndoPayloadBudget
{
public:
    // The limit is the setting "undo_payload_budget_mib" (organisation "tessarin_config"),
    // 256 MiB when it is missing or not a positive number.
    static UndoPayloadBudget &instance();
    static constexpr qint64 DefaultLimit = qint64(256) << 20;
    // Text payloads above this size are kept compressed.
    static constexpr int CompressAbove = 64 << 10;

    qint64 limit() const { return limitBytes; }
    void setLimit(qint64 bytes);
    // Bytes of every live payload held in memory.
    qint64 residentBytes() const { return resident; }
    qint64 spilledBytes() const { return spilled; }
    int payloadCount() const { return payloads.size(); }

private:
    friend class UndoPayload;
    UndoPayloadBudget();
    ~UndoPayloadBudget();

    void attach(UndoPayload *payload);
    void detach(UndoPayload *payload);
    void changed(qint64 delta) { resident += delta; }
    // Moves the oldest payloads to the spill file until the resident bytes fit the limit.
    void enforce();
    bool spill(UndoPayload *payload);
    QByteArray unspill(const UndoPayload *payload);

    qint64 limitBytes = DefaultLimit;
    qint64 resident = 0;
    qint64 spilled = 0;
    QVector<UndoPayload *> payloads; // oldest first
    std::unique_ptr<QFile> spillFile;
    qint64 spillEnd = 0;
    bool spillFailed = false;
};

// One block of bytes a command keeps for its undo or redo: raw data, or text that is compressed
// above UndoPayloadBudget::CompressAbove. Storing counts it in the budget.
class UndoPayload
{
public:
    UndoPayload() = default;
    ~UndoPayload();
    UndoPayload(const UndoPayload &) = delete;
    UndoPayload &operator=(const UndoPayload &) = delete;

    void store(const QByteArray &bytes, bool compressible = true);
    // The bytes as stored, read back from the spill file when they were moved there; empty for
    // an empty payload or a spill file that cannot be read (logged).
    QByteArray load() const;
    bool isEmpty() const { return size == 0; }
    bool isSpilled() const { return spillOffset >= 0; }
    bool isCompressed() const { return compressed; }
    qint64 residentSize() const { return data.size(); }

private:
    friend class UndoPayloadBudget;
    QByteArray data;
    qint64 size = 0; // stored size (compressed or not)
    qint64 spillOffset = -1;
    bool compressed = false;
    bool attached = false;
};
