/*
 * Numeric codes that let code holding only a generic handle tell which class it points to and
 * which wider kinds that class belongs to. The codes are built from bits, so hasBits() settles a
 * family with one mask, while comparing for equality picks out a single class. The bits chosen for
 * a new code therefore decide which families it joins.
 */
#pragma once

#include <QtGlobal>

// Type codes of the document classes. Bit 0x1000000 marks a document object; families are
// tested with (code & mask) == mask.
namespace ClassIds {
constexpr quint32 DocumentObject = 0x01000000u;
// Layers, templates and strokes groups pass this mask too, and so do Segment to Stripe: 0x01000501
// & 0x01000100 gives 0x01000100.
constexpr quint32 GroupFamily = 0x01000100u;
constexpr quint32 LayerFamily = 0x01000180u;
// Needs bit 0x2 besides the layer bits: 0x182, 0x186 and 0x187 pass, but 0x181, 0x184 and 0x185 do
// not.
constexpr quint32 SectionFamily = 0x01000182u;
constexpr quint32 TemplateFamily = 0x01001100u;
constexpr quint32 CurveFamily = 0x01002400u;
constexpr quint32 StrokesGroupFamily = 0x01004100u;

// Lacks the document bit, so it fails every family mask above.
constexpr quint32 Component = 0x00000502u;
// BackgroundData::classId() returns this number as a literal, so the two must change together.
constexpr quint32 Background = 0x01000001u;
constexpr quint32 Paper = 0x01000002u;
constexpr quint32 Document = 0x01000003u;
constexpr quint32 Braid = 0x01000008u;
constexpr quint32 Ribbon = 0x01000009u;
constexpr quint32 Group = 0x01000100u;
constexpr quint32 CurlMesh = 0x01000102u;
constexpr quint32 MaskGroup = 0x01000103u;
constexpr quint32 OrvexProject = 0x01000110u;
constexpr quint32 Project = 0x01000111u;
constexpr quint32 PresetTemplate = 0x01000112u;
constexpr quint32 PresetsPackage = 0x01000113u;
constexpr quint32 Layer = 0x01000180u;
constexpr quint32 WorkingLayer = 0x01000181u;
constexpr quint32 SectionLayer = 0x01000182u;
constexpr quint32 OrvexLayer = 0x01000184u;
constexpr quint32 SourceLayer = 0x01000185u;
constexpr quint32 MaskedLayer = 0x01000186u;
constexpr quint32 HiddenLayer = 0x01000187u;
// isPicture() clears bit 0 before comparing, so this code must stay even and BigPict one above it.
constexpr quint32 Pict = 0x01000200u;
constexpr quint32 BigPict = 0x01000201u;
// Without bit 0x2000 this is outside CurveFamily.
constexpr quint32 GraphFunc = 0x01000400u;
constexpr quint32 Segment = 0x01000501u;
constexpr quint32 Path = 0x01000503u;
constexpr quint32 Row = 0x01000504u;
constexpr quint32 RowDescriptor = 0x01000505u;
constexpr quint32 Stripe = 0x01000506u;
constexpr quint32 NodeXY = 0x01000800u;
constexpr quint32 SplNode = 0x01000801u;
constexpr quint32 BzNode = 0x01000802u;
constexpr quint32 StrokesTemplate = 0x01001100u;
constexpr quint32 LinearTemplate = 0x01001101u;
constexpr quint32 SigmoidTemplate = 0x01001102u;
constexpr quint32 CircleTemplate = 0x01001103u;
constexpr quint32 RadialTemplate = 0x01001104u;
constexpr quint32 SpiralTemplate = 0x01001105u;
constexpr quint32 HalftoneTemplate = 0x01001106u;
constexpr quint32 OutlinesTemplate = 0x01001107u;
constexpr quint32 PeanoTemplate = 0x01001108u;
constexpr quint32 TracedAreaTemplate = 0x01001109u;
constexpr quint32 FreeCurveTemplate = 0x0100110Au;
constexpr quint32 Curve = 0x01002400u;
constexpr quint32 BoundFunc = 0x01002401u;
constexpr quint32 Line = 0x01002402u;
constexpr quint32 BSpline = 0x01002403u;
constexpr quint32 Spline = 0x01002404u;
constexpr quint32 Bezier = 0x01002405u;
constexpr quint32 MeshRoundedRectMask = 0x01002406u;
constexpr quint32 Shape = 0x01002407u;
// Without bit 0x100 this fails both StrokesGroupFamily and GroupFamily.
constexpr quint32 StrokesRenderData = 0x01004001u;
constexpr quint32 StrokesGroup = 0x01004100u;
constexpr quint32 FreeMesh = 0x01004101u;
constexpr quint32 Gallery = 0x01008001u;
} // namespace ClassIds
