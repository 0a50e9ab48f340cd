import QtQuick

// The panel's window content: a soft shadow, the rounded translucent card and
// the dropdown view on it. The window is larger than the card by shadowMargin;
// with no margin (no compositor, or an ordinary window) there is no shadow.
Item {
    id: frame
    required property QtObject manager
    required property QtObject settings
    required property QtObject tools
    required property QtObject actions

    property real shadowMargin: 14
    property real cornerRadius: 22
    readonly property real contentHeight: view.implicitHeight
    property alias view: view

    Repeater {
        model: frame.shadowMargin > 0 ? 6 : 0
        Rectangle {
            required property int index
            x: frame.shadowMargin - (index + 1) * 2
            y: frame.shadowMargin - (index + 1) * 2 + 3
            width: card.width + (index + 1) * 4
            height: card.height + (index + 1) * 4
            radius: 22 + (index + 1) * 2
            color: Qt.rgba(0, 0, 0, 0.035)
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: frame.shadowMargin
        y: frame.shadowMargin
        width: frame.width - 2 * frame.shadowMargin
        height: frame.height - 2 * frame.shadowMargin
        radius: frame.cornerRadius
        color: view.colors.panel
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)

        QueueDropdown {
            id: view
            objectName: "queueDropdown"
            manager: frame.manager
            settings: frame.settings
            tools: frame.tools
            actions: frame.actions
        }
    }
}
