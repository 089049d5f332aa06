pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The swipe review: a sheet over the review screen that shows the items of a
// category one at a time. Dragging the card left (or "Delete") marks the
// item, right (or "Keep") keeps it; every decision goes straight into the
// category's selection. Nothing is deleted here.
Popup {
    id: sheet

    property AppModel appModel
    property string category
    property color tint: Theme.brand

    // Drag distances (points) and timings.
    readonly property real stampDistance: 30
    readonly property real decideDistance: 100
    readonly property real startDistance: 10
    // A wheel notch without pixel deltas moves the card this far; a scroll
    // gesture is over when no event came for this long (ms).
    readonly property real wheelStep: 40
    readonly property int wheelPause: 180

    // The drag (or scroll) let go: past the distance decides, else the card
    // springs back.
    function release() {
        if (card.dragX < -decideDistance)
            decide(true)
        else if (card.dragX > decideDistance)
            decide(false)
        else
            springBack.restart()
    }

    objectName: "swipe-sheet"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.max(560, Math.min(760, (parent ? parent.width : 560) - 40))
    height: Math.max(640, Math.min(900, (parent ? parent.height : 640) - 40))
    padding: Theme.margin

    onAboutToShow: {
        session.restart()
        card.dragX = 0
        card.dragY = 0
    }

    SwipeSession {
        id: session
        model: sheet.appModel
        category: sheet.category
    }

    function undo() {
        springBack.stop()
        wheelEnd.stop()
        card.dragX = 0
        card.dragY = 0
        session.undo()
    }

    // The keys desktop users expect: Left deletes, Right keeps, Backspace
    // or Ctrl+Z undoes.
    Shortcut {
        sequence: "Left"
        enabled: sheet.opened && !session.finished
        onActivated: sheet.decide(true)
    }
    Shortcut {
        sequence: "Right"
        enabled: sheet.opened && !session.finished
        onActivated: sheet.decide(false)
    }
    Shortcut {
        sequences: ["Backspace", StandardKey.Undo]
        enabled: sheet.opened
        onActivated: sheet.undo()
    }

    function decide(toDelete: bool) {
        springBack.stop()
        if (session.decide(toDelete)) {
            card.dragX = 0
            card.dragY = 0
            advance.restart()
        } else {
            springBack.restart()
        }
    }

    // The card returns to the centre (a critically damped spring, about 0.5 s).
    ParallelAnimation {
        id: springBack
        NumberAnimation { target: card; property: "dragX"; to: 0; duration: 500; easing.type: Easing.OutCubic }
        NumberAnimation { target: card; property: "dragY"; to: 0; duration: 500; easing.type: Easing.OutCubic }
    }
    // The next card comes in (ease-out, 0.15 s).
    NumberAnimation {
        id: advance
        target: card
        property: "opacity"
        from: 0.4
        to: 1
        duration: 150
        easing.type: Easing.OutQuad
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            StyledText {
                objectName: "swipe-counter"
                text: session.counterText
                textStyle: Theme.headline
            }
            Item { Layout.fillWidth: true }
            BorderedButton {
                objectName: "swipe-done"
                text: qsTr("Done")
                tint: sheet.tint
                onClicked: sheet.close()
            }
        }

        StyledText {
            text: qsTr("Swipe left to delete, right to keep.")
            textStyle: Theme.footnote
            color: Theme.secondaryText
        }

        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !session.finished

            Item {
                id: card

                property real dragX: 0
                property real dragY: 0

                objectName: "swipe-card"
                Accessible.name: session.infoLine
                width: stage.width
                height: stage.height
                transform: [
                    Rotation {
                        origin.x: card.width / 2
                        origin.y: card.height / 2
                        angle: card.dragX / 25
                    },
                    Translate { x: card.dragX; y: 0.2 * card.dragY }
                ]

                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: Qt.rgba(0, 0, 0, 0.04)
                    clip: true

                    ThumbView {
                        anchors.fill: parent
                        side: 700
                        fit: true
                        source: session.thumbSource
                        kind: session.kind
                    }
                }

                Rectangle {
                    objectName: "swipe-stamp"
                    readonly property bool deleting: card.dragX < -sheet.stampDistance
                    visible: Math.abs(card.dragX) > sheet.stampDistance
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20
                    width: stampText.implicitWidth + 16
                    height: stampText.implicitHeight + 16
                    radius: 8
                    color: Qt.rgba(1, 1, 1, 0.85)
                    Text {
                        id: stampText
                        objectName: "swipe-stamp-text"
                        anchors.centerIn: parent
                        text: parent.deleting ? qsTr("DELETE") : qsTr("KEEP")
                        color: parent.deleting ? Theme.deleteRed : Theme.keepGreen
                        font.pixelSize: Theme.title.size
                        font.bold: true
                    }
                }

                // A horizontal two-finger scroll on a touchpad (or a tilting
                // wheel) moves the card like a drag; the gesture ends when
                // the scroll events stop, and then decides as a released drag.
                WheelHandler {
                    id: wheel
                    objectName: "swipe-wheel"
                    target: null
                    orientation: Qt.Horizontal
                    onWheel: event => {
                        const dx = event.pixelDelta.x !== 0 ? event.pixelDelta.x
                                                            : event.angleDelta.x / 120 * sheet.wheelStep
                        if (dx === 0 || session.finished || dragArea.dragging)
                            return
                        springBack.stop()
                        card.dragX += dx
                        card.dragY = 0
                        wheelEnd.restart()
                        event.accepted = true
                    }
                }
                Timer {
                    id: wheelEnd
                    interval: sheet.wheelPause
                    onTriggered: sheet.release()
                }

                MouseArea {
                    id: dragArea

                    property point pressedAt
                    property bool dragging: false

                    anchors.fill: parent
                    preventStealing: true
                    // Measured on the stage, which does not move with the card.
                    onPressed: mouse => {
                        springBack.stop()
                        card.dragX = 0
                        card.dragY = 0
                        pressedAt = mapToItem(stage, mouse.x, mouse.y)
                        dragging = false
                    }
                    onPositionChanged: mouse => {
                        const at = mapToItem(stage, mouse.x, mouse.y)
                        const dx = at.x - pressedAt.x
                        const dy = at.y - pressedAt.y
                        if (!dragging && Math.hypot(dx, dy) >= sheet.startDistance)
                            dragging = true
                        if (dragging) {
                            card.dragX = dx
                            card.dragY = dy
                        }
                    }
                    onReleased: {
                        if (!dragging)
                            return
                        dragging = false
                        sheet.release()
                    }
                }
            }
        }

        StyledText {
            objectName: "swipe-info"
            visible: !session.finished
            text: session.infoLine
            textStyle: Theme.callout
            Layout.alignment: Qt.AlignHCenter
        }

        ColumnLayout {
            objectName: "swipe-end"
            visible: session.finished
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Item { Layout.fillHeight: true }
            Symbol {
                name: "checkmark.circle.fill"
                size: 56
                color: Theme.keepGreen
                Layout.alignment: Qt.AlignHCenter
            }
            StyledText {
                objectName: "swipe-end-count"
                text: session.endText
                textStyle: Theme.headline
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            StyledText {
                text: qsTr("Close this to see them and press Delete.")
                textStyle: Theme.callout
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.fillHeight: true }
        }

        StyledText {
            objectName: "swipe-hint"
            visible: session.hint.length > 0
            text: session.hint
            textStyle: Theme.footnote
            color: Theme.warningText
            Layout.alignment: Qt.AlignHCenter
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            ProminentButton {
                objectName: "swipe-delete"
                text: qsTr("Delete")
                symbol: "arrow.left"
                large: true
                tint: Theme.deleteRed
                enabled: !session.finished
                Layout.minimumWidth: 90
                onClicked: sheet.decide(true)
            }
            BorderedButton {
                objectName: "swipe-undo"
                text: qsTr("Undo")
                symbol: "arrow.uturn.backward"
                tint: sheet.tint
                enabled: session.canUndo
                onClicked: sheet.undo()
            }
            ProminentButton {
                objectName: "swipe-keep"
                text: qsTr("Keep")
                symbol: "arrow.right"
                large: true
                tint: Theme.keepGreen
                enabled: !session.finished
                Layout.minimumWidth: 90
                onClicked: sheet.decide(false)
            }
        }
    }
}
