import QtQuick
import QtQuick.Layouts

// The card that groups elements: padding 10, radius 14, a faint fill.
Rectangle {
    id: tile
    required property var colors
    default property alias content: column.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 20
    radius: 14
    color: colors.primaryAt(0.06)

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: tile.width - 20
        spacing: 8
    }
}
