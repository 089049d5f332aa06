pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// The preview: one item of the review screen's result shown large, in a
// sheet over the screen, with a short table of facts. A library video gets
// a player and a Live Photo a "Live" control (PreviewMedia). Left and Right
// step through the result's items; nothing here changes the selection.
Popup {
    id: sheet

    // The screen's result (photo categories and folder results alike).
    property ReviewModel review
    // Where library videos are found; null: nothing gets a player.
    property AppModel appModel
    property color tint: Theme.brand

    readonly property PreviewSession session: previewSession

    // Opens the sheet on the item (ItemIdText's spelling); false when the
    // result has no such item.
    function show(itemId: string): bool {
        if (!previewSession.show(itemId))
            return false
        open()
        return true
    }
    function step(by: int) {
        previewSession.step(by)
    }

    objectName: "preview-sheet"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.max(560, Math.min(1000, (parent ? parent.width : 560) - 40))
    height: Math.max(600, Math.min(900, (parent ? parent.height : 600) - 40))
    padding: Theme.margin

    // The player stops before the sheet goes; the media part (and with it
    // the player) exists only while the sheet is open.
    onAboutToHide: media.pause()
    onClosed: previewSession.clear()

    PreviewSession {
        id: previewSession
        review: sheet.review
        appModel: sheet.appModel
        onChanged: if (!hasItem && sheet.opened) sheet.close()
    }

    Shortcut {
        sequence: "Left"
        enabled: sheet.opened
        onActivated: sheet.step(-1)
    }
    Shortcut {
        sequence: "Right"
        enabled: sheet.opened
        onActivated: sheet.step(1)
    }
    Shortcut {
        sequence: "Space"
        enabled: sheet.opened
        onActivated: media.togglePlay()
    }

    background: Rectangle {
        color: Theme.panelBackground
        radius: 12
        border.color: Theme.separator
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StyledText {
                objectName: "preview-title"
                text: previewSession.title
                textStyle: Theme.headline
                wrapMode: Text.NoWrap
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "preview-position"
                visible: previewSession.count > 1
                text: qsTr("%1 of %2").arg(previewSession.position + 1).arg(previewSession.count)
                textStyle: Theme.footnote
                color: Theme.secondaryText
            }
            BorderedButton {
                objectName: "preview-previous"
                symbol: "chevron.left"
                tint: sheet.tint
                Accessible.name: qsTr("Previous")
                ToolTip.text: qsTr("Previous (Left)")
                ToolTip.visible: hovered
                enabled: previewSession.position > 0
                onClicked: sheet.step(-1)
            }
            BorderedButton {
                objectName: "preview-next"
                symbol: "chevron.right"
                tint: sheet.tint
                Accessible.name: qsTr("Next")
                ToolTip.text: qsTr("Next (Right)")
                ToolTip.visible: hovered
                enabled: previewSession.position + 1 < previewSession.count
                onClicked: sheet.step(1)
            }
            BorderedButton {
                objectName: "preview-show-in-files"
                // The shown item's file; "" when it has none.
                readonly property string location: sheet.review && previewSession.hasItem
                                                   ? sheet.review.fileLocation(previewSession.itemId) : ""
                visible: location.length > 0
                symbol: "folder"
                text: qsTr("Show in Files")
                tint: sheet.tint
                onClicked: FileManager.showFile(location)
            }
            BorderedButton {
                objectName: "preview-done"
                text: qsTr("Done")
                tint: sheet.tint
                onClicked: sheet.close()
            }
        }

        PreviewMedia {
            id: media
            Layout.fillWidth: true
            Layout.fillHeight: true
            session: previewSession
            tint: sheet.tint
            active: sheet.visible
        }

        ColumnLayout {
            objectName: "preview-facts"
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: previewSession.facts
                delegate: RowLayout {
                    id: fact
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    StyledText {
                        objectName: "preview-fact-label"
                        text: fact.modelData.label
                        textStyle: Theme.callout
                        bold: true
                        wrapMode: Text.NoWrap
                        Layout.preferredWidth: 90
                        Layout.alignment: Qt.AlignTop
                    }
                    // Selectable, so a path or a size can be copied.
                    TextEdit {
                        objectName: "preview-fact-value"
                        text: fact.modelData.value
                        readOnly: true
                        selectByMouse: true
                        selectByKeyboard: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.primaryText
                        selectionColor: Theme.selection
                        selectedTextColor: Theme.textOnBrand
                        font.pixelSize: Theme.callout.size
                        Accessible.role: Accessible.StaticText
                        Accessible.name: fact.modelData.label + " " + text
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
        }
    }
}
