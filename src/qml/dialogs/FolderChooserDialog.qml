pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Asks for the folders to look through; shown while the chooser has a
// request. The platform folder dialog picks one folder at a time, so this
// sheet gathers the picks, shows the request's message above them and
// confirms with the request's own prompt. Closing it cancels.
ThemedDialog {
    id: dialog

    required property QmlFolderChooser chooser

    objectName: "folder-chooser"
    closePolicy: Popup.CloseOnEscape
    width: Math.min(520, (parent ? parent.width : 520) - 40)
    // Follows the chooser: open while it has a request, closed otherwise.
    function follow() {
        if (chooser.pending && !opened)
            open()
        else if (!chooser.pending && opened)
            close()
    }
    Component.onCompleted: follow()
    Connections {
        target: dialog.chooser
        function onChanged() { dialog.follow() }
    }
    // A request waiting behind the one just answered opens the sheet again.
    onClosed: follow()
    onRejected: chooser.cancel()

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            objectName: "folder-chooser-message"
            text: dialog.chooser.message
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "folder-chooser-empty"
            visible: dialog.chooser.folders.length === 0
            text: qsTr("No folder added yet.")
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        ListView {
            objectName: "folder-chooser-list"
            visible: count > 0
            model: dialog.chooser.folders
            clip: true
            spacing: 4
            implicitHeight: Math.min(contentHeight, 200)
            Layout.fillWidth: true
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Chosen folders")
            function remove(index: int) { dialog.chooser.removeFolder(index) }

            delegate: RowLayout {
                id: row
                required property string modelData
                required property int index

                width: ListView.view.width
                spacing: 8
                SymbolLabel {
                    objectName: "folder-chooser-folder-" + row.index
                    symbol: "folder"
                    text: row.modelData
                    color: Theme.brand
                    Layout.fillWidth: true
                }
                BorderedButton {
                    objectName: "folder-chooser-remove-" + row.index
                    text: qsTr("Remove")
                    Accessible.name: qsTr("Remove %1").arg(row.modelData)
                    onClicked: row.ListView.view.remove(row.index)
                }
            }
        }
    }

    footer: DialogButtons {
        BorderedButton {
            objectName: "folder-chooser-add"
            text: dialog.chooser.multiple ? qsTr("Add Folder\u2026") : qsTr("Choose Folder\u2026")
            Accessible.name: dialog.chooser.multiple ? qsTr("Add Folder") : qsTr("Choose Folder")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                dialog.picker.currentFolder = dialog.chooser.lastFolderUrl
                dialog.picker.open()
            }
        }
        BorderedButton {
            objectName: "folder-chooser-cancel"
            text: qsTr("Cancel")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        ProminentButton {
            objectName: "folder-chooser-confirm"
            text: dialog.chooser.prompt
            Accessible.name: text
            enabled: dialog.chooser.folders.length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.chooser.accept()
        }
    }

    property DesktopFileDialog picker: DesktopFileDialog {
        fallbackName: "folder-chooser-picker"
        title: dialog.chooser.multiple ? qsTr("Add a folder") : qsTr("Choose a folder")
        onChosen: location => dialog.chooser.addFolder(location)
    }
}
