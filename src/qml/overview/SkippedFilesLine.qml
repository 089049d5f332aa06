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
            text: skipped.expanded ? "Hide" : "Show"
            Accessible.name: skipped.expanded ? "Hide the files that could not be read"
                                              : "Show the files that could not be read"
            onClicked: skipped.expanded = !skipped.expanded
        }
    }
    Loader {
        active: skipped.expanded
        visible: active
        Layout.fillWidth: true
        sourceComponent: ListView {
            objectName: "skipped-list"
            implicitHeight: Math.min(contentHeight, 200)
            clip: true
            model: skipped.files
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
}
