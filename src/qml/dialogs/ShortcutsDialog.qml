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
    title: "Keyboard Shortcuts"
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
                "Tab, Shift+Tab", "Move between controls",
                "Up, Down", "Move through the sidebar",
                "Space, Enter", "Press the focused button",
                "F5 or Ctrl+R", "Scan again",
                "Ctrl+,", "Settings",
                "F1", "These shortcuts",
                "Escape", "Close a dialog",
                "Ctrl+Q", "Quit"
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
            text: "Close"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
