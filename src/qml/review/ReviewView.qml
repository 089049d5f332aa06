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

// The review of one result: what the marks free, the items as tiles (per
// group or as one grid), and the delete button. It edits the selection
// through its ReviewModel and hands the marked identifiers to its caller;
// it never deletes anything itself. Built lazily: only the groups or tiles
// near the visible area exist.
FocusScope {
    id: view

    required property ReviewModel review
    property color tint: Theme.brand
    property string deleteVerb: qsTr("Delete")
    // Whether the verb moves files to the Trash (the folder search) rather than deleting photos.
    property bool trashes: false
    property string note
    property bool confirmFirst: false
    // The explanation under the header; "" shows the category's own.
    property string blurb
    // The caller's last failure, shown under the header; "" for none.
    property string message
    // A scan or deletion runs: deleting waits.
    property bool busy: false
    // Whether the header offers the swipe review.
    property bool swipeAvailable: true
    // Whether each group offers "Not the same" (the N key does it for the
    // group of the current item).
    property bool notSameAvailable: false

    // The marked items of the result, in ItemIdText's spelling.
    signal deleteRequested(var ids)
    signal swipeRequested()
    signal previewRequested(string itemId)
    // "Not the same" on the group at that position.
    signal notSameRequested(int group)

    // The tiles have the keys (not one of the buttons).
    readonly property bool keyboardActive: activeFocus && Window.activeFocusItem === view
    // Columns of the grids, for the arrow keys.
    readonly property int columns: {
        const w = content.width - 2 * Theme.margin
        return review.grouped ? ReviewGrid.columns(w - 24) : ReviewGrid.columns(w)
    }

    // The delete button and the Delete key: ask first when the caller wants it.
    function startDelete() {
        if (review.markedCount === 0 || busy)
            return
        if (confirmFirst)
            confirm.open()
        else
            runDelete()
    }
    function runDelete() {
        const ids = review.idsToDelete()
        if (ids.length > 0)
            deleteRequested(ids)
    }
    function tapTile(itemId: string, position: int) {
        review.current = position
        review.toggle(itemId)
        view.forceActiveFocus()
    }
    function openMenu(itemId: string, inGroup: bool, tile: Item, at: point) {
        menu.itemId = itemId
        menu.location = review.fileLocation(itemId)
        menu.inGroup = inGroup
        menu.popup(tile, at)
    }
    // Scrolls so that the current tile shows.
    function showCurrent() {
        const flick = content.item ? content.item.flick : null
        if (!flick || review.current < 0)
            return
        if (!review.grouped) {
            flick.positionViewAtIndex(review.current, GridView.Contain)
            return
        }
        flick.positionViewAtIndex(review.currentGroup, ListView.Contain)
        const card = flick.itemAtIndex(review.currentGroup)
        const tile = card ? card.tileAt(review.rowAt(review.current)) : null
        if (!tile)
            return
        const top = tile.mapToItem(flick.contentItem, 0, 0).y - 8
        const bottom = top + tile.height + 16
        if (top < flick.contentY)
            flick.contentY = top
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = bottom - flick.height
    }

    objectName: "review"
    // A new result (after a deletion) may hide the control that had the
    // keys: they come back to the tiles rather than to nowhere.
    Connections {
        target: view.review
        function onResultChanged() {
            Qt.callLater(() => {
                const focused = view.Window.activeFocusItem
                if (!focused || !focused.visible || focused === view.Window.contentItem)
                    view.forceActiveFocus(Qt.TabFocusReason)
            })
        }
    }
    // Tab stops on the tiles too, where the arrows, Space and Return act.
    activeFocusOnTab: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        if (event.matches(StandardKey.SelectAll)) {
            review.selectAll()
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                   || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            const dx = event.key === Qt.Key_Left ? -1 : event.key === Qt.Key_Right ? 1 : 0
            const dy = event.key === Qt.Key_Up ? -1 : event.key === Qt.Key_Down ? 1 : 0
            review.moveCurrent(dx, dy, columns)
            showCurrent()
        } else if (event.key === Qt.Key_Space) {
            if (review.current < 0)
                review.moveCurrent(0, 0, columns)
            else
                review.toggleCurrent()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (review.current >= 0)
                previewRequested(review.idAt(review.current))
        } else if (event.key === Qt.Key_Delete) {
            startDelete()
        } else if (event.key === Qt.Key_N && event.modifiers === Qt.NoModifier
                   && notSameAvailable && review.grouped && review.currentGroup >= 0) {
            notSameRequested(review.currentGroup)
        } else if (event.key === Qt.Key_Escape) {
            review.clearHint()
        } else {
            return
        }
        event.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            id: content
            objectName: "review-content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: view.review.grouped || view.review.empty ? groupList : itemGrid

            // A refused mark says why where the user looks, over the tiles,
            // wherever the list is scrolled (the header may be out of view).
            Rectangle {
                objectName: "review-hint-toast"
                visible: view.review.hint.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                width: Math.min(parent.width - 2 * Theme.margin, toastText.implicitWidth + 32)
                height: toastText.implicitHeight + 16
                radius: 8
                color: Theme.panelBackground
                border.width: 1
                border.color: Theme.warningText
                Accessible.role: Accessible.AlertMessage
                Accessible.name: view.review.hint
                StyledText {
                    id: toastText
                    anchors.centerIn: parent
                    width: parent.width - 32
                    text: view.review.hint
                    textStyle: Theme.footnote
                    color: Theme.warningText
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
        ReviewBottomBar {
            visible: !view.review.empty
            Layout.fillWidth: true
            review: view.review
            deleteVerb: view.deleteVerb
            trashes: view.trashes
            note: view.note
            busy: view.busy
            onDeleteClicked: view.startDelete()
        }
    }

    Component {
        id: headerComponent
        ReviewHeader {
            review: view.review
            tint: view.tint
            blurb: view.blurb
            message: view.message
            swipeAvailable: view.swipeAvailable
            onSwipeRequested: view.swipeRequested()
        }
    }

    // Groups (and the empty state): one card per group, made when near the view.
    Component {
        id: groupList
        Item {
            readonly property Flickable flick: list
            ListView {
                id: list
                objectName: "review-list"
                anchors.fill: parent
                anchors.leftMargin: Theme.margin
                anchors.rightMargin: Theme.margin
                bottomMargin: Theme.margin
                spacing: 14
                reuseItems: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: view.review.grouped ? view.review.groups : null
                ScrollBar.vertical: ThemedScrollBar { parent: list.parent; anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom }
                header: Item {
                    width: list.width
                    height: top.item ? top.item.implicitHeight + Theme.margin + 14 : 0
                    Loader {
                        id: top
                        y: Theme.margin
                        width: parent.width
                        sourceComponent: headerComponent
                    }
                }
                footer: Loader {
                    width: list.width
                    active: view.review.empty
                    sourceComponent: ReviewEmptyState {}
                }
                delegate: ReviewGroupCard {
                    width: list.width
                    review: view.review
                    tint: view.tint
                    keyboardActive: view.keyboardActive
                    notSameAvailable: view.notSameAvailable
                    onNotSameRequested: view.notSameRequested(index)
                    onTileTapped: (itemId, position) => view.tapTile(itemId, position)
                    onPreviewRequested: itemId => view.previewRequested(itemId)
                    onMenuRequested: (itemId, inGroup, tile, at) => view.openMenu(itemId, inGroup, tile, at)
                }
            }
            WheelScroll {
                anchors.fill: list
                flick: list
            }
        }
    }

    // A flat result: one grid of tiles, made when near the view.
    Component {
        id: itemGrid
        Item {
            id: frame
            readonly property Flickable flick: grid
            readonly property real available: width - 2 * Theme.margin
            readonly property int columnCount: ReviewGrid.columns(available)
            readonly property real tileWidth: ReviewGrid.tileWidth(available)
            FontMetrics {
                id: caption
                font.pixelSize: Theme.caption2.size
            }
            GridView {
                id: grid
                objectName: "review-grid"
                // Centred: the last column's gap is outside the tiles.
                x: Theme.margin + (frame.available - (frame.columnCount * cellWidth - ReviewGrid.spacing)) / 2
                width: frame.columnCount * cellWidth
                height: frame.height
                cellWidth: frame.tileWidth + ReviewGrid.spacing
                cellHeight: frame.tileWidth + 3 + Math.ceil(caption.height)
                            + (view.review.hasFiles ? 3 + Math.ceil(caption.height) : 0) + ReviewGrid.spacing
                bottomMargin: Theme.margin
                reuseItems: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: view.review.items
                ScrollBar.vertical: ThemedScrollBar { parent: frame; anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom }
                header: Item {
                    width: grid.width
                    height: top.item ? top.item.implicitHeight + Theme.margin + 14 : 0
                    Loader {
                        id: top
                        x: Theme.margin - grid.x
                        y: Theme.margin
                        width: frame.available
                        sourceComponent: headerComponent
                    }
                }
                delegate: Tile {
                    id: tile
                    width: frame.tileWidth
                    tint: view.tint
                    keyboardActive: view.keyboardActive
                    onTapped: view.tapTile(itemId, position)
                    onPreviewRequested: view.previewRequested(itemId)
                    onMenuRequested: at => view.openMenu(itemId, false, tile, at)
                }
            }
            WheelScroll {
                anchors.fill: grid
                flick: grid
            }
        }
    }

    Menu {
        id: menu
        objectName: "tile-menu"
        property string itemId
        property bool inGroup: false
        // The item's file; "" when it has none.
        property string location
        MenuItem {
            objectName: "menu-look-closer"
            text: qsTr("Look closer")
            Accessible.name: text
            contentItem: SymbolLabel { symbol: "eye"; text: qsTr("Look closer") }
            onTriggered: view.previewRequested(menu.itemId)
        }
        MenuItem {
            objectName: "menu-keep-only"
            text: qsTr("Keep only this one")
            Accessible.name: text
            visible: menu.inGroup
            height: visible ? implicitHeight : 0
            contentItem: SymbolLabel { symbol: "checkmark.circle"; text: qsTr("Keep only this one") }
            onTriggered: view.review.keepOnly(menu.itemId)
        }
        MenuItem {
            objectName: "menu-show-in-files"
            text: qsTr("Show in Files")
            Accessible.name: text
            visible: menu.location.length > 0
            height: visible ? implicitHeight : 0
            contentItem: SymbolLabel { symbol: "folder"; text: qsTr("Show in Files") }
            onTriggered: FileManager.showFile(menu.location)
        }
    }

    ThemedDialog {
        id: confirm
        objectName: "review-confirm"
        title: view.trashes ? qsTr("Move %n item(s) to the Trash?", "", view.review.markedCount)
                           : qsTr("Delete %n item(s)?", "", view.review.markedCount)
        closePolicy: Popup.CloseOnEscape
        width: Math.min(420, view.width - 40)
        initialFocus: confirmCancel

        StyledText {
            objectName: "review-confirm-note"
            width: parent.width
            text: view.note
        }
        footer: DialogButtons {
            BorderedButton {
                id: confirmCancel
                objectName: "review-confirm-cancel"
                text: qsTr("Cancel")
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            ProminentButton {
                objectName: "review-confirm-delete"
                text: qsTr("%1 %2").arg(view.deleteVerb).arg(view.review.markedCount)
                Accessible.name: text
                tint: Theme.deleteRed
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: {
                    confirm.close()
                    view.runDelete()
                }
            }
        }
        onClosed: view.forceActiveFocus()
    }
}
