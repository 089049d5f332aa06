pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// The segmented choice between the two results of a folder search.
RowLayout {
    id: choice

    property bool showSimilar: false
    property int duplicateGroups: 0
    property int similarGroups: 0

    signal chosen(bool similar)

    spacing: 0
    Accessible.role: Accessible.PageTabList

    component Segment: Button {
        id: segment
        property bool first: false
        property bool on: false
        Accessible.checkable: true
        Accessible.checked: on
        Accessible.name: text
        Accessible.role: Accessible.PageTab
        hoverEnabled: true
        font.pixelSize: Theme.callout.size
        padding: 5
        horizontalPadding: 14
        Layout.fillWidth: true
        Layout.preferredWidth: 210
        contentItem: Text {
            text: segment.text
            font: segment.font
            color: segment.on ? Theme.textOnBrand : Theme.primaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            implicitHeight: 28
            radius: 7
            color: segment.on ? Theme.selection
                              : segment.hovered ? Theme.hoverWash : Theme.panelBackground
            border.width: 1
            border.color: segment.on ? Theme.selection : Theme.separator
            // Square inner corners, so the two segments read as one control.
            Rectangle {
                width: parent.radius
                height: parent.height
                x: segment.first ? parent.width - width : 0
                color: parent.color
                border.width: 0
                Rectangle { width: parent.width; height: 1; color: parent.parent.border.color }
                Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: parent.parent.border.color }
            }
        }
    }

    Segment {
        objectName: "show-exact"
        first: true
        on: !choice.showSimilar
        text: qsTr("Exact duplicates (%1)").arg(choice.duplicateGroups)
        onClicked: choice.chosen(false)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
    Segment {
        objectName: "show-similar"
        on: choice.showSimilar
        text: qsTr("Similar images (%1)").arg(choice.similarGroups)
        onClicked: choice.chosen(true)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
