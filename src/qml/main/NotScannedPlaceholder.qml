pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// What a category shows before any scan has results.
Item {
    id: placeholder

    required property AppModel appModel
    required property CategoryListModel categories
    required property string category
    signal goToOverview()

    objectName: "placeholder"
    readonly property int row: categories.indexOf(category)

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.margin, 520)
        spacing: 12

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: placeholder.categories.symbolAt(placeholder.row)
            size: 44
            color: Theme.namedColor(placeholder.categories.colorNameAt(placeholder.row))
        }
        StyledText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Not scanned yet")
            textStyle: Theme.title3
            bold: true
        }
        StyledText {
            objectName: "placeholder-text"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondaryText
            text: placeholder.appModel.scanning
                  ? qsTr("The scan is running. What it finds appears here when it ends.")
                  : qsTr("Scan your photo library from the Overview first.")
        }
        ProminentButton {
            objectName: "go-to-overview"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Go to Overview")
            onClicked: placeholder.goToOverview()
        }
    }
}
