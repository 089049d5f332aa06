pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.Ui

// One group of a grouped form: a header, rows on a rounded panel, a footer.
ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias rows: panelContent.data

    spacing: 6

    StyledText {
        text: section.header
        textStyle: Theme.headline
        color: Theme.secondaryText
        leftPadding: 4
        Accessible.role: Accessible.Heading
        Layout.fillWidth: true
    }
    Rectangle {
        color: Theme.panelBackground
        radius: 10
        border.width: 1
        border.color: Theme.separator
        implicitHeight: panelContent.implicitHeight + 24
        Layout.fillWidth: true

        ColumnLayout {
            id: panelContent
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
        }
    }
    StyledText {
        visible: section.footer.length > 0
        text: section.footer
        textStyle: Theme.footnote
        color: Theme.secondaryText
        leftPadding: 4
        Layout.fillWidth: true
    }
}
