pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The scan's state: what a scan does, its progress, or what it found, with
// the scan and stop buttons.
Card {
    id: card

    required property AppModel appModel
    required property CategoryListModel categories

    readonly property bool scanning: appModel.scanning
    readonly property bool hasResults: categories.resultsPresent

    objectName: "summary-card"
    tint: Theme.brand

    // While scanning.
    StyledText {
        visible: card.scanning
        text: qsTr("Scanning your library\u2026")
        textStyle: Theme.headline
        Layout.fillWidth: true
    }
    ProgressBar {
        objectName: "scan-progress"
        visible: card.scanning
        indeterminate: card.appModel.total < 1
        from: 0
        to: Math.max(card.appModel.total, 1)
        value: card.appModel.done
        palette.highlight: Theme.brand
        Layout.fillWidth: true
    }
    StyledText {
        objectName: "scan-checked"
        visible: card.scanning && card.appModel.total >= 1
        text: qsTr("Checked %1 of %2 photos and videos").arg(DisplayFormat.formatCount(card.appModel.done))
              .arg(DisplayFormat.formatCount(card.appModel.total))
        textStyle: Theme.callout
        Layout.fillWidth: true
    }
    StyledText {
        visible: card.scanning
        text: qsTr("You can leave this screen open. Stopping keeps what was checked, so the next scan carries on.")
        textStyle: Theme.footnote
        color: Theme.secondaryText
        Layout.fillWidth: true
    }
    BorderedButton {
        objectName: "stop-scan"
        visible: card.scanning
        text: qsTr("Stop")
        symbol: "stop.fill"
        tint: Theme.deleteRed
        onClicked: card.appModel.stopScan()
    }

    // While the last results are read at start.
    StyledText {
        objectName: "loading-last"
        visible: !card.scanning && !card.hasResults && card.appModel.loading
        text: qsTr("Opening the last results\u2026")
        textStyle: Theme.headline
        Layout.fillWidth: true
    }

    // Before any results.
    StyledText {
        visible: !card.scanning && !card.hasResults && !card.appModel.loading
        text: qsTr("Free up space in your photo library")
        textStyle: Theme.title2
        bold: true
        Layout.fillWidth: true
    }
    StyledText {
        visible: !card.scanning && !card.hasResults && !card.appModel.loading
        text: qsTr("Find exact duplicates, similar shots, screenshots, screen recordings, blurry photos and large videos. You choose what goes; nothing is deleted without you.")
        color: Theme.secondaryText
        Layout.fillWidth: true
    }

    // With results.
    StyledText {
        visible: !card.scanning && card.hasResults
        text: qsTr("Space you could free")
        textStyle: Theme.headline
        Layout.fillWidth: true
    }
    Text {
        objectName: "total-free"
        visible: !card.scanning && card.hasResults
        text: DisplayFormat.formatBytes(card.categories.suggestedBytes)
        font.pixelSize: 44
        font.bold: true
        color: Theme.brandText
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("Space you could free: %1").arg(text)
    }
    StyledText {
        objectName: "checked-line"
        visible: !card.scanning && card.hasResults
        readonly property bool dated: card.appModel.lastScanDate !== undefined && !isNaN(card.appModel.lastScanDate)
        text: dated && card.appModel.earlierResults
              ? qsTr("Last checked %1, from %2 photos and videos. Scan again to include what changed since.")
                    .arg(DisplayFormat.formatDateTime(card.appModel.lastScanDate)).arg(DisplayFormat.formatCount(card.categories.checked))
              : dated
              ? qsTr("From %1 photos and videos checked, %2.").arg(DisplayFormat.formatCount(card.categories.checked))
                    .arg(DisplayFormat.formatDateTime(card.appModel.lastScanDate))
              : qsTr("From %1 photos and videos checked.").arg(DisplayFormat.formatCount(card.categories.checked))
        textStyle: Theme.footnote
        color: Theme.secondaryText
        Layout.fillWidth: true
    }

    SkippedFilesLine {
        visible: !card.scanning && card.appModel.skippedCount > 0
        line: card.appModel.skippedLine
        files: card.appModel.skippedFiles
        Layout.fillWidth: true
    }

    ProminentButton {
        objectName: "scan"
        visible: !card.scanning
        large: true
        text: card.appModel.hasPartial ? qsTr("Resume scan") : card.hasResults ? qsTr("Scan again") : qsTr("Scan my photos")
        symbol: card.hasResults ? "arrow.clockwise" : "magnifyingglass"
        enabled: card.appModel.canScan && card.appModel.access !== AppModel.Denied
        Layout.fillWidth: true
        Layout.maximumWidth: 320
        onClicked: card.appModel.startScan()
    }

    StyledText {
        objectName: "message"
        visible: card.appModel.message.length > 0
        text: card.appModel.message
        textStyle: Theme.footnote
        color: Theme.warningText
        Layout.fillWidth: true
    }
}
