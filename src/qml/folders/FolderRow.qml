pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// One chosen folder: its path on one line, shortened in the middle when too
// long, whether its files are always kept, and the button that takes it off
// the list.
RowLayout {
    id: row

    required property string path
    required property int index
    property bool removable: true
    // Its files are always kept.
    property bool reference: false

    signal removeClicked()
    signal referenceToggled(bool on)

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
    CheckBox {
        id: keep
        objectName: "reference-folder-" + row.index
        text: qsTr("Keep everything here")
        checked: row.reference
        enabled: row.removable
        font.pixelSize: Theme.footnote.size
        palette.highlight: Theme.brand
        palette.windowText: Theme.primaryText
        Accessible.name: qsTr("Keep everything in %1").arg(row.path)
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Files in this folder are never marked and are kept in every group.")
        ToolTip.delay: 600
        onToggled: row.referenceToggled(checked)
        Keys.onReturnPressed: toggle(), toggled()
        Keys.onEnterPressed: toggle(), toggled()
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
