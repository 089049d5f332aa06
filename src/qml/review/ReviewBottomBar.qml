pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Where deleted items go and the delete button with what it would delete.
Rectangle {
    id: bar

    required property ReviewModel review
    property string deleteVerb: qsTr("Delete")
    property bool trashes: false
    readonly property string selectHint: trashes ? qsTr("Select items to move to the Trash")
                                                 : qsTr("Select items to delete")
    property string note
    property bool busy: false

    signal deleteClicked()

    implicitHeight: stack.implicitHeight + 20
    color: Theme.sidebarBackground

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.separator
    }

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.leftMargin: Theme.margin
        anchors.rightMargin: Theme.margin
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 6

        StyledText {
            objectName: "review-note"
            text: bar.note
            textStyle: Theme.caption
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        ProminentButton {
            objectName: "delete-selected"
            large: true
            tint: Theme.deleteRed
            symbol: "trash"
            focusPolicy: Qt.TabFocus // a click leaves the keys with the tiles
            text: bar.review.markedCount > 0
                  ? qsTr("%1 %2 \u00B7 %3").arg(bar.deleteVerb).arg(bar.review.markedCount)
                    .arg(DisplayFormat.formatBytes(bar.review.markedBytes))
                  : bar.selectHint
            enabled: bar.review.markedCount > 0 && !bar.busy
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            onClicked: bar.deleteClicked()
        }
    }
}
