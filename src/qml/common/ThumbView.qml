pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Window
import Quillaby.Ui

// An item's picture at a given side: a tinted placeholder with the item's
// symbol until the thumbnail loader answers, then the picture filling the
// frame (cropped) or fitted inside it. Pictures are asked at twice the side,
// times the screen's pixel ratio, so they stay sharp on dense screens.
Item {
    id: view

    // The ThumbUrl address of the item ("image://thumb/asset/…" or "image://thumb/file/…").
    property string source
    // "photo", "video" or "file": the placeholder's symbol.
    property string kind: "photo"
    // The side in points the picture is made for.
    property real side: 160
    // True: the whole picture inside the frame; false: the frame filled, the rest cropped.
    property bool fit: false
    // Whether the picture is showing (not the placeholder).
    readonly property bool ready: picture.status === Image.Ready

    implicitWidth: side
    implicitHeight: side
    clip: !fit

    Rectangle {
        anchors.fill: parent
        visible: !view.ready
        color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.12)

        Symbol {
            anchors.centerIn: parent
            name: view.kind === "video" ? "video" : view.kind === "file" ? "doc" : "photo"
            size: Theme.title2.size
            color: Theme.brand
        }
    }

    Image {
        id: picture

        readonly property int pixels: Math.max(1, Math.round(view.side * 2 * Screen.devicePixelRatio))

        anchors.fill: parent
        visible: view.ready
        source: view.source
        sourceSize: Qt.size(pixels, pixels)
        asynchronous: true
        // The loader keeps its own bounded cache; a failed picture is asked again next time.
        cache: false
        fillMode: view.fit ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        smooth: true
        mipmap: true
    }
}
