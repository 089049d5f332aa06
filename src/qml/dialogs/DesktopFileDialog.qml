pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import Quillaby.App

// Asks for one folder or file with the desktop's own chooser, through the
// XDG desktop portal. Where no portal answers, Qt's dialog asks instead: the
// platform theme's native one where the desktop has one, else Qt Quick's
// own, which takes the window's colours.
QtObject {
    id: chooser

    property string title
    property bool selectFolder: true
    property url currentFolder
    // Qt's form: "vCard files (*.vcf *.vcard)".
    property var nameFilters: []
    // The objectName of the dialog that asks when there is no portal.
    property string fallbackName

    signal chosen(url location)

    function open() {
        portal.open()
    }

    readonly property PortalFileChooser portal: PortalFileChooser {
        title: chooser.title
        selectFolder: chooser.selectFolder
        currentFolder: chooser.currentFolder
        nameFilters: chooser.nameFilters
        onAccepted: location => chooser.chosen(location)
        onUnavailable: chooser.selectFolder ? chooser.folderDialog.open() : chooser.fileDialog.open()
    }

    readonly property FolderDialog folderDialog: FolderDialog {
        objectName: chooser.selectFolder ? chooser.fallbackName : ""
        title: chooser.title
        currentFolder: chooser.currentFolder
        onAccepted: chooser.chosen(selectedFolder)
    }

    readonly property FileDialog fileDialog: FileDialog {
        objectName: chooser.selectFolder ? "" : chooser.fallbackName
        title: chooser.title
        currentFolder: chooser.currentFolder
        fileMode: FileDialog.OpenFile
        nameFilters: chooser.nameFilters
        onAccepted: chooser.chosen(selectedFile)
    }
}
