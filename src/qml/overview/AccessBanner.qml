// HACK: no "pragma ComponentBehavior: Bound" here. Qt 6.4's Loader creates
// its item in a context of its own, which a bound component refuses
// ("Cannot instantiate bound component outside its creation context"); we
// know of no Qt bug report for it. To remove: on a Qt newer than 6.4, put
// the pragma back and run the UI tests, which fail on any QML warning.

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillaby.App
import Quillaby.Ui

// Explains missing or partial access to the photo library; takes no room
// when access is full or not asked yet. Its button leads to Settings, where
// the photo folder is shown and changed.
Loader {
    id: banner

    required property AppModel appModel

    objectName: "access-banner"
    active: appModel.access === AppModel.Denied
    visible: active
    sourceComponent: denied

    Component {
        id: denied
        Card {
            tint: Theme.orange
            SymbolLabel {
                symbol: "lock.fill"
                text: qsTr("No access to your photos")
                textStyle: Theme.headline
                color: Theme.warningText
                Layout.fillWidth: true
            }
            StyledText {
                objectName: "access-banner-text"
                text: banner.appModel.libraryFolderMissing
                      ? qsTr("The folder %1 is missing. Choose it again or choose another.").arg(banner.appModel.libraryFolder)
                      : qsTr("To scan, allow Quillaby to see your photos in Settings. You can still find duplicate contacts and duplicate files in folders.")
                Layout.fillWidth: true
            }
            ProminentButton {
                objectName: "open-photo-settings"
                text: qsTr("Open Settings")
                tint: Theme.orange
                onClicked: banner.ApplicationWindow.window.openSettings()
            }
        }
    }
}
