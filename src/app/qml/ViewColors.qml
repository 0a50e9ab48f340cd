import QtQuick

// The semantic colours of the dropdown and its rows, from the palette.
QtObject {
    property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property color accent: palette.highlight
    readonly property color primary: palette.windowText
    readonly property color secondary: palette.placeholderText
    readonly property color green: "#2DA44E"
    readonly property color red: "#E5484D"
    readonly property color white: "#FFFFFF"
    readonly property color panel: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.97)

    // A role name of the row rules ("accent", "green", "red", "secondary").
    function tint(name) {
        return name === "green" ? green : name === "red" ? red : name === "accent" ? accent : secondary
    }
    function primaryAt(opacity) {
        return Qt.rgba(primary.r, primary.g, primary.b, opacity)
    }
}
