pragma Singleton
pragma ComponentBehavior: Bound

import QtQuick

// The one place for colours, text styles, sizes and the icon table.
QtObject {
    id: theme

    // Brand colours (sRGB).
    readonly property color brand: Qt.rgba(0.0, 0.62, 0.66, 1)
    readonly property color keepGreen: Qt.rgba(0.12, 0.68, 0.32, 1)
    readonly property color deleteRed: Qt.rgba(0.9, 0.22, 0.24, 1)

    // The desktop's standard named colours the screens use.
    readonly property color purple: "#af52de"
    readonly property color indigo: "#5856d6"
    readonly property color teal: "#30b0c7"
    readonly property color orange: "#ff9500"
    readonly property color pink: "#ff2d55"
    readonly property color cyan: "#32ade6"
    readonly property color mint: "#00c7be"
    readonly property color yellow: "#ffcc00"
    readonly property color blue: "#007aff"

    // Light or dark follows the application palette, which the application
    // sets from the desktop's colour scheme (or the platform theme gives).
    readonly property SystemPalette systemPalette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: systemPalette.window.hslLightness < 0.5

    readonly property color windowBackground: dark ? "#1e1f22" : "#f6f7f8"
    readonly property color sidebarBackground: dark ? "#26282b" : "#eceff1"
    readonly property color panelBackground: dark ? "#2c2e32" : "#ffffff"
    readonly property color primaryText: dark ? "#ececef" : "#1d1d1f"
    readonly property color secondaryText: dark ? "#a1a1a8" : "#636366"
    readonly property color separator: dark ? "#45474c" : "#d2d2d7"
    // A faint wash over a row that the pointer is on, and under a count badge.
    readonly property color hoverWash: dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color badgeWash: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)
    // The fill of a selected row: the brand colour dark enough that white
    // text on it stays readable (contrast above 4.5:1).
    readonly property color selection: "#00747c"
    // Text on a brand-coloured fill (the selected row, a filled button).
    readonly property color textOnBrand: "#ffffff"

    // Text in a colour: the colour darkened (light) or lightened (dark) just
    // enough that text in it reads at 4.5:1 (WCAG AA) on every background a
    // screen puts text on, the colour's own light wash included (cards and
    // bordered buttons of that tint).
    readonly property real minimumContrast: 4.5
    function luminance(c: color): real {
        const lin = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b)
    }
    function contrast(a: color, b: color): real {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // Over `under`, what a fill of colour c at this opacity looks like.
    function wash(c: color, under: color, opacity: real): color {
        return Qt.rgba(under.r + (c.r - under.r) * opacity, under.g + (c.g - under.g) * opacity,
                       under.b + (c.b - under.b) * opacity, 1)
    }
    function readableOn(c: color, backgrounds: var): color {
        const towards = dark ? 1 : 0
        for (let step = 0; step <= 20; ++step) {
            const t = step / 20
            const candidate = Qt.rgba(c.r + (towards - c.r) * t, c.g + (towards - c.g) * t,
                                      c.b + (towards - c.b) * t, 1)
            if (backgrounds.every(b => contrast(candidate, b) >= minimumContrast))
                return candidate
        }
        return dark ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(0, 0, 0, 1)
    }
    function readable(c: color): color {
        return readableOn(c, [windowBackground, sidebarBackground, panelBackground,
                              wash(c, windowBackground, 0.22), wash(c, panelBackground, 0.22)])
    }
    // A fill under white text (filled buttons, capsules): the colour
    // darkened just enough for white text at 4.5:1.
    function fillUnderWhite(c: color): color {
        for (let step = 0; step <= 20; ++step) {
            const t = step / 20
            const candidate = Qt.rgba(c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), 1)
            if (contrast(candidate, Qt.rgba(1, 1, 1, 1)) >= minimumContrast)
                return candidate
        }
        return Qt.rgba(0, 0, 0, 1)
    }
    readonly property color brandText: readable(brand)
    readonly property color warningText: readable(orange)
    readonly property color keepText: readable(keepGreen)
    readonly property color deleteText: readable(deleteRed)

    // The ring around the control that keyboard focus is on.
    readonly property color focusRing: dark ? "#4fd8e0" : "#00707a"
    readonly property int focusRingWidth: 2

    // Dialogs: padding around the title and the content.
    readonly property int dialogPadding: 20

    // A category's colour by the name the model gives ("purple", "mint"…).
    function namedColor(name: string): color {
        switch (name) {
        case "purple": return purple
        case "indigo": return indigo
        case "teal": return teal
        case "orange": return orange
        case "pink": return pink
        case "cyan": return cyan
        case "mint": return mint
        case "yellow": return yellow
        case "blue": return blue
        case "brand": return brand
        }
        return primaryText
    }

    // The type scale, largest first: pixel size and weight of each style.
    readonly property QtObject largeTitle: QtObject { readonly property int size: 28; readonly property int weight: Font.Normal }
    readonly property QtObject title: QtObject { readonly property int size: 24; readonly property int weight: Font.Normal }
    readonly property QtObject title2: QtObject { readonly property int size: 20; readonly property int weight: Font.Normal }
    readonly property QtObject title3: QtObject { readonly property int size: 17; readonly property int weight: Font.Normal }
    readonly property QtObject headline: QtObject { readonly property int size: 14; readonly property int weight: Font.DemiBold }
    readonly property QtObject subheadline: QtObject { readonly property int size: 13; readonly property int weight: Font.Normal }
    readonly property QtObject body: QtObject { readonly property int size: 14; readonly property int weight: Font.Normal }
    readonly property QtObject callout: QtObject { readonly property int size: 13; readonly property int weight: Font.Normal }
    readonly property QtObject footnote: QtObject { readonly property int size: 12; readonly property int weight: Font.Normal }
    readonly property QtObject caption: QtObject { readonly property int size: 11; readonly property int weight: Font.Normal }
    readonly property QtObject caption2: QtObject { readonly property int size: 10; readonly property int weight: Font.Normal }

    // Spacing and shapes.
    readonly property int margin: 20          // the standard margin around a screen
    readonly property int cardRadius: 16
    readonly property int rowRadius: 14
    readonly property int sidebarMinWidth: 210
    readonly property int sidebarIdealWidth: 240
    readonly property int contentMaxWidth: 900

    // The icon font (Material Design Icons, from the Debian package).
    readonly property FontLoader iconLoader: FontLoader {
        source: "file:///usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf"
    }
    readonly property string iconFamily: iconLoader.status === FontLoader.Ready
                                         ? iconLoader.font.family : "Material Design Icons"

    // Symbol names the screens use, mapped to glyphs of the icon font.
    readonly property var symbols: ({
        "sparkles.rectangle.stack": "\uF068",            // auto-fix
        "plus.square.on.square": "\uF18F",               // content-copy
        "square.stack.3d.down.right": "\uF2F9",          // image-multiple
        "camera.viewfinder": "\uF19F",                   // crop-free
        "record.circle": "\uF44B",                       // record-rec
        "film.stack": "\uF230",                          // filmstrip
        "drop.halffull": "\uF0B5",                       // blur
        "square.stack.3d.forward.dottedline": "\uF5DE",  // burst-mode
        "livephoto": "\uF2F7",                           // image-filter-tilt-shift
        "person.2.fill": "\uF00E",                       // account-multiple
        "person.2.badge.gearshape": "\uF016",            // account-search
        "exclamationmark.triangle.fill": "\uF026",       // alert
        "folder.fill": "\uF24B",                         // folder
        "gearshape.fill": "\uF493",                      // settings
        "envelope": "\uF1F0",                            // email-outline
        "chevron.right": "\uF142",                       // chevron-right
        "chevron.left": "\uF141",                        // chevron-left
        "play.fill": "\uF40A",                           // play
        "pause.fill": "\uF3E4",                          // pause
        "magnifyingglass": "\uF349",                     // magnify
        "stop.fill": "\uF4DB",                           // stop
        "arrow.clockwise": "\uF450",                     // refresh
        "lock.fill": "\uF33E",                           // lock
        "photo.badge.exclamationmark": "\uF2EE",         // image-broken-variant
        "lock.shield": "\uF483",                         // security
        "photo": "\uF2E9",                               // image
        "video": "\uF567",                               // video
        "doc": "\uF219",                                 // file-document
        "folder": "\uF24B",                              // folder
        "folder.badge.plus": "\uF257",                   // folder-plus
        "xmark.circle.fill": "\uF159",                   // close-circle
        "trash": "\uF1C0",                               // delete
        "trash.circle.fill": "\uF1C0",                   // delete, on a filled circle
        "checkmark.circle.fill": "\uF12C",               // check, on a filled circle
        "circle": "\uF130",                              // checkbox-blank-circle-outline
        "checkmark.circle": "\uF5E1",                    // check-circle-outline
        "checkmark.seal.fill": "\uF5E0",                 // check-circle
        "heart.fill": "\uF2D1",                          // heart
        "video.fill": "\uF567",                          // video
        "arrow.up.left.and.arrow.down.right": "\uF616",  // arrow-expand
        "eye": "\uF208",                                 // eye
        "hand.draw": "\uF2C7",                           // hand-pointing-right
        "arrow.left": "\uF04D",                          // arrow-left
        "arrow.right": "\uF054",                         // arrow-right
        "arrow.uturn.backward": "\uF54C"                 // undo
    })

    function glyph(name: string): string {
        const g = symbols[name]
        return g === undefined ? "" : g
    }
}
