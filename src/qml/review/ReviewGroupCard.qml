pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// One group: its title, its "Keep best" and the grid of its items.
Rectangle {
    id: card

    required property int index
    required property string title
    required property ReviewModel review
    property color tint: Theme.brand
    property bool keyboardActive: false
    // Whether the card offers "Not the same".
    property bool notSameAvailable: false

    signal tileTapped(string itemId, int position)
    signal previewRequested(string itemId)
    signal menuRequested(string itemId, bool inGroup, Item tile, point at)
    signal notSameRequested()

    readonly property int columns: ReviewGrid.columns(width - 24)
    readonly property real tileWidth: ReviewGrid.tileWidth(width - 24)

    // The tile of a row of this group; null while it is not made.
    function tileAt(row: int): Item {
        return tiles.itemAt(row)
    }

    objectName: "review-group"
    implicitHeight: stack.implicitHeight + 24
    radius: Theme.rowRadius
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.07)

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            StyledText {
                objectName: "group-title"
                Accessible.role: Accessible.Heading
                text: card.title
                textStyle: Theme.subheadline
                bold: true
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "not-same"
                visible: card.notSameAvailable
                text: qsTr("Not the same")
                flat: true
                Accessible.name: card.title + ", " + qsTr("Not the same")
                Accessible.description: qsTr("Never group these items together again")
                contentItem: Text {
                    text: qsTr("Not the same")
                    color: card.tint
                    font.pixelSize: Theme.footnote.size
                }
                background: Item {}
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: card.notSameRequested()
            }
            Button {
                objectName: "group-keep-best"
                text: qsTr("Keep best")
                flat: true
                focusPolicy: Qt.TabFocus // a click leaves the keys with the tiles
                Accessible.name: qsTr("%1, Keep best").arg(card.title)
                contentItem: Text {
                    text: qsTr("Keep best")
                    color: Theme.readable(card.tint)
                    font.pixelSize: Theme.footnote.size
                }
                background: Item {}
                onClicked: card.review.keepBest(card.index)
            }
        }

        Grid {
            Layout.alignment: Qt.AlignLeft
            columns: card.columns
            spacing: ReviewGrid.spacing
            Repeater {
                id: tiles
                model: ReviewItemModel {
                    review: card.review
                    group: card.index
                }
                delegate: Tile {
                    id: tile
                    width: card.tileWidth
                    tint: card.tint
                    backdrop: Qt.tint(Theme.windowBackground, card.color)
                    keyboardActive: card.keyboardActive
                    onTapped: card.tileTapped(itemId, position)
                    onPreviewRequested: card.previewRequested(itemId)
                    onMenuRequested: at => card.menuRequested(itemId, true, tile, at)
                }
            }
        }
    }
}
