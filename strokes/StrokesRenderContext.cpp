#include "strokes/StrokesRenderContext.h"

StrokesRenderContext::StrokesRenderContext() = default;
StrokesRenderContext::StrokesRenderContext(const StrokesRenderContext &other) = default;
StrokesRenderContext &StrokesRenderContext::operator=(const StrokesRenderContext &other) = default;
StrokesRenderContext::~StrokesRenderContext() = default;
