pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// A filled button in its tint colour, with an optional symbol.
Button {
    id: button

    property color tint: Theme.brand
    property string symbol
    property bool large: false

    Accessible.name: text
    hoverEnabled: true
    // A disabled button fades as a whole, label included, so that it does
    // not look pressable.
    opacity: enabled ? 1 : 0.4
    // Return presses the focused button, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    padding: large ? 12 : 8
    horizontalPadding: large ? 20 : 14
    font.pixelSize: large ? Theme.body.size + 1 : Theme.body.size
    font.weight: Font.DemiBold

    contentItem: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Symbol {
            visible: button.symbol.length > 0
            name: button.symbol
            size: button.font.pixelSize + 2
            color: "white"
        }
        Text {
            text: button.text
            font: button.font
            color: "white"
            elide: Text.ElideRight
            Layout.fillWidth: false
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        implicitHeight: button.large ? 40 : 30
        radius: 8
        // Darkened where needed so that the white label reads at 4.5:1.
        readonly property color fill: Theme.fillUnderWhite(button.tint)
        color: button.down ? Qt.darker(fill, 1.2) : button.hovered ? Qt.darker(fill, 1.08) : fill
    }
}
