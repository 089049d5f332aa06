pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.App
import Quillaby.Ui

// The one window: the sidebar and detail area, the Help menu, the keyboard
// shortcuts, the focus ring and the dialogs the services ask for.
ApplicationWindow {
    id: window

    required property AppModel appModel
    required property ContactsModel contactsModel
    required property FolderModel folderModel
    required property QmlAccessPrompt accessPrompt
    required property QmlConfirmPrompt confirmPrompt
    required property QmlAddressBookChooser addressBookChooser
    required property QmlFolderChooser folderChooser
    // This session's deletions, for Undo; null offers none.
    property TrashHistory trashHistory: null

    // What screens reach through ApplicationWindow.window.
    readonly property Navigation navigation: root.navigation

    function openSettings() {
        root.navigation.select("settings")
    }
    // Hands the feature-request mail to the mail program and shows the
    // address too, so that it can be copied when no mail program opens.
    function requestFeature() {
        featureRequest.mailOpened = Support.requestFeature()
        featureRequest.open()
    }
    // The control that keyboard focus is on, when it got there by keyboard.
    readonly property Item keyboardFocusItem: {
        const item = activeFocusItem
        return item && item.visualFocus === true ? item : null
    }
    // Scrolls the focused control into view inside the list or form it is in.
    function reveal(item: Item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p.contentY === undefined || p.contentItem === undefined || p.flicking === undefined)
                continue
            const top = item.mapToItem(p.contentItem, 0, 0).y
            const margin = 12
            let y = p.contentY
            if (top - margin < y)
                y = top - margin
            else if (top + item.height + margin > y + p.height)
                y = top + item.height + margin - p.height
            // A list's header sits above its first item: the top is originY.
            const first = p.originY - p.topMargin
            const last = Math.max(first, p.originY + p.contentHeight + p.bottomMargin - p.height)
            p.contentY = Math.max(first, Math.min(y, last))
            return
        }
    }
    onKeyboardFocusItemChanged: if (keyboardFocusItem) reveal(keyboardFocusItem)

    title: root.navigation.title
    minimumWidth: 720
    minimumHeight: 500
    width: 1100
    height: 720
    color: Theme.windowBackground

    // The standard controls (menus, pickers, the platform dialogs' Qt
    // fallbacks) take their colours from the theme, light or dark.
    palette.window: Theme.windowBackground
    palette.windowText: Theme.primaryText
    palette.base: Theme.panelBackground
    palette.alternateBase: Theme.sidebarBackground
    palette.text: Theme.primaryText
    palette.button: Theme.panelBackground
    palette.buttonText: Theme.primaryText
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.textOnBrand
    palette.placeholderText: Theme.secondaryText
    palette.mid: Theme.separator
    palette.dark: Theme.separator
    palette.light: Theme.panelBackground
    palette.toolTipBase: Theme.panelBackground
    palette.toolTipText: Theme.primaryText

    Shortcut {
        objectName: "shortcut-quit"
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
    Shortcut {
        objectName: "shortcut-settings"
        sequences: ["Ctrl+,"]
        onActivated: window.openSettings()
    }
    Shortcut {
        objectName: "shortcut-scan"
        sequences: ["F5", "Ctrl+R"]
        // As the scan button: not while busy or without access.
        onActivated: {
            if (window.appModel.canScan && window.appModel.access !== AppModel.Denied)
                window.appModel.startScan()
        }
    }
    Shortcut {
        objectName: "shortcut-help"
        sequences: ["F1"]
        onActivated: shortcuts.open()
    }

    menuBar: MenuBar {
        objectName: "menu-bar"
        delegate: MenuBarItem {
            id: menuTitle
            // The title without its mnemonic marker, as a screen reader says it.
            Accessible.name: menuTitle.text.replace("&", "")
        }
        Menu {
            objectName: "menu-help"
            title: qsTr("&Help")
            MenuItem {
                objectName: "menu-keyboard-shortcuts"
                text: qsTr("Keyboard Shortcuts")
                Accessible.name: text
                onTriggered: shortcuts.open()
            }
            MenuItem {
                objectName: "menu-request-feature"
                text: qsTr("Request a feature")
                Accessible.name: text
                onTriggered: window.requestFeature()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "menu-about"
                text: qsTr("About Quillaby")
                Accessible.name: text
                onTriggered: about.open()
            }
        }
    }

    MainRoot {
        id: root
        anchors.fill: parent
        appModel: window.appModel
        contactsModel: window.contactsModel
        folderModel: window.folderModel
        trashHistory: window.trashHistory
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
    ShortcutsDialog {
        id: shortcuts
    }
    AboutDialog {
        id: about
    }
    FeatureRequestDialog {
        id: featureRequest
    }

    FocusRing {
        parent: window.Overlay.overlay
        z: 1000000
        target: window.keyboardFocusItem
    }
}
