import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion

// The main page: the paste field, the queue and its footer.
ColumnLayout {
    id: page
    // The dropdown root: its services, its texts and colours, and the state its pages share.
    required property Item dropdown

    objectName: "mainPage"
    spacing: 8

    Tile {
        colors: page.dropdown.colors
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: pasteField
                objectName: "pasteField"
                Layout.fillWidth: true
                background: null
                leftPadding: 0
                placeholderText: page.dropdown.copy.pastePlaceholder
                font.pixelSize: 13
                font.weight: Font.Medium
                text: page.dropdown.paste
                onTextEdited: page.dropdown.paste = text
                onAccepted: page.dropdown.submit()
            }
            AbstractButton {
                objectName: "submitButton"
                implicitWidth: 28
                implicitHeight: 28
                enabled: page.dropdown.paste.trim() !== ""
                onClicked: page.dropdown.submit()
                background: Rectangle {
                    radius: 14
                    color: page.dropdown.colors.accent
                    opacity: parent.enabled ? 1 : 0.45
                }
                contentItem: Item {
                    Glyph { anchors.centerIn: parent; name: "arrow.down"; side: 12; tint: page.dropdown.colors.white }
                }
            }
        }
        AbstractButton {
            objectName: "pickImagesLink"
            onClicked: page.dropdown.actions.pickImages()
            contentItem: Text {
                textFormat: Text.PlainText
                text: page.dropdown.copy.pickImages
                font.pixelSize: 11
                font.weight: Font.Medium
                color: page.dropdown.colors.secondary
            }
            background: null
        }
    }

    Tile {
        colors: page.dropdown.colors
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 1
            Layout.bottomMargin: 1
            spacing: 8
            Glyph {
                objectName: "hoverGlyph"
                name: page.dropdown.settings.hoverEnabled ? "cursorarrow" : "pause.circle"
                side: 13
                tint: page.dropdown.settings.hoverEnabled ? page.dropdown.colors.accent : page.dropdown.colors.secondary
            }
            Text {
                textFormat: Text.PlainText
                text: page.dropdown.copy.hoverSwitch
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: page.dropdown.colors.primary
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            // The hover switch: writes the setting; the setting's change re-renders it.
            Switch {
                objectName: "hoverSwitch"
                Accessible.name: page.dropdown.copy.hoverSwitch
                padding: 0
                scale: 0.8
                checked: page.dropdown.settings.hoverEnabled
                onToggled: page.dropdown.settings.hoverEnabled = checked
            }
        }
        // Without accessibility the switch can be on and still show no button.
        Text {
            objectName: "hoverAccessHint"
            textFormat: Text.PlainText
            visible: page.dropdown.settings.hoverEnabled && !page.dropdown.actions.accessTrusted
            Layout.fillWidth: true
            text: page.dropdown.copy.hoverNeedsAccess
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.secondary
            wrapMode: Text.Wrap
        }
    }

    Tile {
        colors: page.dropdown.colors
        ListView {
            id: queue
            objectName: "queueList"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 280)
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: page.dropdown.manager.items
            reuseItems: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: QueueRowView {
                width: ListView.view.width - 8
                colors: page.dropdown.colors
                actions: page.dropdown.actions
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "emptyQueueText"
            visible: queue.count === 0
            Layout.fillWidth: true
            text: page.dropdown.copy.emptyQueue
            font.pixelSize: 12
            font.weight: Font.Medium
            color: page.dropdown.colors.secondary
            wrapMode: Text.Wrap
        }
    }

    Tile {
        colors: page.dropdown.colors
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Glyph { name: "folder"; side: 12; tint: page.dropdown.colors.accent }
            Text {
                textFormat: Text.PlainText
                objectName: "folderPath"
                Layout.fillWidth: true
                text: page.dropdown.actions.shortPath(page.dropdown.settings.downloadDirectory)
                font.pixelSize: 11
                font.weight: Font.Medium
                color: page.dropdown.colors.primary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.dropdown.manager.openFolder()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AbstractButton {
                objectName: "clearButton"
                Layout.fillWidth: true
                topPadding: 6
                bottomPadding: 6
                onClicked: page.dropdown.manager.clearCompleted()
                background: Rectangle { radius: height / 2; color: page.dropdown.colors.primaryAt(0.06) }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: page.dropdown.copy.clearDone
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: page.dropdown.colors.primary
                }
            }
            GlyphButton {
                objectName: "settingsButton"
                name: "gearshape"
                side: 13
                tint: page.dropdown.colors.primary
                onClicked: page.dropdown.showSettings = true
            }
            AbstractButton {
                objectName: "quitButton"
                onClicked: page.dropdown.actions.quit()
                background: null
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: page.dropdown.copy.endShort
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: page.dropdown.colors.red
                }
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "pasteError"
        visible: page.dropdown.manager.pasteError !== ""
        Layout.fillWidth: true
        text: page.dropdown.manager.pasteError
        font.pixelSize: 11
        font.weight: Font.Medium
        color: page.dropdown.colors.red
        wrapMode: Text.Wrap
    }
}
