import QtQuick
import QtQuick.Controls.Fusion

// A plain button whose label is a symbol; dimmed to 0.35 while disabled.
AbstractButton {
    id: button
    property alias name: glyph.name
    property alias tint: glyph.tint
    property alias side: glyph.side

    implicitWidth: glyph.width + 4
    implicitHeight: glyph.height + 4
    padding: 0
    background: null
    contentItem: Item {
        Glyph {
            id: glyph
            anchors.centerIn: parent
            dim: button.enabled ? 1 : 0.35
        }
    }
}
