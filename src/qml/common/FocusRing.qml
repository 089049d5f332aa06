pragma ComponentBehavior: Bound

import QtQuick
import Quillaby.Ui

// The ring around the control that keyboard focus is on. The window keeps
// one above everything and points it at its focused control, so every
// screen's controls get it without drawing their own.
Rectangle {
    id: ring

    // The focused item; null hides the ring.
    property Item target: null
    readonly property int gap: 3

    objectName: "focus-ring"
    visible: target !== null && target.visible
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
    radius: 8
    Accessible.ignored: true

    // A line of the window's colour between the ring and the control, so
    // that the ring stands out from a fill of a like colour (the selected
    // sidebar row).
    Rectangle {
        anchors.fill: parent
        anchors.margins: Theme.focusRingWidth
        radius: ring.radius - Theme.focusRingWidth
        color: "transparent"
        border.width: 1
        border.color: Theme.windowBackground
    }

    // Follows the target as it scrolls or moves; assigning an unchanged
    // value redraws nothing.
    function place() {
        if (!target || !parent)
            return
        const p = target.mapToItem(parent, 0, 0)
        x = Math.round(p.x) - gap
        y = Math.round(p.y) - gap
        width = Math.round(target.width) + 2 * gap
        height = Math.round(target.height) + 2 * gap
    }
    onTargetChanged: place()

    Timer {
        interval: 50
        repeat: true
        running: ring.visible
        onTriggered: ring.place()
    }
}
