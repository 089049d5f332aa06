pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.Ui

// A vertical scroll bar whose handle shows whenever there is more to see,
// in the theme's colours.
ScrollBar {
    id: bar

    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    minimumSize: 0.05
    contentItem: Rectangle {
        implicitWidth: 8
        implicitHeight: 40
        radius: 4
        color: Theme.secondaryText
        opacity: bar.pressed ? 0.9 : bar.hovered || bar.active ? 0.7 : 0.45
    }
    background: Item {}
}
