// HACK: no "pragma ComponentBehavior: Bound" here, as in MainRoot.qml: the
// screen is made by the window's Loader, and Qt 6.4 then refuses to create
// bound components inside it ("Component is not ready").
// To remove: as in MainRoot.qml.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Duplicates in folders: the chosen folders (from the folder sheet or
// dropped from a file manager), the search with its phase and progress, and
// below it the review of the last search's exact duplicates or similar
// images, whose marked files go to the Trash.
Item {
    id: view

    required property FolderModel folderModel
    required property AppModel appModel

    // Which result the lower part shows; kept when a new search ends.
    property bool showSimilar: false

    readonly property bool running: folderModel.running
    readonly property bool hasResults: folderModel.hasDuplicates && folderModel.hasSimilar
                                       && !running

    objectName: "folders"

    FolderReview {
        id: folderReview
        folderModel: view.folderModel
        similar: view.showSimilar
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            id: upper
            objectName: "folders-upper"
            spacing: 12
            Layout.fillWidth: true
            Layout.margins: Theme.margin

            StyledText {
                objectName: "screen-title"
                Accessible.role: Accessible.Heading
                text: qsTr("Find duplicates in folders")
                textStyle: Theme.title2
                bold: true
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "folders-explanation"
                // In a low window the results need the room once they are there.
                visible: !(view.hasResults && view.height < 640)
                text: qsTr("Finds exact copies of any file (same size and same contents), and images that look alike, in the folders you choose. Chosen files go to the Trash, so you can put them back.")
                Layout.fillWidth: true
            }

            StyledText {
                objectName: "folders-empty"
                visible: view.folderModel.folders.length === 0
                text: qsTr("No folders chosen yet.")
                color: Theme.brandText
                Layout.fillWidth: true
            }
            ListView {
                id: folderList
                objectName: "folder-list"
                visible: count > 0
                model: view.folderModel.folders
                spacing: 2
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: false
                // Four rows show; more scroll.
                implicitHeight: Math.min(contentHeight, 4 * 30 + 3 * spacing)
                Layout.fillWidth: true
                ScrollBar.vertical: ScrollBar {
                    policy: folderList.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                delegate: FolderRow {
                    required property string modelData
                    width: ListView.view.width - (folderList.interactive ? 12 : 0)
                    height: 30
                    path: modelData
                    removable: !view.running
                    reference: view.folderModel.referenceFolders.indexOf(modelData) >= 0
                    onRemoveClicked: view.folderModel.remove(modelData)
                    onReferenceToggled: on => view.folderModel.setReference(modelData, on)
                }
            }

            RowLayout {
                spacing: 12
                Layout.fillWidth: true

                BorderedButton {
                    objectName: "choose-folders"
                    text: qsTr("Choose folders\u2026")
                    symbol: "folder.badge.plus"
                    enabled: !view.running
                    onClicked: view.folderModel.choose()
                }
                Switch {
                    id: similarSwitch
                    objectName: "include-similar"
                    text: qsTr("Also find similar images")
                    Accessible.name: text
                    checked: view.folderModel.includeSimilar
                    enabled: !view.running
                    palette.highlight: Theme.brand
                    palette.windowText: Theme.primaryText
                    onToggled: view.folderModel.includeSimilar = checked
                }
                Item { Layout.fillWidth: true }
                BorderedButton {
                    objectName: "stop-folders"
                    visible: view.running
                    text: qsTr("Stop")
                    symbol: "stop.fill"
                    tint: Theme.deleteRed
                    onClicked: view.folderModel.stop()
                }
                ProminentButton {
                    objectName: "find-duplicates"
                    visible: !view.running
                    text: qsTr("Find duplicates")
                    symbol: "magnifyingglass"
                    tint: Theme.brand
                    enabled: view.folderModel.folders.length > 0
                    onClicked: view.folderModel.scanAtLevel(view.appModel.similarity)
                }
            }

            ColumnLayout {
                visible: view.running
                spacing: 6
                Layout.fillWidth: true
                StyledText {
                    objectName: "folders-phase"
                    text: view.folderModel.phase
                    textStyle: Theme.callout
                    Layout.fillWidth: true
                }
                ProgressBar {
                    objectName: "folders-progress"
                    indeterminate: view.folderModel.total <= 0
                    from: 0
                    to: Math.max(view.folderModel.total, 1)
                    value: view.folderModel.done
                    palette.highlight: Theme.brand
                    Accessible.name: view.folderModel.phase
                    Layout.fillWidth: true
                }
            }

            StyledText {
                objectName: "folders-message"
                visible: view.folderModel.hasMessage
                text: view.folderModel.message
                textStyle: Theme.footnote
                color: view.folderModel.messageIsDone ? Theme.keepText : Theme.warningText
                Layout.fillWidth: true
            }

            SkippedFilesLine {
                visible: !view.running && view.folderModel.skippedCount > 0
                line: view.folderModel.skippedLine
                files: view.folderModel.skippedFiles
                Layout.fillWidth: true
            }

            RowLayout {
                objectName: "folders-results-row"
                visible: view.hasResults
                spacing: 12
                Layout.fillWidth: true

                ResultChoice {
                    showSimilar: view.showSimilar
                    duplicateGroups: view.folderModel.duplicateGroupCount
                    similarGroups: view.folderModel.similarGroupCount
                    Layout.maximumWidth: 420
                    Layout.fillWidth: true
                    onChosen: similar => view.showSimilar = similar
                }
                StyledText {
                    objectName: "files-checked"
                    text: qsTr("%n file(s) checked.", "", view.folderModel.filesChecked)
                    textStyle: Theme.footnote
                    color: Theme.secondaryText
                    wrapMode: Text.NoWrap
                }
                Item { Layout.fillWidth: true }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        Loader {
            id: lower
            objectName: "folders-review"
            active: view.hasResults
            // The review scrolls under the upper part, never over it.
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: ReviewView {
                id: reviewView
                review: folderReview.review
                tint: view.showSimilar ? Theme.indigo : Theme.purple
                deleteVerb: qsTr("Move to Trash")
                trashes: true
                note: qsTr("Files go to the Trash. Nothing is deleted for good until you empty the Trash.")
                confirmFirst: true
                blurb: view.showSimilar
                       ? qsTr("Images that look alike. The sharpest, largest one of each group is kept.")
                       : qsTr("Files with exactly the same contents. The oldest copy of each group is kept.")
                busy: false
                swipeAvailable: false
                notSameAvailable: true
                onNotSameRequested: group => view.folderModel.notSame(view.showSimilar, group)
                onDeleteRequested: ids => folderReview.trash(ids)
                onPreviewRequested: itemId => previewSheet.show(itemId)

                // Files are never videos here: a picture or the type's icon,
                // with where the file is.
                PreviewView {
                    id: previewSheet
                    review: reviewView.review
                    appModel: null
                    tint: reviewView.tint
                }
            }
        }
    }

    // Folders dragged from a file manager join the list.
    DropArea {
        id: drop
        objectName: "folders-drop"
        anchors.fill: parent
        onEntered: drag => drag.accepted = view.folderModel.acceptsDrop(drag.urls)
        onDropped: drop => {
            if (view.folderModel.addDropped(drop.urls) > 0)
                drop.acceptProposedAction()
        }
    }
    Rectangle {
        objectName: "folders-drop-hint"
        anchors.fill: parent
        anchors.margins: 6
        visible: drop.containsDrag
        radius: Theme.cardRadius
        color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.08)
        border.width: 2
        border.color: Theme.brand
        SymbolLabel {
            anchors.centerIn: parent
            symbol: "folder.badge.plus"
            text: qsTr("Drop folders to add them to the list")
            textStyle: Theme.headline
            color: Theme.brandText
        }
    }
}
