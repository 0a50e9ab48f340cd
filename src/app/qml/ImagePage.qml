import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion

// The page of the current web page's images: tick some or take them all.
ColumnLayout {
    id: page
    // The dropdown root: its services, its texts and colours, and the state its pages share.
    required property Item dropdown

    objectName: "imagePage"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        GlyphButton {
            objectName: "imagesBack"
            name: "chevron.left"
            side: 12
            tint: page.dropdown.colors.primary
            onClicked: {
                page.dropdown.actions.leaveImagePage()
                page.dropdown.selected = []
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: page.dropdown.copy.pickImages
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: page.dropdown.colors.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "imageNote"
        visible: page.dropdown.manager.pageImageNote !== ""
        Layout.fillWidth: true
        text: page.dropdown.manager.pageImageNote
        font.pixelSize: 12
        font.weight: Font.Medium
        color: page.dropdown.colors.secondary
        wrapMode: Text.Wrap
    }

    ListView {
        id: imageList
        objectName: "imageList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 280)
        visible: count > 0
        clip: true
        spacing: 6
        boundsBehavior: Flickable.StopAtBounds
        model: page.dropdown.pageImages
    reuseItems: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: CheckBox {
            id: box
            required property var modelData
            readonly property string imageId: page.dropdown.imageId(modelData)
            readonly property string thumb: page.dropdown.actions.thumbSource(modelData.url, 0)
            objectName: "imageCheck"
            width: ListView.view.width - 8
            font.pixelSize: 11
            font.weight: Font.Medium
            checked: page.dropdown.selected.indexOf(imageId) >= 0
            onToggled: page.dropdown.tick(imageId, checked)
            text: modelData.alt !== "" ? modelData.alt : modelData.url
            contentItem: Item {
                implicitHeight: 28
                RowLayout {
                    x: box.indicator.width + box.spacing
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        visible: box.thumb !== ""
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 28
                        color: page.dropdown.colors.primaryAt(0.08)
                        Image {
                            anchors.fill: parent
                            asynchronous: true
                            sourceSize: Qt.size(72, 56)
                            source: box.thumb
                            visible: status === Image.Ready
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "imageLabel"
                        Layout.fillWidth: true
                        text: box.text
                        font: box.font
                        color: page.dropdown.colors.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }

    RowLayout {
        Button {
            objectName: "downloadSelected"
            text: page.dropdown.copy.downloadSelected + " " + page.dropdown.selected.length
            font.pixelSize: 12
            font.weight: Font.DemiBold
            enabled: page.dropdown.selected.length > 0
            onClicked: {
                page.dropdown.actions.downloadImages(page.dropdown.selected)
                page.dropdown.selected = []
            }
        }
        Button {
            objectName: "downloadAll"
            text: page.dropdown.copy.downloadAllImages
            font.pixelSize: 12
            font.weight: Font.DemiBold
            enabled: page.dropdown.pageImages.length > 0
            onClicked: {
                page.dropdown.actions.downloadAllImages()
                page.dropdown.selected = []
            }
        }
    }
}
