pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.Ui

// A modal dialog in the application's look: a padded title, the theme's
// panel colour and rounded corners, centred over the window.
Dialog {
    id: dialog

    // The button that has the focus when the dialog opens: the safe choice
    // (Cancel before anything is removed), so that Return never destroys.
    property Item initialFocus: null

    modal: true
    onOpened: if (initialFocus) initialFocus.forceActiveFocus(Qt.TabFocusReason)
    anchors.centerIn: Overlay.overlay
    padding: Theme.dialogPadding
    topPadding: 8

    header: StyledText {
        objectName: dialog.objectName + "-title"
        text: dialog.title
        textStyle: Theme.title3
        bold: true
        visible: text.length > 0
        padding: Theme.dialogPadding
        bottomPadding: 4
        Accessible.role: Accessible.Heading
    }
    background: Rectangle {
        color: Theme.panelBackground
        radius: 12
        border.width: 1
        border.color: Theme.separator
    }
    Overlay.modal: Rectangle {
        color: Theme.dark ? Qt.rgba(0, 0, 0, 0.55) : Qt.rgba(0, 0, 0, 0.3)
    }
}
