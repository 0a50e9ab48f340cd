import QtQuick

// One of the dropdown's drawn symbols, side points square.
Image {
    property string name
    property color tint: "black"
    property int side: 13

    function hex(c) {
        function two(v) { var s = Math.round(v * 255).toString(16); return s.length < 2 ? "0" + s : s }
        return two(c.r) + two(c.g) + two(c.b)
    }

    width: side
    height: side
    sourceSize: Qt.size(side * 2, side * 2)
    smooth: true
    source: name === "" ? "" : "image://glyph/" + name + "/" + hex(tint)
}
