/*
 * Builds a square grid from one half-side length, which setParameters reads back from the same
 * "size=" text that generate hands out.
 */
#include "RosetteGeneratorPlugin.h"

#include "meshes/FreeMeshData.h"

#include <QLabel>

RosetteGeneratorPlugin::RosetteGeneratorPlugin()
{
    new PluginNotifier(this);
}

void RosetteGeneratorPlugin::generate(FormApplyData &formData, QString &parameters)
{
    const double steps[3] = {-half, 0.0, half};
    formData.rows = 2;
    formData.columns = 2;
    formData.closed = false;
    // Node i of row k is (steps[i], steps[k]) and columns swap the two, so with half at 40 row 0
    // runs along y = -40.
    for (int k = 0; k < 3; ++k) {
        FormCurveData row;
        FormCurveData column;
        for (int i = 0; i < 3; ++i) {
            row.nodes.append(CurveNode(steps[i], steps[k], NodeKind::Anchor));
            column.nodes.append(CurveNode(steps[k], steps[i], NodeKind::Anchor));
            row.gridNodes.append(i);
            column.gridNodes.append(i);
        }
        formData.rowCurves.append(row);
        formData.columnCurves.append(column);
    }
    parameters = QStringLiteral("size=%1").arg(half);
}

void RosetteGeneratorPlugin::setParameters(const QString &text)
{
    last = text;
    // Other text is remembered but leaves half alone; an unparsable number makes it 0.
    if (text.startsWith(QLatin1String("size=")))
        half = text.mid(5).toDouble();
}

QWidget *RosetteGeneratorPlugin::widget()
{
    if (!editor)
        editor = new QLabel(QStringLiteral("Rosette"));
    return editor;
}
