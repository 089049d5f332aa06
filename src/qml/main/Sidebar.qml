pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The only navigation: the photo library's overview and categories, then
// contacts, folders and settings; "Request a feature" pinned below the list.
Rectangle {
    id: sidebar

    required property Navigation navigation
    required property CategoryListModel categories

    color: Theme.sidebarBackground
    objectName: "sidebar"

    component SectionHeader: Text {
        font.pixelSize: Theme.caption.size
        font.weight: Font.DemiBold
        color: Theme.brand
        leftPadding: 10
        topPadding: 12
        bottomPadding: 4
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 2

                SectionHeader { text: "Photo library" }
                SidebarRow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    key: "overview"
                    title: "Overview"
                    symbol: "sparkles.rectangle.stack"
                    current: sidebar.navigation.selectionKey === key
                    onClicked: sidebar.navigation.select(key)
                }
                Repeater {
                    model: sidebar.categories
                    SidebarRow {
                        required property string raw
                        required property string colorName
                        required property int count
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        key: "category:" + raw
                        symbolColor: Theme.namedColor(colorName)
                        badge: count
                        current: sidebar.navigation.selectionKey === key
                        onClicked: sidebar.navigation.select(key)
                    }
                }

                SectionHeader { text: "More" }
                Repeater {
                    model: [
                        { key: "contacts", title: "Duplicate contacts", symbol: "person.2.fill", colour: "blue" },
                        { key: "folders", title: "Duplicates in folders", symbol: "folder.fill", colour: "brand" },
                        { key: "settings", title: "Settings", symbol: "gearshape.fill", colour: "brand" }
                    ]
                    SidebarRow {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        key: modelData.key
                        title: modelData.title
                        symbol: modelData.symbol
                        symbolColor: Theme.namedColor(modelData.colour)
                        current: sidebar.navigation.selectionKey === key
                        onClicked: sidebar.navigation.select(key)
                    }
                }
                Item { implicitHeight: 8 }
            }
        }

        Button {
            id: requestFeature
            objectName: "sidebar-request-feature"
            text: "Request a feature"
            Accessible.name: text
            flat: true
            Layout.margins: 10
            Layout.alignment: Qt.AlignLeft
            contentItem: SymbolLabel {
                symbol: "envelope"
                text: requestFeature.text
                color: Theme.brand
            }
            background: Item {}
            onClicked: Support.requestFeature()
        }
    }
}
