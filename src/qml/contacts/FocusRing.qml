pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Quillaby.Ui

// The ring drawn around a control that has the keyboard focus.
Rectangle {
    required property T.Control control

    anchors.fill: parent
    anchors.margins: -3
    radius: 10
    color: "transparent"
    border.width: 2
    border.color: Theme.blue
    visible: control.visualFocus
}
