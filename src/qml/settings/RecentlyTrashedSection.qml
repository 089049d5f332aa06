pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// This session's deletions, each put back with one button for as long as
// the Trash still holds it.
SettingsSection {
    id: section

    property TrashHistory history: null

    header: qsTr("Recently moved to the Trash")
    footer: qsTr("Only this session's deletions are listed. Emptying the Trash deletes them for good.")
    Component.onCompleted: if (history) history.refresh()

    StyledText {
        visible: section.history !== null && section.history.serial === 0
        text: qsTr("Nothing was moved to the Trash in this session.")
        color: Theme.secondaryText
    }
    Repeater {
        model: section.history
        delegate: RowLayout {
            id: entry
            required property int index
            required property string text
            required property string status
            required property bool undoable
            spacing: 12
            Layout.fillWidth: true
            StyledText {
                text: entry.text
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "trashed-state"
                text: entry.status
                textStyle: Theme.footnote
                color: Theme.secondaryText
            }
            BorderedButton {
                objectName: "put-back"
                text: qsTr("Put back")
                Accessible.name: qsTr("Put back %1").arg(entry.text)
                enabled: entry.undoable
                onClicked: section.history.undo(entry.index)
            }
        }
    }
    StyledText {
        objectName: "trashed-message"
        visible: section.history !== null && section.history.message.length > 0
        text: section.history ? section.history.message : ""
        textStyle: Theme.footnote
        color: Theme.orange
        Layout.fillWidth: true
    }
}
