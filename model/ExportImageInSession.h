#pragma once

#include <QString>

class ExportContext;
class GraphicsBaseData;

// GraphicsBaseData::exportImage for a worker thread inside a session of the document guard (the
// batch): the session keeps the GUI thread and the render thread out already, and a hold taken
// from inside it would wait for itself.
bool exportImageInSession(GraphicsBaseData &object, const QString &fileName,
                          const ExportContext &context);
