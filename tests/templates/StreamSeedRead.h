#pragma once

#include "model/GraphicsData.h"
#include "model/ObjStreamReader.h"

#include <gtest/gtest.h>

#include <QFile>

// Reads one of the stream seeds (tests/data/fuzz/stream, most of them written by
// scripts/make-stream-fixtures.py from the record layouts, apart from the reader) with the real
// kinds, and checks at the end that every object the read made is freed.
struct SeedRead
{
    explicit SeedRead(const char *name)
    {
        ObjStreamReader::clearClassTranslation();
        liveBefore = GraphicsData::liveCount();
        QFile file(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/stream/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return;
        ObjStreamReader reader(&file);
        ok = reader.readHeader() && reader.readObject(root);
        version = reader.version();
    }
    ~SeedRead()
    {
        if (root)
            root->dispose();
        root.reset();
        EXPECT_EQ(GraphicsData::liveCount(), liveBefore);
    }
    SeedRead(const SeedRead &) = delete;
    SeedRead &operator=(const SeedRead &) = delete;

    bool ok = false;
    int version = 0;
    vxGraphics root;
    int liveBefore = 0;
};
