pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// The overview's way to the duplicate-contacts screen.
AbstractButton {
    id: link

    objectName: "open-contacts"
    text: qsTr("Duplicate contacts")
    Accessible.role: Accessible.Button
    Accessible.name: text
    hoverEnabled: true
    padding: 14

    contentItem: RowLayout {
        spacing: 14
        Symbol {
            name: "person.2.fill"
            size: Theme.title2.size
            color: Theme.blue
            Layout.preferredWidth: 36
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            StyledText {
                text: link.text
                textStyle: Theme.headline
                Layout.fillWidth: true
            }
            StyledText {
                text: qsTr("Find people saved more than once and merge them, keeping every number and e-mail.")
                textStyle: Theme.footnote
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
        }
        Symbol {
            name: "chevron.right"
            color: Theme.blue
        }
    }
    background: Rectangle {
        radius: Theme.rowRadius
        color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, link.down ? 0.16 : link.hovered ? 0.12 : 0.08)
    }
}
