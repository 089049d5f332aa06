pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// One chosen folder: its path on one line, shortened in the middle when too
// long, and the button that takes it off the list.
RowLayout {
    id: row

    required property string path
    required property int index
    property bool removable: true

    signal removeClicked()

    spacing: 8

    Symbol {
        name: "folder.fill"
        size: Theme.body.size + 2
        color: Theme.brand
    }
    StyledText {
        objectName: "folder-path-" + row.index
        text: row.path
        wrapMode: Text.NoWrap
        elide: Text.ElideMiddle
        Layout.fillWidth: true
    }
    ToolButton {
        id: remove
        objectName: "remove-folder-" + row.index
        enabled: row.removable
        Accessible.name: qsTr("Remove %1").arg(row.path)
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Remove from the list")
        ToolTip.delay: 600
        implicitWidth: 28
        implicitHeight: 28
        contentItem: Symbol {
            name: "xmark.circle.fill"
            size: Theme.body.size + 4
            color: Theme.deleteRed
            opacity: remove.enabled ? (remove.hovered ? 1 : 0.85) : 0.35
        }
        background: Item {}
        onClicked: row.removeClicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
