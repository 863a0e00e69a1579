/*
 * Gives every object parameter, picture link and property group a number, and publishes the
 * numbers as enums that Qt can look up by name. Two row tables are expanded into the enums
 * PropertiesEnum and Controls, while a few ids are written straight into the first. For grouped
 * ids the group number sits in bits 16 to 23 of both forms: 0x13050024 (DashTreshold) and
 * 0x2050000 (DashesControl) both give 5 from (id >> 16) & 0xff. The two functions at the end
 * derive the ids of a parameter's bounds from its own id.
 */
#pragma once

#include <QObject>

// Ids by which panels, the QML bridge, undo commands, presets and the template kinds read and
// write the parameters of document objects. 0x110000NN: template parameters; 0x13GG00NN:
// properties of property group GG; 0x2GG0000: a property-group code that is also the id of the
// group's main value. An id plus 0x20000000 names its lower bound and plus 0x40000000 its upper
// bound; those bound ids are answered by the data bridge from its settings, never by objects.
//
// The tables are X-macros so that the QML data provider can publish the very same keys as enums
// of its own type (QML reads them as DataProvider.<key>) without a second list to keep in step.
#define TESSARIN_PROPERTY_IDS(X)                                                                   \
    X(Interval, 0x11000001)                                                                        \
    X(IntervalMinValue, 0x31000001)                                                                \
    X(IntervalMaxValue, 0x51000001)                                                                \
    X(Angle, 0x11000002)                                                                           \
    X(Middle, 0x11000003)                                                                          \
    X(Dispersion, 0x11000004)                                                                      \
    X(Wave, 0x11000005)                                                                            \
    X(Fading, 0x11000006)                                                                          \
    X(Period, 0x11000007)                                                                          \
    X(Phase, 0x11000008)                                                                           \
    X(CenterX, 0x11000009)                                                                         \
    X(CenterY, 0x1100000a)                                                                         \
    X(Radius, 0x1100000b)                                                                          \
    X(AmplitudeStart, 0x11000005)                                                                  \
    X(AmplitudeEnd, 0x11000006)                                                                    \
    X(Auto, 0x1100000c)                                                                            \
    X(AutoRnd, 0x1100000d)                                                                         \
    X(Detailing, 0x1100000e)                                                                       \
    X(Smoothness, 0x1100000f)                                                                      \
    X(ClearingLevel, 0x11000010)                                                                   \
    X(ContinuityUpLimit, 0x13010011)                                                               \
    X(ContinuityDownLimit, 0x13010012)                                                             \
    X(ContinuityInverted, 0x1301001f)                                                              \
    X(ContinuityBreakStyle, 0x13010020)                                                            \
    X(BaseThickness, 0x13020013)                                                                   \
    X(MaskOpacity, 0x13080014)                                                                     \
    X(MaskTolerance, 0x13080015)                                                                   \
    X(MaskOn, 0x13080016)                                                                          \
    X(MaskIsTrnsparent, 0x13080017)                                                                \
    X(Averaging, 0x11000018)                                                                       \
    X(CellSize, 0x11000019)                                                                        \
    X(Rotation, 0x1100001a)                                                                        \
    X(ParityPos, 0x1100001b)                                                                       \
    X(TypeRotation, 0x1100001c)                                                                    \
    X(TypeMorphing, 0x1100001d)                                                                    \
    X(HalftoneItems, 0x1100001e)                                                                   \
    X(SelectedPreview, 0x11000021)                                                                 \
    X(ThicknessInverted, 0x13020022)                                                               \
    X(ThicknessMax, 0x13020023)                                                                    \
    X(ThicknessMaxValue, 0x42020000)                                                               \
    X(ThicknessMinValue, 0x22020000)                                                               \
    X(DashTreshold, 0x13050024)                                                                    \
    X(DashMax, 0x13050025)                                                                         \
    X(DashMin, 0x13050026)                                                                         \
    X(DashSpaceMax, 0x13050027)                                                                    \
    X(DashSpaceMin, 0x13050028)                                                                    \
    X(DashInverted, 0x13050029)                                                                    \
    X(DashEnabled, 0x13050030)                                                                     \
    X(TerminalNodes, 0x13030031)                                                                   \
    X(TerminalNodesMax, 0x53030031)                                                                \
    X(SmoothThickness, 0x13030032)                                                                 \
    X(ThicknessCurvature, 0x13030033)                                                              \
    X(PeanoDepth, 0x11000039)                                                                      \
    X(BasreliefRise, 0x13060034)                                                                   \
    X(BasreliefSmooth, 0x13060035)                                                                 \
    X(BasreliefFront, 0x13060036)                                                                  \
    X(BasreliefRandom, 0x13060037)                                                                 \
    X(BasreliefEnabled, 0x13060038)                                                                \
    X(Color, 0x2040000)                                                                            \
    X(ColorMode, 0x11000040)                                                                       \
    X(Thickness, 0x2020000)                                                                        \
    X(ConvolutionType, 0x11000053)                                                                 \
    X(OutlinesType, 0x11000057)                                                                    \
    X(ExpandLines, 0x11000054)                                                                     \
    X(CurveCup, 0x11000055)                                                                        \
    X(ThickCup, 0x11000056)                                                                        \
    X(Shear, 0x11000105)                                                                           \
    X(EdgedDashesTemplate, 0x11000203)                                                             \
    X(IsEnabled, 0x100002)

// Property-group codes: the panels show a group for an object whose propertyIds contain it.
#define TESSARIN_CONTROL_CODES(X)                                                                  \
    X(ContinuityControl, 0x2010000)                                                                \
    X(ThicknessControl, 0x2020000)                                                                 \
    X(StyleControl, 0x2030000)                                                                     \
    X(ColorControl, 0x2040000)                                                                     \
    X(DashesControl, 0x2050000)                                                                    \
    X(BasreliefControl, 0x2060000)                                                                 \
    X(PropertiesControl, 0x2070000)                                                                \
    X(MaskControl, 0x2080000)                                                                      \
    X(ControlsCount, 8)                                                                            \
    X(TemplateType, 0x2090000)

// Turns a row such as X(Angle, 0x11000002) into "Angle = 0x11000002,". Each value is explicit, so
// rows can be moved without renumbering anything, and the comma it ends with lets further
// enumerators follow the expanded table.
#define TESSARIN_ENUM_ENTRY(name, value) name = value,

namespace PropertyIds {
// Declares the meta-object that the Q_ENUM_NS lines below register with. A namespace has no
// Q_OBJECT to provide one, and moc must process this header for its definition to exist.
Q_NAMESPACE

enum PropertiesEnum {
    // Some names share a value: Wave and AmplitudeStart are both 0x11000005, Fading and
    // AmplitudeEnd both 0x11000006. An id alone therefore does not tell which is meant, and a
    // switch that lists both names of a pair does not compile. Check the table for a number before
    // adding a row, because the compiler accepts duplicates silently.
    TESSARIN_PROPERTY_IDS(TESSARIN_ENUM_ENTRY)

    // Picture links of a template: the group's picture (read only) and the sampling pictures
    // that override it for single passes.
    GroupPict = 0x11000100,
    // This id and the next three are the links that ClearSourceImages empties in each object it
    // visits. It names them one by one, so a further sampling picture has to be added there too.
    // The number after them, 0x11000105, is already taken by Shear.
    ContinuityPict = 0x11000101,
    BasreliefPict = 0x11000102,
    // The last digit does not follow the group number: thickness is group 2 but has 3 here, and
    // dashes are group 5 but have 4. The link id cannot be computed from a group code.
    ThicknessPict = 0x11000103,
    DashesPict = 0x11000104,

    // Strokes groups.
    MaskChanged = 10,
    // Like MaskChanged, a plain small number outside the coded ranges. Its bits 16 to 23 are zero,
    // so it yields no property group.
    PictureDpi = 14,
};
// Makes names and values available through QMetaEnum. Looking up a name is unambiguous, but
// looking up a shared value such as 0x11000005 can return only one of its names.
Q_ENUM_NS(PropertiesEnum)

enum Controls { TESSARIN_CONTROL_CODES(TESSARIN_ENUM_ENTRY) };
// Registers ControlsCount and TemplateType along with the group codes, so a loop over the keys
// meets ten entries, one of them the plain number 8. That number is written out by hand and
// matches the eight codes listed before it; a new row does not change it.
Q_ENUM_NS(Controls)

constexpr quint32 LowerBoundOffset = 0x20000000u;
// The two offsets are single bits, 29 and 30, which are clear in the ids of parameters and groups.
// Adding one therefore never carries into the rest of the id, and the result still fits a signed
// 32-bit int: the highest bound in the table is 0x53030031.
constexpr quint32 UpperBoundOffset = 0x40000000u;

// For Interval, 0x11000001 becomes 0x31000001, which the table lists as IntervalMinValue; for
// Thickness, 0x2020000 becomes 0x22020000, ThicknessMinValue. Pass the parameter's own id, not a
// bound: applied twice, the function turns 0x11000001 into 0x51000001, the id of the upper bound.
constexpr quint32 lowerBoundId(quint32 id)
{
    return id + LowerBoundOffset;
}

// For Interval this gives 0x51000001, IntervalMaxValue, and for TerminalNodes 0x53030031,
// TerminalNodesMax. The table writes those bounds as literals, so a parameter that gets a new
// number needs its bound rows changed with it, or the computed and the named ids part.
constexpr quint32 upperBoundId(quint32 id)
{
    return id + UpperBoundOffset;
}
} // namespace PropertyIds
