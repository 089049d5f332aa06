pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Asks which address book Quillaby may read; shown while the chooser has a
// question. The books of GNOME (Evolution Data Server), KDE's Personal
// Contacts and the books in khard's and vdirsyncer's settings are offered;
// the user may pick another folder of vCards or a vCard file. Closing it
// counts as "Don't Allow".
ThemedDialog {
    id: dialog

    required property QmlAddressBookChooser chooser

    objectName: "address-book-dialog"
    title: qsTr("Allow Quillaby to read your contacts?")
    closePolicy: Popup.CloseOnEscape
    // The list takes the keys first: Up and Down choose a book, Return allows it.
    initialFocus: list.count > 0 ? list : null
    width: Math.min(640, (parent ? parent.width : 640) - 40) // room for its four buttons
    // Follows the chooser: open while it has a question, closed otherwise.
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
    // A question waiting behind the one just answered opens the dialog again.
    onClosed: follow()
    onRejected: chooser.refuse()

    ColumnLayout {
        width: parent.width
        spacing: 10

        StyledText {
            objectName: "address-book-explanation"
            text: qsTr("Quillaby reads the address book you choose to find people saved more than once. It is read on this computer only, and nothing in it changes until you merge contacts.")
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "address-book-none"
            visible: dialog.chooser.books.length === 0
            text: qsTr("No address book of GNOME, KDE, khard or vdirsyncer was found. Choose a folder of vCards or a vCard file.")
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        ListView {
            id: list
            objectName: "address-book-list"
            visible: count > 0
            model: dialog.chooser.books
            currentIndex: dialog.chooser.selected
            clip: true
            activeFocusOnTab: true
            // The chooser holds the selection; ListView's own navigation
            // would move only the view and break the binding above.
            keyNavigationEnabled: false
            // Room for the focus border around the rows.
            readonly property int inset: Theme.focusRingWidth + 1
            topMargin: inset
            bottomMargin: inset
            leftMargin: inset
            rightMargin: inset
            implicitHeight: Math.min(contentHeight + 2 * inset, 240)
            Layout.fillWidth: true
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Address books")
            function pick(index: int) {
                dialog.chooser.selected = index
                positionViewAtIndex(index, ListView.Contain)
            }
            Keys.onUpPressed: pick(Math.max(0, currentIndex - 1))
            Keys.onDownPressed: pick(Math.min(count - 1, currentIndex + 1))
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    pick(event.key === Qt.Key_Home ? 0 : count - 1)
                    event.accepted = true
                } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                           && currentIndex >= 0) {
                    dialog.chooser.allow(currentIndex)
                    event.accepted = true
                }
            }

            // The list's border shows where the keys go.
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                radius: 4
                visible: list.activeFocus
                border.width: Theme.focusRingWidth
                border.color: Theme.focusRing
                z: 2
            }

            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index

                // Texts turn white on the highlight so they stay readable.
                readonly property color textColor: highlighted ? "white" : Theme.primaryText
                readonly property color detailColor: highlighted ? "white" : Theme.secondaryText

                objectName: "address-book-" + index
                width: ListView.view.width - 2 * list.inset
                highlighted: ListView.isCurrentItem
                // One Tab stop for the whole list, which handles the keys.
                focusPolicy: Qt.NoFocus
                Accessible.name: modelData.name + ", " + (modelData.path.length > 0 ? modelData.path : modelData.detail)
                onClicked: {
                    ListView.view.pick(index)
                    ListView.view.forceActiveFocus(Qt.MouseFocusReason)
                }

                contentItem: RowLayout {
                    spacing: 10
                    Symbol {
                        name: row.modelData.kind === "eds" ? "person.2.fill"
                              : row.modelData.kind === "folder" ? "folder" : "doc"
                        size: Theme.title3.size
                        color: row.highlighted ? "white" : Theme.blue
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        StyledText {
                            objectName: "address-book-name-" + row.index
                            text: row.modelData.name
                            textStyle: Theme.headline
                            color: row.textColor
                            Layout.fillWidth: true
                        }
                        StyledText {
                            objectName: "address-book-path-" + row.index
                            visible: text.length > 0
                            text: row.modelData.path
                            textStyle: Theme.caption
                            color: row.detailColor
                            wrapMode: Text.WrapAnywhere
                            Layout.fillWidth: true
                        }
                        StyledText {
                            objectName: "address-book-detail-" + row.index
                            text: row.modelData.detail
                            textStyle: Theme.caption
                            color: row.detailColor
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtons {
        BorderedButton {
            objectName: "address-book-choose-folder"
            text: qsTr("Choose another folder\u2026")
            Accessible.name: qsTr("Choose another folder")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.folderPicker.open()
        }
        BorderedButton {
            objectName: "address-book-choose-file"
            text: qsTr("Choose a file\u2026")
            Accessible.name: qsTr("Choose a file")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.filePicker.open()
        }
        BorderedButton {
            objectName: "address-book-deny"
            text: qsTr("Don't Allow")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        ProminentButton {
            objectName: "address-book-allow"
            text: qsTr("Allow")
            Accessible.name: text
            enabled: dialog.chooser.selected >= 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.chooser.allow(dialog.chooser.selected)
        }
    }

    property DesktopFileDialog folderPicker: DesktopFileDialog {
        fallbackName: "address-book-folder-picker"
        title: qsTr("Choose a folder of vCards")
        onChosen: location => dialog.chooser.chooseLocation(location)
    }
    property DesktopFileDialog filePicker: DesktopFileDialog {
        fallbackName: "address-book-file-picker"
        title: qsTr("Choose a vCard file")
        selectFolder: false
        nameFilters: [qsTr("vCard files (%1)").arg("*.vcf *.vcard *.VCF *.VCARD")]
        onChosen: location => dialog.chooser.chooseLocation(location)
    }
}
