import QtQuick 2.0
import QtQuick.Controls 1.0
import com.solvenar 1.0

Rectangle {
    id: rectangle1
    width: 640
    height: 480
    color: "#434650"

    QMLGLWidget {
        id: gLWidget
        color: "red"
        anchors.fill: parent
        anchors.margins: 8
    }
}
