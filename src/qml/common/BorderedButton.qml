pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// A light button outlined and labelled in its tint colour.
Button {
    id: button

    property color tint: Theme.brand
    property string symbol
    // The label's colour: the tint, dark (or light) enough to read.
    readonly property color labelColor: Theme.readable(tint)

    Accessible.name: text
    hoverEnabled: true
    // A disabled button fades as a whole, label included, so that it does
    // not look pressable.
    opacity: enabled ? 1 : 0.4
    // Return presses the focused button, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    padding: 7
    horizontalPadding: 12
    font.pixelSize: Theme.body.size

    contentItem: RowLayout {
        spacing: 6
        Symbol {
            visible: button.symbol.length > 0
            name: button.symbol
            size: button.font.pixelSize + 1
            color: button.labelColor
        }
        Text {
            text: button.text
            font: button.font
            color: button.labelColor
        }
    }
    background: Rectangle {
        implicitHeight: 30
        radius: 7
        color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, button.down ? 0.22 : button.hovered ? 0.16 : 0.10)
        border.width: 1
        border.color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.35)
    }
}
