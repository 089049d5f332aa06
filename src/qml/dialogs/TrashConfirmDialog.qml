pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.App
import Quillaby.Ui

// Asks before items are moved to the Trash; shown while the prompt has a
// question. Closing it counts as "Cancel".
ThemedDialog {
    id: dialog

    required property QmlConfirmPrompt prompt

    objectName: "trash-confirm"
    title: prompt.text
    closePolicy: Popup.CloseOnEscape
    width: Math.min(420, (parent ? parent.width : 420) - 40)
    // Follows the prompt: open while it has a question, closed otherwise.
    function follow() {
        if (prompt.pending && !opened)
            open()
        else if (!prompt.pending && opened)
            close()
    }
    Component.onCompleted: follow()
    Connections {
        target: dialog.prompt
        function onChanged() { dialog.follow() }
    }
    onRejected: prompt.cancel()
    initialFocus: cancel

    StyledText {
        width: parent.width
        objectName: "trash-confirm-note"
        text: dialog.prompt.count === 1 ? qsTr("You can get it back from the Trash.")
                                        : qsTr("You can get them back from the Trash.")
    }

    footer: DialogButtons {
        BorderedButton {
            id: cancel
            objectName: "trash-cancel"
            text: qsTr("Cancel")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        ProminentButton {
            objectName: "trash-confirm-move"
            text: qsTr("Move to Trash")
            Accessible.name: text
            tint: Theme.deleteRed
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.prompt.confirm()
        }
    }
}
