pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// What the marks free, how many are marked, the explanation, the selection
// buttons and the hint after a refused mark.
ColumnLayout {
    id: header

    required property ReviewModel review
    property color tint: Theme.brand
    property string blurb
    // The caller's last failure ("Nothing was deleted: …"); "" for none.
    property string message
    property bool swipeAvailable: true

    signal swipeRequested()

    spacing: 6

    StyledText {
        // A list starts with nothing marked: it shows what marking all of
        // it frees, as the overview counts it.
        readonly property bool upTo: !header.review.grouped && header.review.markedCount === 0
        text: upTo ? qsTr("Mark items to free up to") : qsTr("You can free")
        textStyle: Theme.headline
        Layout.fillWidth: true
    }
    Text {
        objectName: "review-free"
        text: DisplayFormat.formatBytes(!header.review.grouped && header.review.markedCount === 0
                                        ? header.review.allBytes : header.review.markedBytes)
        color: Theme.readable(header.tint)
        font.pixelSize: 40
        font.weight: Font.Bold
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("You can free %1").arg(text)
    }
    StyledText {
        objectName: "review-count"
        text: qsTr("%1 of %2 selected").arg(header.review.markedCount).arg(header.review.itemCount)
        textStyle: Theme.callout
        Layout.fillWidth: true
    }
    StyledText {
        objectName: "review-blurb"
        text: header.blurb.length > 0 ? header.blurb : header.review.summary
        textStyle: Theme.footnote
        color: Theme.secondaryText
        Layout.fillWidth: true
    }
    RowLayout {
        visible: !header.review.empty
        spacing: 10
        BorderedButton {
            objectName: "select-all"
            text: header.review.grouped ? qsTr("Keep best") : qsTr("Select all")
            tint: header.tint
            font.pixelSize: Theme.footnote.size
            focusPolicy: Qt.TabFocus // a click leaves the keys with the tiles
            onClicked: header.review.selectAll()
        }
        BorderedButton {
            objectName: "select-none"
            text: qsTr("Clear")
            tint: header.tint
            font.pixelSize: Theme.footnote.size
            focusPolicy: Qt.TabFocus // a click leaves the keys with the tiles
            onClicked: header.review.clear()
        }
        BorderedButton {
            objectName: "swipe-review"
            visible: header.swipeAvailable
            text: qsTr("Swipe review")
            symbol: "hand.draw"
            tint: header.tint
            font.pixelSize: Theme.footnote.size
            focusPolicy: Qt.TabFocus // a click leaves the keys with the tiles
            onClicked: header.swipeRequested()
        }
    }
    StyledText {
        objectName: "review-hint"
        visible: header.review.hint.length > 0
        text: header.review.hint
        textStyle: Theme.footnote
        color: Theme.warningText
        Layout.fillWidth: true
    }
    StyledText {
        objectName: "review-message"
        visible: header.message.length > 0
        text: header.message
        textStyle: Theme.footnote
        color: Theme.warningText
        Layout.fillWidth: true
    }
}
