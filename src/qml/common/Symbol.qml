pragma ComponentBehavior: Bound

import QtQuick
import Quillaby.Ui

// One icon of the icon font, named by its symbol name.
Text {
    property string name
    property int size: Theme.body.size

    text: Theme.glyph(name)
    font.family: Theme.iconFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
