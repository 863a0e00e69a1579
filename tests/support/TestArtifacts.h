#pragma once

#include <QString>

// Folder under <build>/test-artifacts/ where a test keeps the grabs and files it made, so that a
// person can look at them after the run. Made on first use.
QString testArtifactPath(const QString &area, const QString &fileName);
