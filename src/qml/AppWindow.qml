pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.App
import Quillaby.Ui

// The one window: the sidebar and detail area, the Help menu and the dialogs
// the services ask for.
ApplicationWindow {
    id: window

    required property AppModel appModel
    required property ContactsModel contactsModel
    required property FolderModel folderModel
    required property QmlAccessPrompt accessPrompt
    required property QmlConfirmPrompt confirmPrompt
    required property QmlAddressBookChooser addressBookChooser
    required property QmlFolderChooser folderChooser

    title: root.navigation.title
    minimumWidth: 900
    minimumHeight: 600
    width: 1100
    height: 720
    color: Theme.windowBackground
    palette.highlight: Theme.brand

    menuBar: MenuBar {
        Menu {
            title: qsTr("&Help")
            MenuItem {
                objectName: "menu-request-feature"
                text: "Request a feature"
                Accessible.name: text
                onTriggered: Support.requestFeature()
            }
        }
    }

    MainRoot {
        id: root
        anchors.fill: parent
        appModel: window.appModel
        contactsModel: window.contactsModel
        folderModel: window.folderModel
    }

    AccessDialog {
        prompt: window.accessPrompt
    }
    TrashConfirmDialog {
        prompt: window.confirmPrompt
    }
    AddressBookDialog {
        chooser: window.addressBookChooser
    }
    FolderChooserDialog {
        chooser: window.folderChooser
    }
}
