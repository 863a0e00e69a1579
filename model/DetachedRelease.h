#pragma once

#include "model/vxGraphics.h"

#include <QVector>

// Releases handles a command or the hub kept: a listed object that is out of the document (no
// parent) and held by nothing else has its children's and parts' links back to it cut, so that it
// is freed with what only it held. The caller drops its own other handles to them first.
void releaseDetachedObjects(QVector<vxGraphics> handles);
