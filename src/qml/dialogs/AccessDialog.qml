pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Asks whether Quillaby may read a photo folder; shown while the prompt has
// a question. Closing it (Escape, Cancel) answers nothing: an earlier
// answer stays.
ThemedDialog {
    id: dialog

    required property QmlAccessPrompt prompt

    objectName: "access-dialog"
    title: qsTr("Allow Quillaby to see your photos?")
    closePolicy: Popup.CloseOnEscape
    width: Math.min(560, (parent ? parent.width : 560) - 40)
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
    initialFocus: allowButton

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            text: qsTr("Quillaby looks at the photos and videos in this folder to find what you could clean up. Nothing leaves this device.")
            Layout.fillWidth: true
        }
        SymbolLabel {
            objectName: "access-folder"
            symbol: "folder"
            text: dialog.prompt.folder
            color: Theme.brandText
            Layout.fillWidth: true
        }
    }

    footer: DialogButtons {
        BorderedButton {
            objectName: "access-choose-folder"
            text: qsTr("Choose another folder\u2026")
            Accessible.name: qsTr("Choose another folder")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.chooser.open()
        }
        BorderedButton {
            objectName: "access-cancel"
            text: qsTr("Cancel")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        BorderedButton {
            objectName: "access-deny"
            text: qsTr("Don't Allow")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.NoRole
            onClicked: dialog.prompt.deny()
        }
        ProminentButton {
            id: allowButton
            objectName: "access-allow"
            text: qsTr("Allow")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.prompt.allow()
        }
    }

    property DesktopFileDialog chooser: DesktopFileDialog {
        title: qsTr("Choose your photo folder")
        currentFolder: dialog.prompt.folderUrl
        onChosen: location => dialog.prompt.chooseFolder(location)
    }
}
