#pragma once

// Rendering a template is a chain of stages: base generation, bas-relief, thickness, continuity,
// colour. An edit names the level of the first stage it affects; that stage and every stage after
// it must run again. A render request carries the same numbers as a bit set, so a caller can ask
// for fewer stages than the dirty flags would allow.
namespace Invalidation {

enum Level {
    BaseLevel = 1,       // base curves changed: generate again and redo everything
    BasreliefLevel = 2,  // bas-relief, thickness and colour
    ThicknessLevel = 4,  // thickness and colour
    ContinuityLevel = 8, // continuity, bas-relief, thickness and colour
    ColorLevel = 32,     // colour only
    EverythingLevel = 47,
};

// The five dirty flags of a template, in the order the template declares them.
struct DirtyFlags
{
    bool base = false;
    bool basrelief = false;
    bool continuity = false;
    bool thickness = false;
    bool color = false;

    constexpr bool any() const { return base || basrelief || continuity || thickness || color; }
    friend constexpr bool operator==(const DirtyFlags &a, const DirtyFlags &b)
    {
        return a.base == b.base && a.basrelief == b.basrelief && a.continuity == b.continuity &&
               a.thickness == b.thickness && a.color == b.color;
    }
};

// The flags an invalidation at this level raises; a level outside the table raises none.
constexpr DirtyFlags flagsForLevel(int level)
{
    switch (level) {
    case BaseLevel:
    case EverythingLevel:
        return {true, true, true, true, true};
    case ContinuityLevel:
        return {false, true, true, true, true};
    case BasreliefLevel:
        return {false, true, false, true, true};
    case ThicknessLevel:
        return {false, false, false, true, true};
    case ColorLevel:
        return {false, false, false, false, true};
    default:
        return {};
    }
}

// Bits of a render request.
enum RequestFlag {
    RequestBase = 0x01,
    RequestThickness = 0x02 | 0x04, // either bit asks for the thickness pass
    RequestContinuity = 0x08,
    RequestColor = 0x20,
    RequestAll = 47,
};

constexpr bool requestsBase(unsigned request)
{
    return request & RequestBase;
}
constexpr bool requestsThickness(unsigned request)
{
    return request & RequestThickness;
}
constexpr bool requestsContinuity(unsigned request)
{
    return request & RequestContinuity;
}
constexpr bool requestsColor(unsigned request)
{
    return request & RequestColor;
}
// A request of exactly "base" stops each template right after its base generation.
constexpr bool requestsBaseOnly(unsigned request)
{
    return request == RequestBase;
}

// Bits of a kind's pass mask: the passes it takes part in. 0x01 and 0x04 are set by several
// kinds but tested by no pass.
enum PassFlag {
    PassContinuity = 0x02,
    PassThickness = 0x08,
    PassColor = 0x10,
    PassBasrelief = 0x20,
};

// The pass masks the kinds start with.
enum KindPassMask {
    LinearFamilyPasses = 0x3f, // linear, wave, circle, radial, spiral, Peano, plug-ins
    HalftonePasses = 0x3b,
    FreeCurvePasses = 0x3e,
    OutlinesPasses = 0x1f,
    TracedAreaPasses = 0x11,
};

} // namespace Invalidation
