pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.Ui

// Asks before contacts are merged: a title, what happens, Cancel and the
// merge action. Escape or Cancel closes it and changes nothing.
ThemedDialog {
    id: dialog

    property string message
    property string actionText
    property string actionName
    signal confirmed()

    closePolicy: Popup.CloseOnEscape
    // Never below zero, also while the overlay has no size yet: a negative
    // width let the dialog size itself from its text, which loops.
    width: Math.max(0, Math.min(440, (parent ? parent.width : 440) - 40))
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)

    StyledText {
        objectName: dialog.objectName + "-message"
        // The content item's width: the dialog's less its padding, without
        // reading the dialog's own sizes (availableWidth made a binding loop
        // on the dialog's implicit height).
        width: parent ? parent.width : 0
        text: dialog.message
    }

    footer: DialogButtons {
        BorderedButton {
            id: cancel
            objectName: dialog.objectName + "-cancel"
            text: qsTr("Cancel")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        ProminentButton {
            id: action
            objectName: dialog.actionName
            text: dialog.actionText
            Accessible.name: text
            tint: Theme.blue
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
    }
}
