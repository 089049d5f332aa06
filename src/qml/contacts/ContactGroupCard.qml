pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.Ui

// One group of contacts judged to be one person: why they were joined, each
// member's numbers and e-mails, and what the kept contact will hold after
// merging. One card per row of the group list.
Card {
    id: card

    required property int index
    required property string groupId
    required property string reasons
    required property bool namesDiffer
    required property int memberCount
    required property var members       // [{ fullName, lines }]
    required property string mergedName
    required property string mergedValues

    // False for a book that can be searched but not merged.
    property bool mergeable: true

    // The card's merge button was pressed.
    signal merge()

    objectName: "contact-group-" + index
    tint: Theme.blue
    Accessible.role: Accessible.Grouping
    Accessible.name: reasons

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        StyledText {
            objectName: "contact-group-reasons"
            text: card.reasons
            textStyle: Theme.caption
            bold: true
            color: Theme.blue
            Layout.fillWidth: true
        }
        ProminentButton {
            id: mergeButton
            objectName: "merge-group"
            text: qsTr("Merge %1").arg(card.memberCount)
            tint: Theme.blue
            Accessible.name: qsTr("Merge %n contact(s)", "", card.memberCount)
            enabled: card.mergeable
            onClicked: card.merge()
            // The list scrolls to the card whose button the keyboard reached.
            onActiveFocusChanged: if (activeFocus && card.ListView.view) card.ListView.view.positionViewAtIndex(card.index, ListView.Contain)
        }
    }

    SymbolLabel {
        objectName: "names-differ"
        visible: card.namesDiffer
        symbol: "exclamationmark.triangle.fill"
        text: qsTr("Different names: check these are the same person. Only one name is kept.")
        textStyle: Theme.footnote
        color: Theme.warningText
        Layout.fillWidth: true
    }

    Repeater {
        model: card.members

        ColumnLayout {
            id: member
            required property var modelData
            required property int index

            objectName: "contact-member-" + index
            spacing: 2
            Layout.fillWidth: true

            StyledText {
                text: member.modelData.fullName
                textStyle: Theme.headline
                Layout.fillWidth: true
            }
            Repeater {
                model: member.modelData.lines
                StyledText {
                    required property string modelData
                    text: modelData
                    textStyle: Theme.callout
                    Layout.fillWidth: true
                }
            }
        }
    }

    Rectangle {
        color: Theme.separator
        implicitHeight: 1
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "after-merging"
        spacing: 2
        Layout.fillWidth: true

        StyledText {
            text: qsTr("After merging")
            textStyle: Theme.subheadline
            bold: true
            color: Theme.keepGreen
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "merged-name"
            text: card.mergedName
            textStyle: Theme.callout
            bold: true
            Layout.fillWidth: true
        }
        StyledText {
            objectName: "merged-values"
            visible: text.length > 0
            text: card.mergedValues
            textStyle: Theme.callout
            Layout.fillWidth: true
        }
    }
}
