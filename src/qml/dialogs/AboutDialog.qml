pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Help > About Quillaby: the version, the licence and the libraries used.
ThemedDialog {
    id: dialog

    objectName: "about-dialog"
    initialFocus: closeButton
    title: qsTr("About Quillaby")
    closePolicy: Popup.CloseOnEscape
    width: Math.min(480, (parent ? parent.width : 480) - 40)

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            objectName: "about-version"
            text: qsTr("Quillaby %1").arg(Support.version)
            textStyle: Theme.headline
            Layout.fillWidth: true
        }
        StyledText {
            text: qsTr("Frees space and tidies your photos, contacts and folders, entirely on this computer.")
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "about-licence"
            text: qsTr("Licence: %1").arg(Support.licence)
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "about-libraries"
            text: qsTr("Built with %1.").arg(Support.libraries.join(", "))
            textStyle: Theme.footnote
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        ProminentButton {
            id: closeButton
            objectName: "about-close"
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
