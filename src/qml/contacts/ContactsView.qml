// HACK: no "pragma ComponentBehavior: Bound" here, as in MainRoot.qml: the
// screen is made by the window's Loader, and Qt 6.4 then refuses to create
// the list's bound header and delegates ("Component is not ready").
// To remove: as in MainRoot.qml.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The duplicate-contacts screen: what it does, which address book it reads,
// the search, and one card per group found with a preview of its merge.
// Nothing is merged without a confirmation. The groups are a virtualised
// list: only the cards in view (and a little around them) exist.
Item {
    id: view

    required property ContactsModel contactsModel

    // Which confirmation is open: "Merge all", or one group's.
    property bool confirmAll: false
    property string confirmOneId
    property bool confirmOneNamesDiffer

    readonly property bool granted: contactsModel.access === ContactsModel.Granted
    readonly property bool denied: contactsModel.access === ContactsModel.Denied
    readonly property int groupCount: contactsModel.groupCount
    readonly property int sameNameCount: contactsModel.sameNameCount
    readonly property string skippedNote: {
        const d = groupCount - sameNameCount
        if (d === 0)
            return ""
        if (d === 1)
            return " " + qsTr("1 group has different names and must be merged on its own.")
        return " " + qsTr("%n groups have different names and must be merged one by one.", "", d)
    }
    // The groups of a book that can no longer be read are not offered.
    readonly property bool showResults: contactsModel.searched && granted
    readonly property int columnWidth: Math.min(820, width - 2 * Theme.margin)
    readonly property bool mergeable: contactsModel.readOnlyReason.length === 0
    // A book of Evolution Data Server: a merge trashes one .vcf of the originals.
    readonly property bool edsBook: contactsModel.bookKind === "eds"

    objectName: "contacts"

    function openConfirmOne(groupId: string, namesDiffer: bool) {
        confirmOneId = groupId
        confirmOneNamesDiffer = namesDiffer
        confirmOneDialog.open()
    }

    ListView {
        id: list
        objectName: "contact-groups"
        anchors.fill: parent
        model: view.showResults ? view.contactsModel.groupList : null
        spacing: 14
        // Cards are built a screen ahead so that scrolling finds them ready.
        cacheBuffer: 1200
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        activeFocusOnTab: false
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Groups of duplicate contacts")
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }

        header: ColumnLayout {
            width: view.columnWidth
            x: (ListView.view.width - width) / 2
            spacing: 14

            Item { implicitHeight: Theme.margin - 14 }

            Card {
                objectName: "contacts-header"
                tint: Theme.blue
                Layout.fillWidth: true

                StyledText {
                    objectName: "screen-title"
                    Accessible.role: Accessible.Heading
                    text: qsTr("Duplicate contacts")
                    textStyle: Theme.title2
                    bold: true
                    Layout.fillWidth: true
                }
                StyledText {
                    text: qsTr("People saved more than once, found by the same name, phone number or e-mail. Merging keeps one contact with every number, e-mail, address and web address of the others.")
                    Layout.fillWidth: true
                }

                StyledText {
                    objectName: "contacts-denied"
                    visible: view.denied
                    text: qsTr("Quillaby has no access to your contacts. Allow it in Settings to look for duplicates.")
                    color: Theme.warningText
                    Layout.fillWidth: true
                }
                ProminentButton {
                    id: openSettings
                    objectName: "open-contacts-settings"
                    visible: view.denied
                    text: qsTr("Open Settings")
                    tint: Theme.orange
                    onClicked: view.contactsModel.openSettings()
                }

                RowLayout {
                    visible: !view.denied
                    spacing: 12
                    Layout.fillWidth: true

                    ProminentButton {
                        id: find
                        objectName: "find-contacts"
                        symbol: "person.2.badge.gearshape"
                        text: view.contactsModel.searched ? qsTr("Look again") : qsTr("Find duplicate contacts")
                        tint: Theme.blue
                        enabled: !view.contactsModel.loading
                        onClicked: view.contactsModel.find()
                    }
                    BusyIndicator {
                        objectName: "contacts-progress"
                        visible: view.contactsModel.loading && view.contactsModel.progress < 0
                        running: visible
                        implicitWidth: 26
                        implicitHeight: 26
                        Accessible.name: qsTr("Working")
                    }
                    ColumnLayout {
                        visible: view.contactsModel.loading && view.contactsModel.progress >= 0
                        spacing: 2
                        Layout.fillWidth: true
                        ProgressBar {
                            objectName: "contacts-read-progress"
                            from: 0
                            to: 1
                            value: Math.max(0, view.contactsModel.progress)
                            Accessible.name: view.contactsModel.progressText
                            Layout.fillWidth: true
                        }
                        StyledText {
                            objectName: "contacts-read-progress-text"
                            text: view.contactsModel.progressText
                            textStyle: Theme.caption
                            color: Theme.secondaryText
                            Layout.fillWidth: true
                        }
                    }
                    BorderedButton {
                        objectName: "stop-contacts"
                        visible: view.contactsModel.loading && view.contactsModel.progress >= 0
                        text: qsTr("Stop")
                        tint: Theme.blue
                        Accessible.name: qsTr("Stop reading the address book")
                        onClicked: view.contactsModel.stop()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                    }
                    Item {
                        visible: !(view.contactsModel.loading && view.contactsModel.progress >= 0)
                        Layout.fillWidth: true
                    }
                }

                RowLayout {
                    objectName: "address-book-row"
                    visible: view.granted && view.contactsModel.addressBookPath.length > 0
                    spacing: 10
                    Layout.fillWidth: true

                    StyledText {
                        objectName: "address-book-path"
                        text: qsTr("Reads %1").arg(view.contactsModel.addressBookPath)
                        textStyle: Theme.footnote
                        color: Theme.secondaryText
                        wrapMode: Text.WrapAnywhere
                        Layout.fillWidth: true
                    }
                    BorderedButton {
                        id: change
                        objectName: "change-address-book"
                        text: qsTr("Change\u2026")
                        tint: Theme.blue
                        Accessible.name: qsTr("Change address book")
                        enabled: !view.contactsModel.loading
                        onClicked: view.contactsModel.openSettings()
                    }
                }

                StyledText {
                    objectName: "contacts-message"
                    visible: text.length > 0
                    text: view.contactsModel.message
                    textStyle: Theme.footnote
                    color: Theme.blue
                    Layout.fillWidth: true
                }

                StyledText {
                    objectName: "contacts-read-only"
                    visible: view.granted && !view.mergeable
                    text: view.contactsModel.readOnlyReason
                    textStyle: Theme.footnote
                    color: Theme.orange
                    Layout.fillWidth: true
                }

                ContactsNoticeLine {
                    line: view.contactsModel.noticeLine
                    notices: view.contactsModel.notices
                    Layout.fillWidth: true
                }
            }

            SymbolLabel {
                objectName: "no-duplicates"
                visible: view.showResults && view.groupCount === 0
                symbol: "checkmark.seal.fill"
                text: qsTr("No duplicate contacts found.")
                textStyle: Theme.headline
                color: Theme.keepText
                Layout.fillWidth: true
            }

            RowLayout {
                visible: view.showResults && view.groupCount > 0
                spacing: 12
                Layout.fillWidth: true

                StyledText {
                    objectName: "contact-groups-count"
                    text: qsTr("%n group(s) found", "", view.groupCount)
                    textStyle: Theme.headline
                    Layout.fillWidth: true
                }
                BorderedButton {
                    id: mergeAll
                    objectName: "merge-all"
                    text: qsTr("Merge all")
                    tint: Theme.blue
                    enabled: !view.contactsModel.loading && view.sameNameCount > 0 && view.mergeable
                    onClicked: {
                        view.confirmAll = true
                        confirmAllDialog.open()
                    }
                }
            }
        }

        delegate: ContactGroupCard {
            width: view.columnWidth
            mergeable: view.mergeable
            x: (ListView.view.width - width) / 2
            onMerge: view.openConfirmOne(groupId, namesDiffer)
        }

        footer: Item { height: Theme.margin }
    }

    MergeConfirmDialog {
        id: confirmAllDialog
        objectName: "merge-all-dialog"
        title: qsTr("Merge %n group(s)?", "", view.sameNameCount)
        message: (view.edsBook
                  ? qsTr("In each group one contact is kept with all the details of the others, and the others are removed. They go to the Trash as one vCard file, with the kept contact as it was. Their notes are added to the kept contact's note.")
                  : qsTr("In each group one contact is kept with all the details of the others, and the others are moved to the Trash. Their notes are added to the kept contact's note."))
                 + view.skippedNote
        actionText: qsTr("Merge all")
        actionName: "confirm-merge-all"
        parent: Overlay.overlay
        onClosed: view.confirmAll = false
        onConfirmed: view.contactsModel.mergeAll()
    }

    MergeConfirmDialog {
        id: confirmOneDialog
        objectName: "merge-group-dialog"
        title: qsTr("Merge these contacts?")
        message: (view.edsBook
                  ? qsTr("One contact is kept with every number and e-mail of the others, and the others are removed. They go to the Trash as one vCard file, with the kept contact as it was. Their notes are added to the kept contact's note.")
                  : qsTr("One contact is kept with every number and e-mail of the others, and the others are moved to the Trash. Their notes are added to the kept contact's note."))
                 + (view.confirmOneNamesDiffer ? " " + qsTr("These contacts have different names: only one name is kept.") : "")
        actionText: qsTr("Merge")
        actionName: "confirm-merge"
        parent: Overlay.overlay
        onClosed: view.confirmOneId = ""
        onConfirmed: {
            if (view.confirmOneId.length > 0)
                view.contactsModel.mergeGroups([view.confirmOneId])
        }
    }
}
