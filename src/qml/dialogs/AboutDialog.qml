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
    title: "About Quillaby"
    closePolicy: Popup.CloseOnEscape
    width: Math.min(480, (parent ? parent.width : 480) - 40)

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            objectName: "about-version"
            text: "Quillaby " + Support.version
            textStyle: Theme.headline
            Layout.fillWidth: true
        }
        StyledText {
            text: "Frees space and tidies your photos, contacts and folders, entirely on this computer."
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "about-licence"
            text: "Licence: " + Support.licence
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "about-libraries"
            text: "Built with " + Support.libraries.join(", ") + "."
            textStyle: Theme.footnote
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        ProminentButton {
            id: closeButton
            objectName: "about-close"
            text: "Close"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
