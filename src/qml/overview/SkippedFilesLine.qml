pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// "3 files could not be read", with the list of those files and why on demand.
ColumnLayout {
    id: skipped

    required property string line
    required property var files

    property bool expanded: false

    objectName: "skipped-files"
    spacing: 6

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        SymbolLabel {
            objectName: "skipped-line"
            symbol: "photo.badge.exclamationmark"
            text: skipped.line + "."
            textStyle: Theme.footnote
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        BorderedButton {
            objectName: "show-skipped"
            text: skipped.expanded ? qsTr("Hide") : qsTr("Show")
            Accessible.name: skipped.expanded ? qsTr("Hide the files that could not be read")
                                              : qsTr("Show the files that could not be read")
            onClicked: skipped.expanded = !skipped.expanded
        }
    }
    // Not behind a Loader: a Loader cannot make this file's bound
    // components, and the list never appeared.
    ListView {
        objectName: "skipped-list"
        visible: skipped.expanded
        // Never 0 high when shown: a list with no height makes no rows, so
        // its content would stay 0 high and the list would never show.
        implicitHeight: Math.min(Math.max(contentHeight, 40), 200)
        Layout.fillWidth: true
        clip: true
        model: skipped.expanded ? skipped.files : []
        ScrollBar.vertical: ScrollBar {}
        delegate: ColumnLayout {
            id: entry
            required property var modelData
            width: ListView.view.width
            spacing: 0
            StyledText {
                text: entry.modelData.path
                textStyle: Theme.footnote
                wrapMode: Text.NoWrap
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            StyledText {
                text: entry.modelData.reason
                textStyle: Theme.caption
                color: Theme.secondaryText
                bottomPadding: 4
                Layout.fillWidth: true
            }
        }
    }
}
