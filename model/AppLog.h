#pragma once

#include <QString>

// Appends one line (ended by CR LF) to "log.txt" and writes it to the debug output.
void appendLog(const QString &text);
