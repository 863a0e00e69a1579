#pragma once

#include <QLoggingCategory>

// The program's debug chatter (timings, file names, passes started), one category a subsystem.
// Their debug messages are off by default so that a user's terminal shows only warnings and
// errors; QT_LOGGING_RULES turns them on, e.g. "tessarin.render.debug=true" or
// "tessarin.*.debug=true". Warnings and errors are never behind a category.
Q_DECLARE_LOGGING_CATEGORY(lcRender)  // "tessarin.render": render passes and their timings
Q_DECLARE_LOGGING_CATEGORY(lcPreview) // "tessarin.preview": preview passes
Q_DECLARE_LOGGING_CATEGORY(lcCanvas)  // "tessarin.canvas": painting the canvas
Q_DECLARE_LOGGING_CATEGORY(lcProject) // "tessarin.project": files read, saved and exported
Q_DECLARE_LOGGING_CATEGORY(lcStream)  // "tessarin.stream": the binary project stream's header
Q_DECLARE_LOGGING_CATEGORY(lcPresets) // "tessarin.presets": the presets package read at start
Q_DECLARE_LOGGING_CATEGORY(lcLog)     // "tessarin.log": the lines of log.txt, echoed
