pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The groups the user said are not the same: a few thumbnails and the names
// of each, with "Forget" to let them be grouped again.
ThemedDialog {
    id: dialog

    property KeptApartModel keptApart: null

    objectName: "kept-apart-list"
    title: qsTr("Kept apart")
    closePolicy: Popup.CloseOnEscape
    width: Math.min(560, (parent ? parent.width : 600) - 40)
    height: Math.min(520, (parent ? parent.height : 600) - 40)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        StyledText {
            Layout.fillWidth: true
            text: qsTr("These items are never shown together in one group. Forget a group to let Quillaby group its items again.")
            textStyle: Theme.footnote
            color: Theme.secondaryText
        }
        StyledText {
            visible: dialog.keptApart !== null && dialog.keptApart.count === 0
            text: qsTr("Nothing is kept apart.")
        }
        ListView {
            id: list
            objectName: "kept-apart-rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: dialog.keptApart
            ScrollBar.vertical: ScrollBar {}
            delegate: RowLayout {
                id: row
                required property int index
                required property string names
                required property var thumbs
                width: list.width - 12
                spacing: 8
                Repeater {
                    model: row.thumbs
                    delegate: ThumbView {
                        required property string modelData
                        source: modelData
                        side: 48
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                    }
                }
                StyledText {
                    Layout.fillWidth: true
                    text: row.names
                    elide: Text.ElideMiddle
                    maximumLineCount: 2
                    textStyle: Theme.footnote
                }
                BorderedButton {
                    objectName: "kept-apart-forget"
                    text: qsTr("Forget")
                    Accessible.name: qsTr("Forget %1").arg(row.names)
                    onClicked: if (dialog.keptApart) dialog.keptApart.forget(row.index)
                }
            }
        }
    }
    footer: DialogButtons {
        BorderedButton {
            objectName: "kept-apart-close"
            text: qsTr("Done")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
