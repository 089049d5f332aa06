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

    // A row asked to move the keys into its screen (Return or Right).
    signal enterScreen()
    function enter(key: string) {
        sidebar.navigation.select(key)
        sidebar.enterScreen()
    }

    color: Theme.sidebarBackground
    objectName: "sidebar"

    // Up and Down from a focused row select the row above or below and move
    // the focus there, as in a list.
    function step(from: Item, delta: int) {
        const rows = []
        const collect = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.key !== undefined && child.step !== undefined)
                    rows.push(child)
                else
                    collect(child)
            }
        }
        collect(list)
        const at = rows.indexOf(from)
        const next = rows[at + delta]
        if (at < 0 || !next)
            return
        // Focus first, so that the row left behind is no longer focused
        // when it leaves the Tab order.
        next.forceActiveFocus(Qt.TabFocusReason)
        sidebar.navigation.select(next.key)
    }

    component SectionHeader: Text {
        font.pixelSize: Theme.caption.size
        font.weight: Font.DemiBold
        color: Theme.brandText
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
                id: list
                width: parent.width
                spacing: 2

                SectionHeader { text: qsTr("Photo library") }
                SidebarRow {
                    id: overviewRow
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    key: "overview"
                    tabStop: current || sidebar.navigation.selectionKey === ""
                    title: qsTr("Overview")
                    symbol: "sparkles.rectangle.stack"
                    current: sidebar.navigation.selectionKey === key
                    onClicked: sidebar.navigation.select(key)
                    onStep: delta => sidebar.step(overviewRow, delta)
                    onEnter: sidebar.enter(key)
                }
                Repeater {
                    model: sidebar.categories
                    SidebarRow {
                        id: categoryRow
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
                        onStep: delta => sidebar.step(categoryRow, delta)
                        onEnter: sidebar.enter(key)
                    }
                }

                SectionHeader { text: qsTr("More") }
                Repeater {
                    model: [
                        { key: "contacts", title: qsTr("Duplicate contacts"), symbol: "person.2.fill", colour: "blue" },
                        { key: "folders", title: qsTr("Duplicates in folders"), symbol: "folder.fill", colour: "brand" },
                        { key: "settings", title: qsTr("Settings"), symbol: "gearshape.fill", colour: "brand" }
                    ]
                    SidebarRow {
                        id: moreRow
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
                        onStep: delta => sidebar.step(moreRow, delta)
                        onEnter: sidebar.enter(key)
                    }
                }
                Item { implicitHeight: 8 }
            }
        }

        Button {
            id: requestFeature
            objectName: "sidebar-request-feature"
            text: qsTr("Request a feature")
            Accessible.name: text
            flat: true
            Layout.margins: 10
            Layout.alignment: Qt.AlignLeft
            contentItem: SymbolLabel {
                symbol: "envelope"
                text: requestFeature.text
                color: Theme.brandText
            }
            background: Item {}
            onClicked: ApplicationWindow.window.requestFeature()
        }
    }
}
