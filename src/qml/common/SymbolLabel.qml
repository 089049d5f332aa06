pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.Ui

// A symbol followed by a text, in one style and colour.
RowLayout {
    id: label

    property string symbol
    property string text
    property QtObject textStyle: Theme.body
    property bool bold: false
    property color color: Theme.primaryText

    spacing: 6

    Symbol {
        name: label.symbol
        size: label.textStyle.size + 2
        color: label.color
        Layout.alignment: Qt.AlignTop
    }
    StyledText {
        text: label.text
        textStyle: label.textStyle
        bold: label.bold
        color: label.color
        Layout.fillWidth: true
    }
}
