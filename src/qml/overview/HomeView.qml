pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The overview: the scan, what it found per category, the way to contacts.
ScrollView {
    id: home

    required property AppModel appModel
    required property CategoryListModel categories
    signal open(string raw)
    signal openContacts()

    objectName: "home"
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    Item {
        width: home.availableWidth
        implicitHeight: stack.implicitHeight + 2 * Theme.margin

        ColumnLayout {
            id: stack
            width: Math.min(parent.width - 2 * Theme.margin, Theme.contentMaxWidth)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.margin
            spacing: 16

            SummaryCard {
                appModel: home.appModel
                categories: home.categories
                Layout.fillWidth: true
            }
            AccessBanner {
                appModel: home.appModel
                Layout.fillWidth: true
            }

            StyledText {
                objectName: "found-heading"
                Accessible.role: Accessible.Heading
                visible: home.categories.resultsPresent
                text: home.appModel.lastScanComplete ? qsTr("What was found") : qsTr("Found so far")
                textStyle: Theme.title3
                bold: true
                topPadding: 4
                Layout.fillWidth: true
            }
            GridLayout {
                id: grid
                objectName: "category-grid"
                visible: home.categories.resultsPresent
                // As many columns of at least 300 as fit, 12 apart.
                columns: Math.max(1, Math.floor((stack.width + columnSpacing) / (300 + columnSpacing)))
                columnSpacing: 12
                rowSpacing: 12
                Layout.fillWidth: true

                Repeater {
                    model: home.categories
                    CategoryRow {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 300
                        onClicked: home.open(raw)
                    }
                }
            }

            StyledText {
                text: qsTr("Contacts")
                textStyle: Theme.title3
                bold: true
                topPadding: 4
                Layout.fillWidth: true
            }
            ContactsLink {
                Layout.fillWidth: true
                onClicked: home.openContacts()
            }

            SymbolLabel {
                objectName: "privacy-line"
                symbol: "lock.shield"
                text: qsTr("Everything happens on this device. Your photos, videos and contacts are never uploaded, and the app has no accounts and no tracking.")
                textStyle: Theme.footnote
                color: Theme.brandText
                Layout.topMargin: 6
                Layout.fillWidth: true
            }
        }
    }
}
