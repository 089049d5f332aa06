pragma ComponentBehavior: Bound

import QtQuick
import Quillaby.Ui

// Text in one style of the type scale; wraps rather than cuts short. The
// default font's digits are all of one width, so counts do not jitter.
Text {
    property QtObject textStyle: Theme.body
    property bool bold: false

    color: Theme.primaryText
    font.pixelSize: textStyle.size
    font.weight: bold ? Font.Bold : textStyle.weight
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
