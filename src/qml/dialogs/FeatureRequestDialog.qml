pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Shown with "Request a feature": the mail program opens with a prefilled
// message, and the address is here to copy when none does.
ThemedDialog {
    id: dialog

    // Whether the desktop took the mail location.
    property bool mailOpened: true

    objectName: "feature-request-dialog"
    initialFocus: closeButton
    title: qsTr("Request a feature")
    closePolicy: Popup.CloseOnEscape
    width: Math.min(460, (parent ? parent.width : 460) - 40)

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            objectName: "feature-request-note"
            text: dialog.mailOpened
                  ? qsTr("Your mail program opens with a message to fill in. If none opens, write to this address:")
                  : qsTr("No mail program is set up on this computer. Write to this address:")
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TextField {
                id: address
                objectName: "feature-request-address"
                text: Support.supportEmail
                readOnly: true
                selectByMouse: true
                color: Theme.primaryText
                Accessible.name: qsTr("Support address")
                Layout.fillWidth: true
            }
            BorderedButton {
                objectName: "feature-request-copy"
                text: qsTr("Copy")
                Accessible.name: qsTr("Copy the address")
                onClicked: {
                    address.selectAll()
                    address.copy()
                    copied.visible = true
                }
            }
        }
        StyledText {
            id: copied
            objectName: "feature-request-copied"
            visible: false
            text: qsTr("Copied.")
            textStyle: Theme.footnote
            color: Theme.secondaryText
        }
    }
    onOpened: copied.visible = false

    footer: DialogButtons {
        ProminentButton {
            id: closeButton
            objectName: "feature-request-close"
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
