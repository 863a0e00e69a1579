#pragma once

#include "curves/CurveNode.h"
#include "model/vxGraphics.h"

#include <QVector>

#include <vector>

class StrokesTemplateData;

// Node buffers of the width functions that a template's strokes held when a render dropped them,
// kept for the template's next thickness pass to fill for its new strokes: a page's worth of
// samples is then neither allocated nor first touched again at every render.
//
// THREAD-SAFETY: any thread; a template's own buffers are kept and taken by the thread that
// renders it.
namespace WidthNodeBuffers {

// Keeps, in place of what the template kept before, the node buffers of the width functions of
// `dropped` strokes that nothing else holds, and empties `dropped`.
void keep(const StrokesTemplateData *owner, QVector<vxGraphics> &dropped);
// Hands over what the template kept, and forgets it.
std::vector<CurveNodeList> take(const StrokesTemplateData *owner);
// The number of buffers the template keeps.
int count(const StrokesTemplateData *owner);
// Lets go of what the template kept (it is going away).
void forget(const StrokesTemplateData *owner);

} // namespace WidthNodeBuffers
