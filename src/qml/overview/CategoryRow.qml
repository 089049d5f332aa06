pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// One category on the overview: symbol, title, summary and what it would
// free. The whole rounded rectangle is the button.
AbstractButton {
    id: row

    required property string raw
    required property string title
    required property string symbol
    required property string colorName
    required property string summary
    required property string amount

    readonly property color tint: Theme.namedColor(colorName)

    objectName: "category-" + raw
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + summary + ", " + amount
    hoverEnabled: true
    padding: 14

    contentItem: RowLayout {
        spacing: 14
        Symbol {
            name: row.symbol
            size: Theme.title2.size
            color: row.tint
            Layout.preferredWidth: 36
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            StyledText {
                objectName: "title"
                text: row.title
                textStyle: Theme.headline
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "summary"
                text: row.summary
                textStyle: Theme.footnote
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
        }
        StyledText {
            objectName: "amount"
            text: row.amount
            textStyle: Theme.callout
            bold: true
            color: Theme.readable(row.tint)
            wrapMode: Text.NoWrap
        }
        Symbol {
            name: "chevron.right"
            color: row.tint
        }
    }
    background: Rectangle {
        radius: Theme.rowRadius
        color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, row.down ? 0.16 : row.hovered ? 0.12 : 0.08)
    }
}
