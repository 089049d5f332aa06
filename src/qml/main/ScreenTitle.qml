pragma ComponentBehavior: Bound

import QtQuick
import Quillaby.Ui

// The title of a screen whose content is not part of the window yet.
Item {
    property alias text: label.text

    objectName: "screen-title"

    StyledText {
        id: label
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: Theme.margin
        textStyle: Theme.title
        bold: true
    }
}
