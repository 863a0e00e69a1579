#pragma once

#include <QObject>

// Ids by which panels, the QML bridge, undo commands, presets and the template kinds read and
// write the parameters of document objects. 0x110000NN: template parameters; 0x13GG00NN:
// properties of property group GG; 0x2GG0000: a property-group code that is also the id of the
// group's main value. An id plus 0x20000000 names its lower bound and plus 0x40000000 its upper
// bound; those bound ids are answered by the data bridge from its settings, never by objects.
namespace PropertyIds {
Q_NAMESPACE

enum PropertiesEnum {
    IsEnabled = 0x100002,

    Interval = 0x11000001,
    Angle = 0x11000002,
    SelectedPreview = 0x11000021,
    ColorMode = 0x11000040,
    CurveCup = 0x11000055,
    ThickCup = 0x11000056,
    EdgedDashesTemplate = 0x11000203,

    // Picture links of a template: the group's picture (read only) and the sampling pictures
    // that override it for single passes.
    GroupPict = 0x11000100,
    ContinuityPict = 0x11000101,
    BasreliefPict = 0x11000102,
    ThicknessPict = 0x11000103,
    DashesPict = 0x11000104,

    ContinuityUpLimit = 0x13010011,
    ContinuityDownLimit = 0x13010012,
    ContinuityInverted = 0x1301001f,
    ContinuityBreakStyle = 0x13010020,

    BaseThickness = 0x13020013,
    ThicknessInverted = 0x13020022,
    ThicknessMax = 0x13020023,

    TerminalNodes = 0x13030031,
    SmoothThickness = 0x13030032,
    ThicknessCurvature = 0x13030033,

    DashTreshold = 0x13050024,
    DashMax = 0x13050025,
    DashMin = 0x13050026,
    DashSpaceMax = 0x13050027,
    DashSpaceMin = 0x13050028,
    DashInverted = 0x13050029,
    DashEnabled = 0x13050030,

    BasreliefRise = 0x13060034,
    BasreliefSmooth = 0x13060035,
    BasreliefFront = 0x13060036,
    BasreliefRandom = 0x13060037,
    BasreliefEnabled = 0x13060038,

    // Strokes groups.
    MaskChanged = 10,
    PictureDpi = 14,
    MaskOpacity = 0x13080014,
    MaskTolerance = 0x13080015,
    MaskOn = 0x13080016,
    MaskIsTrnsparent = 0x13080017,

    Thickness = 0x2020000,
    Color = 0x2040000,

    // Bound ids, answered by the data bridge.
    ThicknessMinValue = 0x22020000,
    IntervalMinValue = 0x31000001,
    ThicknessMaxValue = 0x42020000,
    IntervalMaxValue = 0x51000001,
    TerminalNodesMax = 0x53030031,
};
Q_ENUM_NS(PropertiesEnum)

// Property-group codes: the panels show a group for an object whose propertyIds contain it.
enum Controls {
    ContinuityControl = 0x2010000,
    ThicknessControl = 0x2020000,
    StyleControl = 0x2030000,
    ColorControl = 0x2040000,
    DashesControl = 0x2050000,
    BasreliefControl = 0x2060000,
    PropertiesControl = 0x2070000,
    MaskControl = 0x2080000,
    TemplateType = 0x2090000,
};
Q_ENUM_NS(Controls)

constexpr quint32 LowerBoundOffset = 0x20000000u;
constexpr quint32 UpperBoundOffset = 0x40000000u;

constexpr quint32 lowerBoundId(quint32 id)
{
    return id + LowerBoundOffset;
}

constexpr quint32 upperBoundId(quint32 id)
{
    return id + UpperBoundOffset;
}
} // namespace PropertyIds
