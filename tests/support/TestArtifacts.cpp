/*
 * Builds an artifact's path and creates its folder, not the file.
 */
#include "TestArtifacts.h"

#include <QDir>

QString testArtifactPath(const QString &area, const QString &fileName)
{
    const QString folder = QStringLiteral(TESSARIN_TEST_ARTIFACTS_DIR "/") + area;
    // mkpath also succeeds when the folder exists.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}
