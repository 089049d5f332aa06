pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.Ui

// One item as a square thumbnail with its marks and badges and a caption
// with its size (and, for a file, its name). A pure view: every action is a
// signal for the review screen.
Item {
    id: tile

    required property string itemId
    required property int position
    required property string kind
    required property string sizeText
    required property string durationText
    required property string fileName
    required property string folder
    required property string thumbSource
    required property bool favorite
    required property bool marked
    required property bool best
    required property string bestReason
    required property string namesNote
    required property string namesDetail
    required property bool locked
    required property bool showKeep
    required property bool current

    property color tint: Theme.brand
    // The colour behind the tile, which rounds the picture's corners.
    property color backdrop: Theme.windowBackground
    // Draw the keyboard focus ring on the current tile.
    property bool keyboardActive: false

    signal tapped()
    signal previewRequested()
    // A secondary click at this point of the tile.
    signal menuRequested(point at)

    // The file's name and folder, and why a suggested copy is kept.
    readonly property string toolTip: {
        const lines = []
        if (fileName.length > 0)
            lines.push(fileName)
        if (folder.length > 0)
            lines.push(qsTr("In %1").arg(folder))
        if (best && bestReason.length > 0)
            lines.push(qsTr("Best: %1").arg(bestReason))
        if (namesDetail.length > 0)
            lines.push(namesDetail)
        return lines.join("\n")
    }

    readonly property int radius: 10
    readonly property color stateColor: marked ? Theme.deleteRed : showKeep ? Theme.keepGreen : "transparent"

    objectName: marked ? "tile-marked" : "tile"
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: marked
    // Tells copies apart: two of one group differ by folder or by which is kept.
    Accessible.name: [fileName.length > 0 ? fileName : kind, sizeText,
                      folder.length > 0 ? qsTr("in %1").arg(folder) : "",
                      best ? qsTr("best copy") : "", namesNote]
                     .filter(part => part.length > 0).join(", ")
    Accessible.description: toolTip

    Column {
        id: column
        width: tile.width
        spacing: 3

        Item {
            id: square
            width: tile.width
            height: width

            ThumbView {
                anchors.fill: parent
                source: tile.thumbSource
                kind: tile.kind
                side: 160
                fit: false
            }
            // Covers the picture's corners outside the rounded square.
            Rectangle {
                readonly property int cover: 4
                x: -cover
                y: -cover
                width: parent.width + 2 * cover
                height: parent.height + 2 * cover
                radius: tile.radius + cover
                color: "transparent"
                border.width: cover
                border.color: tile.backdrop
            }
            Rectangle {
                anchors.fill: parent
                radius: tile.radius
                color: "transparent"
                border.width: 3
                border.color: tile.stateColor
            }
            MouseArea {
                id: pointer
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                ToolTip.visible: pointer.containsMouse && tile.toolTip.length > 0
                ToolTip.delay: 600
                ToolTip.text: tile.toolTip
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        tile.menuRequested(Qt.point(mouse.x, mouse.y))
                    else
                        tile.tapped()
                }
                onPressAndHold: mouse => tile.menuRequested(Qt.point(mouse.x, mouse.y))
            }

            // The mark: a trash on red, a check on green, or an empty circle.
            Item {
                objectName: "tile-mark"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 5
                width: Theme.title2.size + 2
                height: width
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    visible: tile.marked || tile.showKeep
                    color: tile.stateColor
                    border.width: 1.5
                    border.color: "white"
                }
                Symbol {
                    anchors.centerIn: parent
                    name: tile.marked ? "trash.circle.fill" : tile.showKeep ? "checkmark.circle.fill" : "circle"
                    size: tile.marked || tile.showKeep ? Theme.title2.size - 6 : Theme.title2.size + 2
                    color: tile.marked || tile.showKeep ? "white" : Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.75)
                }
            }

            Rectangle {
                objectName: "tile-best"
                visible: tile.best
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 6
                width: bestText.implicitWidth + 12
                height: bestText.implicitHeight + 4
                radius: height / 2
                color: Theme.fillUnderWhite(Theme.keepGreen)
                Text {
                    id: bestText
                    anchors.centerIn: parent
                    text: qsTr("Best")
                    color: "white"
                    font.pixelSize: Theme.caption2.size
                    font.weight: Font.Bold
                }
            }

            Row {
                objectName: "tile-badges"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 6
                spacing: 3
                Symbol {
                    objectName: "tile-locked"
                    visible: tile.locked
                    name: "lock.fill"
                    size: Theme.caption2.size + 1
                    color: "white"
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.33)
                }
                Symbol {
                    visible: tile.favorite
                    name: "heart.fill"
                    size: Theme.caption2.size + 1
                    color: "white"
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.33)
                }
                Symbol {
                    visible: tile.kind === "video"
                    name: "video.fill"
                    size: Theme.caption2.size + 1
                    color: "white"
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.33)
                }
                Text {
                    objectName: "tile-duration"
                    visible: tile.kind === "video"
                    text: tile.durationText
                    color: "white"
                    font.pixelSize: Theme.caption2.size
                    font.weight: Font.Bold
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.33)
                }
            }

            AbstractButton {
                objectName: "look-closer"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 5
                width: previewGlyph.implicitWidth + 12
                height: width
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.name: qsTr("Look closer")
                background: Rectangle {
                    radius: width / 2
                    color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, parent.down ? 1 : 0.85)
                }
                contentItem: Symbol {
                    id: previewGlyph
                    name: "arrow.up.left.and.arrow.down.right"
                    size: Theme.caption.size + 1
                    font.weight: Font.Bold
                    color: "white"
                }
                onClicked: tile.previewRequested()
            }

            // The keyboard position, drawn only while the grid has the keys.
            Rectangle {
                objectName: "tile-focus"
                visible: tile.current && tile.keyboardActive
                anchors.fill: parent
                anchors.margins: -3
                radius: tile.radius + 3
                color: "transparent"
                border.width: 2
                border.color: Theme.brand
            }
        }

        Text {
            objectName: "tile-caption"
            width: tile.width
            text: tile.fileName.length > 0 ? tile.fileName : tile.sizeText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.primaryText
            font.pixelSize: Theme.caption2.size
        }
        Text {
            objectName: "tile-size"
            visible: tile.fileName.length > 0
            width: tile.width
            text: tile.namesNote.length > 0 ? tile.sizeText + " · " + tile.namesNote : tile.sizeText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.readable(tile.tint)
            font.pixelSize: Theme.caption2.size
        }
    }
}
