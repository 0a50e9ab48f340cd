import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion

// Why the accessibility permission is needed and how to grant it.
Rectangle {
    id: view
    required property QtObject controller
    required property var texts
    required property color accent
    required property color background
    required property font titleFont
    required property font bodyFont
    required property real padding
    required property real spacing
    required property real contentWidth
    // Trust has arrived: the restart reminder replaces the steps.
    property bool granted: false

    color: background
    palette.highlight: accent
    // What it shows and its padding: the window is made this tall.
    implicitHeight: column.implicitHeight + 2 * padding

    ColumnLayout {
        id: column
        x: view.padding
        y: view.padding
        width: Math.min(view.width, view.contentWidth) - 2 * view.padding
        spacing: view.spacing

        Text {
            textFormat: Text.PlainText
            objectName: "permissionTitle"
            Layout.fillWidth: true
            text: view.granted ? view.texts.grantedTitle : view.texts.title
            font: view.titleFont
            color: view.palette.windowText
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "permissionBody"
            Layout.fillWidth: true
            text: view.granted ? view.texts.grantedBody : view.texts.body
            font: view.bodyFont
            color: view.palette.windowText
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "permissionSteps"
            visible: !view.granted
            Layout.fillWidth: true
            text: view.texts.steps
            font: view.bodyFont
            color: view.palette.windowText
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "permissionSettings"
            visible: !view.granted
            Layout.fillWidth: true
            text: view.texts.settingsProgram
            font: view.bodyFont
            color: view.palette.windowText
            wrapMode: Text.Wrap
        }
        RowLayout {
            visible: !view.granted
            Layout.fillWidth: true
            Button {
                objectName: "openPrivacyButton"
                text: view.texts.openPrivacy
                highlighted: true
                onClicked: view.controller.openPrivacy()
            }
            Button {
                objectName: "laterButton"
                text: view.texts.later
                onClicked: view.controller.later()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
