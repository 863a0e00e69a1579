#include "model/LogCategories.h"

// QtInfoMsg: debug messages off, everything from info up on, unless the rules say otherwise.
Q_LOGGING_CATEGORY(lcRender, "tessarin.render", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPreview, "tessarin.preview", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCanvas, "tessarin.canvas", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProject, "tessarin.project", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStream, "tessarin.stream", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPresets, "tessarin.presets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLog, "tessarin.log", QtInfoMsg)
