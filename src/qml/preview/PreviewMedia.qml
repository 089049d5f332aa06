// HACK: no "pragma ComponentBehavior: Bound" here. Qt 6.4's Loader creates
// its item in a context of its own, which a bound component refuses
// ("Cannot instantiate bound component outside its creation context"); we
// know of no Qt bug report for it. To remove: on a Qt newer than 6.4, put
// the pragma back and run the UI tests, which fail on any QML warning.

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Quillaby.App
import Quillaby.Ui

// The preview's media: the item's picture at side 900, fitted; for a library
// video a player over it (play/pause, position, elapsed and total time) that
// never starts by itself; for a Live Photo a "Live" control that plays the
// motion once, muted, then shows the still again. The picture stays under
// the video until a frame is wanted, and whenever the video cannot be played
// it stays with one line saying why, so there is never a black rectangle.
Item {
    id: media

    required property PreviewSession session
    property color tint: Theme.brand
    // False releases the players (the sheet is closed).
    property bool active: true

    // The loaded players; null while the item has nothing to play.
    readonly property MediaPlayer player: players.item && session.videoSource.toString() !== ""
                                          ? players.item.player : null
    readonly property MediaPlayer motion: players.item && session.motionSource.toString() !== ""
                                          ? players.item.motion : null

    function pause() {
        if (player)
            player.pause()
        if (motion)
            motion.stop()
    }
    // Space: plays or pauses the video, or plays a Live Photo's motion.
    function togglePlay() {
        if (players.item)
            players.item.toggle()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true

            ThumbView {
                objectName: "preview-picture"
                anchors.fill: parent
                side: 900
                fit: true
                source: media.session.thumbSource
                kind: media.session.kind
            }

            Loader {
                id: players
                anchors.fill: parent
                active: media.active && media.session.hasItem
                        && (media.session.videoSource.toString() !== ""
                            || media.session.motionSource.toString() !== "")
                sourceComponent: playerComponent
            }
        }

        // The video's controls.
        RowLayout {
            objectName: "preview-controls"
            visible: media.player !== null && players.item.failure === ""
            Layout.fillWidth: true
            spacing: 10
            BorderedButton {
                objectName: "preview-play"
                readonly property bool playing: media.player !== null
                                                && media.player.playbackState === MediaPlayer.PlayingState
                text: playing ? qsTr("Pause") : qsTr("Play")
                symbol: playing ? "pause.fill" : "play.fill"
                tint: media.tint
                focusPolicy: Qt.NoFocus
                Layout.minimumWidth: 90
                onClicked: media.togglePlay()
            }
            Slider {
                id: seek
                objectName: "preview-seek"
                Accessible.name: qsTr("Position")
                Layout.fillWidth: true
                from: 0
                to: media.player ? Math.max(1, media.player.duration) : 1
                enabled: media.player !== null && media.player.seekable
                focusPolicy: Qt.NoFocus
                onMoved: media.player.setPosition(value)
                Binding on value {
                    when: !seek.pressed
                    value: media.player ? media.player.position : 0
                }
            }
            StyledText {
                objectName: "preview-time"
                text: media.player
                      ? media.session.timeText(Math.floor(media.player.position / 1000) * 1000)
                        + " / " + media.session.timeText(media.player.duration)
                      : ""
                textStyle: Theme.callout
                wrapMode: Text.NoWrap
            }
        }

        StyledText {
            objectName: "preview-problem"
            readonly property string line: media.session.videoProblem !== ""
                                           ? media.session.videoProblem
                                           : players.item ? players.item.failure : ""
            visible: line !== ""
            text: line
            textStyle: Theme.callout
            color: Theme.orange
            Layout.fillWidth: true
        }
    }

    Component {
        id: playerComponent
        Item {
            id: playback

            readonly property alias player: videoPlayer
            readonly property alias motion: motionPlayer
            // Why the player gave up; "" while it may still play.
            property string failure: ""

            function fail(motion: bool) {
                failure = media.session.playerProblem(motion)
                videoPlayer.stop()
                motionPlayer.stop()
            }
            function toggle() {
                if (failure !== "")
                    return
                if (videoPlayer.source.toString() !== "") {
                    if (videoPlayer.playbackState === MediaPlayer.PlayingState)
                        videoPlayer.pause()
                    else
                        videoPlayer.play()
                } else if (motionPlayer.source.toString() !== "") {
                    motionPlayer.stop()
                    motionPlayer.play()
                }
            }

            // A new item starts without a failure.
            Connections {
                target: media.session
                function onChanged() { playback.failure = "" }
            }

            MediaPlayer {
                id: videoPlayer
                objectName: "preview-player"
                source: media.session.videoSource
                videoOutput: videoOutput
                audioOutput: AudioOutput {}
                onErrorOccurred: playback.fail(false)
                // A stream the installed decoders cannot show plays as sound
                // only; that is not the video the user asked for.
                onMediaStatusChanged: {
                    if ((mediaStatus === MediaPlayer.LoadedMedia || mediaStatus === MediaPlayer.BufferedMedia)
                            && !hasVideo && source.toString() !== "")
                        playback.fail(false)
                    else if (mediaStatus === MediaPlayer.InvalidMedia)
                        playback.fail(false)
                }
            }
            VideoOutput {
                id: videoOutput
                objectName: "preview-video"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                // The still shows until the user starts the video.
                visible: playback.failure === "" && videoPlayer.playbackState !== MediaPlayer.StoppedState
            }

            // The Live Photo's motion: muted (no audio output at all), once.
            MediaPlayer {
                id: motionPlayer
                objectName: "preview-motion"
                source: media.session.motionSource
                videoOutput: motionOutput
                loops: 1
                onErrorOccurred: playback.fail(true)
                onMediaStatusChanged: {
                    if (mediaStatus === MediaPlayer.InvalidMedia)
                        playback.fail(true)
                }
            }
            VideoOutput {
                id: motionOutput
                objectName: "preview-motion-video"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                visible: playback.failure === "" && motionPlayer.playbackState === MediaPlayer.PlayingState
            }

            BorderedButton {
                objectName: "preview-live"
                visible: motionPlayer.source.toString() !== "" && playback.failure === ""
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 10
                text: qsTr("Live")
                symbol: "livephoto"
                // Dark on a light pill, readable over any picture and in any category's tint.
                tint: "#1d1d1f"
                focusPolicy: Qt.NoFocus
                enabled: motionPlayer.playbackState !== MediaPlayer.PlayingState
                background: Rectangle {
                    implicitHeight: 30
                    radius: 15
                    color: Qt.rgba(1, 1, 1, 0.85)
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, 0.25)
                }
                onClicked: playback.toggle()
            }
        }
    }
}
