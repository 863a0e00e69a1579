#pragma once

#include "model/GraphicsData.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Reads every fuzzing seed of one reader (tests/data/fuzz/<kind>) with read(bytes), which reads
// it as a program reads a file and takes apart what it gets, and checks that the seed leaves no
// document object alive.
template <class Read> void expectSeedsLeaveNothing(const char *kind, Read read)
{
    const QDir folder(QStringLiteral(TESSARIN_TEST_DATA_DIR "/fuzz/") + QLatin1String(kind));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int before = GraphicsData::liveCount();
        read(bytes);
        EXPECT_EQ(GraphicsData::liveCount(), before);
    }
}
