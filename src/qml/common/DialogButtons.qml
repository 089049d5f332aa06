pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillaby.Ui

// A dialog's row of buttons, on the dialog's own background, with the
// dialog's padding.
DialogButtonBox {
    spacing: 8
    padding: Theme.dialogPadding
    topPadding: 4
    alignment: Qt.AlignRight
    background: Item {}
}
