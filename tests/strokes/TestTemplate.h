#pragma once

#include "strokes/StrokesTemplateData.h"

#include <QVector>

// A template kind for the tests: takes part in every pass and records every invalidation.
class TestTemplate : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x010011F0u;

    TestTemplate() { passMask = 0x3f; }

    static vxGraphics create() { return vxGraphics(new TestTemplate); }
    static TestTemplate *of(const vxGraphics &object) { return object.as<TestTemplate>(); }

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new TestTemplate; }
    void invalidate(int level) override
    {
        levels.append(level);
        if (log)
            log->append(qMakePair(objectId(), level));
        StrokesTemplateData::invalidate(level);
    }

    // Back to a clean state: no dirty flag, not changed, nothing recorded.
    void settle()
    {
        baseDirty = basreliefDirty = continuityDirty = thicknessDirty = colorDirty = false;
        updateState = UpdateClean;
        levels.clear();
    }

    QVector<int> levels;
    // Shared by several templates to see the order in which they were invalidated.
    QVector<QPair<quint32, int>> *log = nullptr;
};
