import QtQuick
import QtQuick.Layouts

// One queue entry: thumbnail, name, status line, three icon buttons and,
// while running or finished, the progress bar. Re-renders from its item's roles.
Item {
    id: row
    objectName: "queueRow"
    required property var colors
    required property var actions
    required property QtObject item
    required property string title
    required property string filename
    required property int status
    required property string statusLabel
    required property string siteLabel
    required property string speedText
    required property real progress
    required property string filePath
    required property string thumbnailURL

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: row.width
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                objectName: "rowThumb"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 28
                radius: 6
                color: row.colors.primaryAt(0.08)
                Image {
                    objectName: "rowThumbImage"
                    anchors.fill: parent
                    asynchronous: true
                    sourceSize: Qt.size(72, 56)
                    source: row.actions.rowThumbSource(row.thumbnailURL, row.filePath, 12)
                    visible: status === Image.Ready
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    objectName: "rowName"
                    Layout.fillWidth: true
                    text: row.filename !== "" ? row.filename : row.title
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: row.colors.primary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        textFormat: Text.PlainText
                        objectName: "rowStatus"
                        text: row.statusLabel
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: row.colors.tint(row.actions.statusTint(row.status))
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "rowDetail"
                        Layout.fillWidth: true
                        text: row.actions.detailText(row.status, row.siteLabel, row.speedText, row.filePath)
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: row.colors.secondary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Item { Layout.preferredWidth: 4 }

            RowLayout {
                spacing: 6
                GlyphButton {
                    objectName: "cancelButton"
                    name: "xmark"
                    side: 11
                    tint: row.colors.secondary
                    enabled: row.actions.canCancel(row.status)
                    onClicked: row.actions.cancel(row.item)
                }
                GlyphButton {
                    objectName: "retryButton"
                    name: "arrow.clockwise"
                    side: 11
                    tint: row.colors.secondary
                    enabled: row.actions.canRetry(row.status)
                    onClicked: row.actions.retry(row.item)
                }
                GlyphButton {
                    objectName: "revealButton"
                    name: "folder"
                    side: 11
                    tint: row.colors.secondary
                    enabled: row.filePath !== ""
                    onClicked: row.actions.reveal(row.item)
                }
            }
        }

        Item {
            objectName: "bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 3
            visible: row.actions.showsBar(row.status)
            Rectangle {
                anchors.fill: parent
                radius: 1.5
                color: row.colors.primaryAt(0.12)
            }
            Rectangle {
                objectName: "barFill"
                height: 3
                radius: 1.5
                width: row.actions.fillWidth(row.progress, parent.width)
                color: row.colors.tint(row.actions.barTint(row.status))
            }
        }
    }
}
