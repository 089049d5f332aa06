// HACK: no "pragma ComponentBehavior: Bound" here. Qt 6.4's Loader creates
// its item in a context of its own, which a bound component refuses
// ("Cannot instantiate bound component outside its creation context"); we
// know of no Qt bug report for it. To remove: on a Qt newer than 6.4, put
// the pragma back and run the UI tests, which fail on any QML warning.

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The window's content: the sidebar on the left, the selected screen on the
// right. What is shown is decided by the Navigation object.
Item {
    id: root

    required property AppModel appModel
    required property ContactsModel contactsModel
    required property FolderModel folderModel

    property TrashHistory trashHistory: null
    readonly property Navigation navigation: nav
    readonly property CategoryListModel categories: categoryList

    // Gives the keys to the shown screen: the first control of it in Tab
    // order (the review's tiles on a review screen).
    function focusScreen() {
        const screen = detail.item
        if (!screen)
            return
        if (screen.activeFocusOnTab) {
            screen.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const first = screen.nextItemInFocusChain(true)
        for (let p = first; p; p = p.parent) {
            if (p === screen) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    Navigation {
        id: nav
        objectName: "navigation"
        resultsPresent: categoryList.resultsPresent
    }

    CategoryListModel {
        id: categoryList
        objectName: "categoryList"
        appModel: root.appModel
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        Sidebar {
            SplitView.minimumWidth: Theme.sidebarMinWidth
            onEnterScreen: Qt.callLater(root.focusScreen)
            SplitView.preferredWidth: Theme.sidebarIdealWidth
            navigation: nav
            categories: categoryList
        }

        Loader {
            id: detail
            objectName: "detail"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 400
            sourceComponent: {
                switch (nav.screen) {
                case Navigation.Placeholder: return placeholder
                case Navigation.Review: return reviewScreen
                case Navigation.Contacts: return contacts
                case Navigation.Folders: return folders
                case Navigation.Settings: return settings
                }
                return home
            }
        }
    }

    Component {
        id: home
        HomeView {
            appModel: root.appModel
            categories: categoryList
            onOpen: raw => nav.openCategory(raw)
            onOpenContacts: nav.openContacts()
        }
    }
    Component {
        id: placeholder
        NotScannedPlaceholder {
            appModel: root.appModel
            categories: categoryList
            category: nav.category
            onGoToOverview: nav.openOverview()
        }
    }
    Component {
        id: reviewScreen
        ReviewView {
            id: reviewView
            review: ReviewModel {
                appModel: root.appModel
                category: nav.category
            }
            tint: Theme.namedColor(categoryList.colorNameAt(categoryList.indexOf(nav.category)))
            note: qsTr("Deleted items go to the Trash, where you can get them back.")
            message: root.appModel.message
            busy: root.appModel.scanning || root.appModel.deleting
            onDeleteRequested: ids => root.appModel.deleteItems(ids)
            notSameAvailable: root.appModel.keptApart !== null
                              && (nav.category === "duplicates" || nav.category === "similar")
            onNotSameRequested: group => root.appModel.keptApart.notSame(nav.category, group)
            onSwipeRequested: swipeSheet.open()
            onPreviewRequested: itemId => previewSheet.show(itemId)

            SwipeReviewView {
                id: swipeSheet
                appModel: root.appModel
                category: nav.category
                tint: reviewView.tint
            }
            PreviewView {
                id: previewSheet
                review: reviewView.review
                appModel: root.appModel
                tint: reviewView.tint
            }
        }
    }
    Component {
        id: contacts
        ContactsView {
            contactsModel: root.contactsModel
        }
    }
    Component {
        id: folders
        FoldersView {
            folderModel: root.folderModel
            appModel: root.appModel
        }
    }
    Component {
        id: settings
        SettingsView {
            appModel: root.appModel
            categories: categoryList
            keptApart: root.appModel.keptApart
            trashHistory: root.trashHistory
        }
    }

    Loader {
        objectName: "undo-notification-loader"
        active: root.trashHistory !== null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 84
        z: 10
        sourceComponent: UndoNotification {
            history: root.trashHistory
        }
    }
}
