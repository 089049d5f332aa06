pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// What the address book said while it was read or merged, as one short line;
// when there are several notes, "Show" lists them all.
ColumnLayout {
    id: notes

    required property string line
    required property var notices

    property bool expanded: false

    objectName: "contacts-notices"
    visible: line.length > 0
    spacing: 6

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        SymbolLabel {
            objectName: "contacts-notice-line"
            symbol: "exclamationmark.triangle.fill"
            text: notes.line + (notes.line.endsWith(".") || notes.line.endsWith("\u2026") ? "" : ".")
            textStyle: Theme.footnote
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        BorderedButton {
            objectName: "show-contacts-notices"
            visible: notes.notices.length > 1
            text: notes.expanded ? qsTr("Hide") : qsTr("Show")
            Accessible.name: notes.expanded ? qsTr("Hide the notes about the address book")
                                            : qsTr("Show the notes about the address book")
            onClicked: notes.expanded = !notes.expanded
        }
    }
    Repeater {
        model: notes.expanded ? notes.notices : []
        delegate: StyledText {
            required property string modelData
            objectName: "contacts-notice"
            text: modelData
            textStyle: Theme.footnote
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
    }
}
