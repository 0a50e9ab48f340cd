import QtQuick

// One of the dropdown's drawn symbols, side points square.
Image {
    property string name
    property color tint: "black"
    property int side: 13
    // The tint's own alpha times this; the drawn symbol is opaque.
    property real dim: 1

    function hex(c) {
        function two(v) { var s = Math.round(v * 255).toString(16); return s.length < 2 ? "0" + s : s }
        return two(c.r) + two(c.g) + two(c.b)
    }

    width: side
    height: side
    sourceSize: Qt.size(side * 2, side * 2)
    smooth: true
    opacity: tint.a * dim
    source: name === "" ? "" : "image://glyph/" + name + "/" + hex(tint)
}
