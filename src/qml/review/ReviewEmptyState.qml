pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.Ui

// A result with nothing in it.
ColumnLayout {
    objectName: "review-empty"
    spacing: 10

    Item { implicitHeight: 40 }
    Symbol {
        name: "checkmark.seal.fill"
        size: 48
        color: Theme.keepGreen
        Layout.alignment: Qt.AlignHCenter
    }
    StyledText {
        text: qsTr("Nothing to clear here.")
        textStyle: Theme.headline
        Layout.alignment: Qt.AlignHCenter
    }
    Item { implicitHeight: 40 }
}
