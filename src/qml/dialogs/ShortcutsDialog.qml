pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// Help > Keyboard Shortcuts (also F1): every key the window answers to.
ThemedDialog {
    id: dialog

    objectName: "shortcuts-dialog"
    initialFocus: closeButton
    title: qsTr("Keyboard Shortcuts")
    closePolicy: Popup.CloseOnEscape
    width: Math.min(460, (parent ? parent.width : 460) - 40)

    GridLayout {
        width: parent.width
        columns: 2
        columnSpacing: 24
        rowSpacing: 8

        Repeater {
            // Key, then what it does.
            model: [
                qsTr("Tab, Shift+Tab"), qsTr("Move between controls"),
                qsTr("Up, Down"), qsTr("Move through the sidebar"),
                qsTr("Space, Enter"), qsTr("Press the focused button"),
                qsTr("F5 or Ctrl+R"), qsTr("Scan again"),
                qsTr("Ctrl+,"), qsTr("Settings"),
                qsTr("F1"), qsTr("These shortcuts"),
                qsTr("Escape"), qsTr("Close a dialog"),
                qsTr("Ctrl+Q"), qsTr("Quit")
            ]
            delegate: StyledText {
                required property string modelData
                required property int index
                text: modelData
                // Keys on the left, what they do on the right.
                textStyle: index % 2 === 0 ? Theme.headline : Theme.body
            }
        }
    }

    footer: DialogButtons {
        ProminentButton {
            id: closeButton
            objectName: "shortcuts-close"
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
