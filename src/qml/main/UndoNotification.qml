pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// After every deletion: "3 items moved to the Trash" with "Undo", for twelve
// seconds (longer while the pointer rests on it or the keyboard is in it),
// as the desktop's file managers do; then what the undo did.
Rectangle {
    id: note

    required property TrashHistory history
    // How long the notification stays, in milliseconds.
    readonly property int showFor: 12000

    function show() {
        visible = true
        hideTimer.restart()
    }

    objectName: "undo-notification"
    visible: false
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: Theme.panelBackground
    border.width: 1
    border.color: Theme.separator
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text.text

    Connections {
        target: note.history
        function onRecorded() { note.show() }
    }
    Timer {
        id: hideTimer
        interval: note.showFor
        running: false
        onTriggered: {
            if (hover.hovered || row.activeFocus || undo.activeFocus || close.activeFocus)
                restart()
            else
                note.visible = false
        }
    }
    HoverHandler { id: hover }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 12

        Symbol {
            name: "trash"
            size: Theme.body.size
            color: Theme.secondaryText
        }
        StyledText {
            id: text
            objectName: "undo-notification-text"
            text: note.history.message.length > 0 ? note.history.message : note.history.lastText
            Layout.maximumWidth: 520
        }
        BorderedButton {
            id: undo
            objectName: "undo-delete"
            text: qsTr("Undo")
            Accessible.name: qsTr("Undo the deletion")
            visible: note.history.message.length === 0 && note.history.lastUndoable
            onClicked: {
                note.history.undoLast()
                hideTimer.restart()
            }
        }
        BorderedButton {
            id: close
            objectName: "undo-notification-close"
            text: qsTr("Close")
            onClicked: note.visible = false
        }
    }
}
