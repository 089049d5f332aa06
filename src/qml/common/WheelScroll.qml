pragma ComponentBehavior: Bound

import QtQuick

// Wheel scrolling of a list or grid as in other applications of the
// desktop: each notch of a mouse wheel moves the desktop's number of lines
// at once, with no glide after it; a touchpad's pixel scrolling moves by its
// pixels. Lies over the view and lets every click through.
MouseArea {
    id: area

    required property Flickable flick
    // The height of one "line" of scrolling.
    property real lineHeight: 20

    acceptedButtons: Qt.NoButton
    onWheel: wheel => {
        const f = area.flick
        const dy = wheel.pixelDelta.y !== 0
                   ? wheel.pixelDelta.y
                   : wheel.angleDelta.y / 120 * Qt.styleHints.wheelScrollLines * area.lineHeight
        const top = f.originY - f.topMargin
        const bottom = Math.max(top, f.originY + f.contentHeight + f.bottomMargin - f.height)
        f.cancelFlick()
        f.contentY = Math.max(top, Math.min(bottom, f.contentY - dy))
        wheel.accepted = true
    }
}
