pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// One sidebar entry: symbol, title and a count badge (none when 0). Up and
// Down ask the sidebar for the entry above or below.
ItemDelegate {
    id: row

    required property string key
    required property string title
    required property string symbol
    property color symbolColor: Theme.brand
    property int badge: 0
    property bool current: false
    // In the Tab order: the selected row only, as in a list; Up and Down
    // move within the sidebar.
    property bool tabStop: current
    signal step(int delta)
    // Return or Right: the keys go on into the row's screen.
    signal enter()

    objectName: "sidebar-" + key.replace("category:", "")
    Accessible.name: badge > 0 ? title + ", " + badge : title
    Accessible.role: Accessible.ListItem
    Accessible.selected: current
    highlighted: current
    focusPolicy: tabStop ? Qt.StrongFocus : Qt.ClickFocus
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Keys.onReturnPressed: enter()
    Keys.onEnterPressed: enter()
    Keys.onRightPressed: enter()
    hoverEnabled: true
    implicitHeight: 32
    leftPadding: 10
    rightPadding: 10

    contentItem: RowLayout {
        spacing: 8
        Symbol {
            name: row.symbol
            size: 16
            color: row.current ? Theme.textOnBrand : row.symbolColor
            Layout.preferredWidth: 20
        }
        Text {
            text: row.title
            font.pixelSize: Theme.body.size
            color: row.current ? Theme.textOnBrand : Theme.primaryText
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Rectangle {
            objectName: "badge"
            visible: row.badge > 0
            radius: height / 2
            color: row.current ? Qt.rgba(1, 1, 1, 0.25) : Theme.badgeWash
            implicitHeight: 18
            implicitWidth: Math.max(22, badgeText.implicitWidth + 12)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                font.pixelSize: Theme.caption.size
                font.weight: Font.DemiBold
                color: row.current ? Theme.textOnBrand : Theme.secondaryText
            }
        }
    }
    background: Rectangle {
        radius: 6
        color: row.current ? Theme.selection : row.hovered ? Theme.hoverWash : "transparent"
    }
}
