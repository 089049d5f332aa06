pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.Ui

// A rounded, tinted container that stacks its content to the leading edge.
Rectangle {
    id: card

    property color tint: Theme.brand
    default property alias content: stack.data

    implicitHeight: stack.implicitHeight + 32
    radius: Theme.cardRadius
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.10)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.25)

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
    }
}
