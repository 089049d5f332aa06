pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// How strict the grouping is, forgetting the saved scan, and help.
ScrollView {
    id: view

    required property AppModel appModel
    required property CategoryListModel categories
    // What the user said is not the same; null hides its section.
    property KeptApartModel keptApart: null
    // This session's deletions; null hides their section.
    property TrashHistory trashHistory: null
    // The window's contacts model (the screen is given only the photo model).
    readonly property ContactsModel contactsModel: ApplicationWindow.window
                                                   ? ApplicationWindow.window.contactsModel : null
    readonly property bool addressBookChosen: contactsModel !== null
                                              && contactsModel.access === ContactsModel.Granted
                                              && contactsModel.addressBookName.length > 0

    objectName: "settings"
    contentWidth: availableWidth

    // One picker row: a label and a choice of values, bound both ways to one
    // field of the model's settings.
    component Picker: RowLayout {
        id: picker

        property string label
        property var options: []   // [{ value, text }]
        property int current
        signal chosen(int value)

        spacing: 12
        Layout.fillWidth: true

        Label {
            text: picker.label
            font.pixelSize: Theme.body.size
            Layout.fillWidth: true
        }
        ComboBox {
            id: combo
            objectName: picker.objectName + "-box"
            Accessible.name: picker.label
            model: picker.options
            textRole: "text"
            valueRole: "value"
            implicitContentWidthPolicy: ComboBox.WidestText
            Layout.preferredWidth: 210
            currentIndex: picker.options.findIndex(o => o.value === picker.current)
            onActivated: picker.chosen(currentValue)
        }
    }

    Item {
        width: view.availableWidth
        implicitHeight: form.implicitHeight + 2 * Theme.margin

        ColumnLayout {
            id: form
            width: Math.min(parent.width - 2 * Theme.margin, 640)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.margin
            spacing: 22

            SettingsSection {
                objectName: "library-section"
                header: qsTr("Photo library")
                footer: qsTr("Quillaby reads the photos and videos in this folder and the folders inside it, and nothing else.")
                Layout.fillWidth: true

                SymbolLabel {
                    objectName: "library-folder"
                    symbol: view.appModel.libraryFolderMissing ? "photo.badge.exclamationmark" : "folder"
                    text: !view.appModel.libraryAllowed || view.appModel.libraryFolder.length === 0
                          ? (view.appModel.access === AppModel.NotDetermined ? qsTr("Not chosen yet") : qsTr("Not allowed"))
                          : view.appModel.libraryFolderMissing
                            ? qsTr("%1 (missing)").arg(view.appModel.libraryFolder)
                            : view.appModel.libraryFolder
                    color: view.appModel.libraryAllowed && !view.appModel.libraryFolderMissing
                           ? Theme.primaryText : Theme.secondaryText
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    BorderedButton {
                        objectName: "library-change"
                        text: qsTr("Change\u2026")
                        Accessible.name: qsTr("Change the photo folder")
                        enabled: view.appModel.canScan
                        onClicked: view.appModel.openPhotoSettings()
                    }
                    BorderedButton {
                        objectName: "library-stop"
                        text: qsTr("Stop using it")
                        Accessible.name: qsTr("Stop using the photo folder")
                        tint: Theme.deleteRed
                        enabled: view.appModel.libraryAllowed && view.appModel.canScan
                        onClicked: view.appModel.stopUsingLibrary()
                    }
                }
            }

            SettingsSection {
                objectName: "address-book-section"
                header: qsTr("Address book")
                footer: qsTr("Quillaby reads only this address book, and changes it only when you merge contacts.")
                Layout.fillWidth: true

                SymbolLabel {
                    objectName: "address-book-chosen"
                    symbol: "person.2.fill"
                    text: view.addressBookChosen ? view.contactsModel.addressBookName
                          : view.contactsModel && view.contactsModel.access === ContactsModel.Denied
                            ? qsTr("Not allowed") : qsTr("Not chosen yet")
                    color: view.addressBookChosen ? Theme.primaryText : Theme.secondaryText
                    Layout.fillWidth: true
                }
                StyledText {
                    objectName: "address-book-where"
                    visible: view.addressBookChosen
                    text: view.contactsModel ? view.contactsModel.addressBookPath : ""
                    textStyle: Theme.footnote
                    color: Theme.secondaryText
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                }
                BorderedButton {
                    objectName: "address-book-change"
                    text: qsTr("Change\u2026")
                    Accessible.name: qsTr("Change the address book")
                    enabled: view.contactsModel !== null && !view.contactsModel.loading
                    onClicked: view.contactsModel.openSettings()
                }
            }

            SettingsSection {
                header: qsTr("What counts")
                footer: qsTr("Changes apply at once to the last scan; nothing needs to be scanned again.")
                Layout.fillWidth: true

                Picker {
                    objectName: "similarity-picker"
                    label: qsTr("Similar photos")
                    options: [{ value: 0, text: qsTr("Only near-identical") }, { value: 1, text: qsTr("Normal") },
                              { value: 2, text: qsTr("Also loosely alike") }]
                    current: view.appModel.similarity
                    onChosen: value => view.appModel.similarity = value
                }
                Picker {
                    objectName: "blur-picker"
                    label: qsTr("Blurry photos")
                    options: [{ value: 0, text: qsTr("Only very blurry") }, { value: 1, text: qsTr("Normal") },
                              { value: 2, text: qsTr("Also slightly soft") }]
                    current: view.appModel.blur
                    onChosen: value => view.appModel.blur = value
                }
                Picker {
                    objectName: "large-video-picker"
                    label: qsTr("Large videos from")
                    options: [20, 50, 100, 250, 500].map(mb => ({ value: mb, text: qsTr("%1 MB").arg(mb) }))
                    current: view.appModel.largeVideoMB
                    onChosen: value => view.appModel.largeVideoMB = value
                }
            }

            SettingsSection {
                header: qsTr("Scan")
                footer: qsTr("Measurements are kept on this device so later scans only look at new photos. Forgetting them does not touch your photos.")
                Layout.fillWidth: true

                Switch {
                    objectName: "scan-at-start"
                    text: qsTr("Check for changes when Quillaby starts")
                    Accessible.name: text
                    checked: view.appModel.scanAtStart
                    palette.highlight: Theme.brand
                    palette.windowText: Theme.primaryText
                    onToggled: view.appModel.scanAtStart = checked
                }
                BorderedButton {
                    objectName: "forget-scan"
                    text: qsTr("Forget the saved scan")
                    tint: Theme.deleteRed
                    enabled: !view.appModel.scanning && !view.appModel.loading
                             && (view.categories.resultsPresent || view.appModel.hasPartial)
                    onClicked: forgetDialog.open()
                }
            }

            SettingsSection {
                header: qsTr("Not the same")
                footer: qsTr("Groups you marked “Not the same” are remembered by their contents, also after a rename, and never shown together again.")
                visible: view.keptApart !== null
                Layout.fillWidth: true

                RowLayout {
                    spacing: 12
                    Label {
                        objectName: "kept-apart-count"
                        text: view.keptApart ? view.keptApart.countText : ""
                        font.pixelSize: Theme.body.size
                    }
                    BorderedButton {
                        objectName: "kept-apart-show"
                        text: qsTr("Show…")
                        Accessible.name: qsTr("Show what is kept apart")
                        enabled: view.keptApart !== null && view.keptApart.count > 0
                        onClicked: keptApartDialog.open()
                    }
                    BorderedButton {
                        objectName: "kept-apart-forget-all"
                        text: qsTr("Forget all")
                        Accessible.name: qsTr("Forget everything kept apart")
                        tint: Theme.deleteRed
                        enabled: view.keptApart !== null && view.keptApart.count > 0
                        onClicked: view.keptApart.forgetAll()
                    }
                }
                StyledText {
                    visible: view.keptApart !== null && view.keptApart.message.length > 0
                    text: view.keptApart ? view.keptApart.message : ""
                    textStyle: Theme.footnote
                    color: Theme.orange
                    Layout.fillWidth: true
                }
            }

            RecentlyTrashedSection {
                history: view.trashHistory
                visible: view.trashHistory !== null
                Layout.fillWidth: true
            }

            SettingsSection {
                header: qsTr("Help")
                Layout.fillWidth: true

                BorderedButton {
                    objectName: "request-feature"
                    text: qsTr("Request a feature")
                    onClicked: ApplicationWindow.window.requestFeature()
                }
                RowLayout {
                    spacing: 0
                    Label {
                        text: qsTr("Support: ")
                        font.pixelSize: Theme.body.size
                    }
                    TextEdit {
                        objectName: "support-email"
                        text: Support.supportEmail
                        readOnly: true
                        selectByMouse: true
                        font.pixelSize: Theme.body.size
                        color: Theme.brandText
                        Accessible.name: qsTr("Support address %1").arg(text)
                    }
                }
                StyledText {
                    text: qsTr("Quillaby only works with your photos, videos and contacts. Deleted photos and videos go to the Trash, where you can get them back; on Linux, files go to the Trash. Nothing is uploaded: no accounts, no tracking, no analytics.")
                    textStyle: Theme.footnote
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                }
                StyledText {
                    objectName: "version"
                    text: qsTr("Version %1").arg(Support.version)
                    textStyle: Theme.footnote
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                }
            }
        }
    }

    // The list of groups kept apart (a Loader cannot make a bound component in Qt 6.4).
    KeptApartDialog {
        id: keptApartDialog
        keptApart: view.keptApart
        parent: Overlay.overlay
    }

    ThemedDialog {
        id: forgetDialog
        objectName: "forget-confirm"
        title: qsTr("Forget the saved scan?")
        closePolicy: Popup.CloseOnEscape
        width: Math.min(420, view.width - 40)
        initialFocus: forgetCancel

        StyledText {
            width: parent.width
            text: qsTr("The next scan checks every photo again. Your photos are not touched.")
        }
        footer: DialogButtons {
            BorderedButton {
                id: forgetCancel
                objectName: "forget-confirm-cancel"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            ProminentButton {
                objectName: "forget-confirm-forget"
                text: qsTr("Forget")
                Accessible.name: qsTr("Forget the saved scan")
                tint: Theme.deleteRed
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    view.appModel.forgetResults()
                    forgetDialog.close()
                }
            }
        }
    }
}
