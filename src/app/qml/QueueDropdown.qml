import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion

// The dropdown's root view: the main page, the settings page and the page of
// the current web page's images. Re-renders from the manager, the settings
// and the tool installer; keeps only the paste text, the page and the ticks.
Item {
    id: root
    required property QtObject manager
    required property QtObject settings
    required property QtObject tools
    required property QtObject actions

    property string paste: ""
    property bool showSettings: false
    property var selected: []

    readonly property var copy: actions.copy
    readonly property var pageImages: manager.pageImages
    readonly property bool onImagePage: pageImages.length > 0 || manager.pageImageNote !== ""
    readonly property string page: showSettings ? "settings" : onImagePage ? "images" : "main"

    property ViewColors colors: ViewColors {}

    width: 340
    implicitWidth: 340
    implicitHeight: pages.implicitHeight + 20

    function submit() {
        if (actions.submit(paste))
            paste = ""
    }
    function imageId(image) {
        return image.candidates.length > 0 ? image.candidates[image.candidates.length - 1] : image.url
    }
    function tick(id, on) {
        var next = selected.filter(function (x) { return x !== id })
        if (on)
            next.push(id)
        selected = next
    }

    ColumnLayout {
        id: pages
        x: 10
        y: 10
        width: 320
        spacing: 8

        // Main page.
        ColumnLayout {
            objectName: "mainPage"
            visible: root.page === "main"
            Layout.fillWidth: true
            spacing: 8

            Tile {
                colors: root.colors
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: pasteField
                        objectName: "pasteField"
                        Layout.fillWidth: true
                        background: null
                        leftPadding: 0
                        placeholderText: root.copy.pastePlaceholder
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        text: root.paste
                        onTextEdited: root.paste = text
                        onAccepted: root.submit()
                    }
                    AbstractButton {
                        objectName: "submitButton"
                        implicitWidth: 28
                        implicitHeight: 28
                        enabled: root.paste.trim() !== ""
                        onClicked: root.submit()
                        background: Rectangle {
                            radius: 14
                            color: root.colors.accent
                            opacity: parent.enabled ? 1 : 0.45
                        }
                        contentItem: Item {
                            Glyph { anchors.centerIn: parent; name: "arrow.down"; side: 12; tint: root.colors.white }
                        }
                    }
                }
                AbstractButton {
                    objectName: "pickImagesLink"
                    onClicked: root.actions.pickImages()
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: root.copy.pickImages
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.secondary
                    }
                    background: null
                }
            }

            Tile {
                colors: root.colors
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 1
                    Layout.bottomMargin: 1
                    spacing: 8
                    Glyph {
                        objectName: "hoverGlyph"
                        name: root.settings.hoverEnabled ? "cursorarrow" : "pause.circle"
                        side: 13
                        tint: root.settings.hoverEnabled ? root.colors.accent : root.colors.secondary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: root.copy.hoverSwitch
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: root.colors.primary
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                    // The hover switch: writes the setting; the setting's change re-renders it.
                    Switch {
                        objectName: "hoverSwitch"
                        Accessible.name: root.copy.hoverSwitch
                        padding: 0
                        scale: 0.8
                        checked: root.settings.hoverEnabled
                        onToggled: root.settings.hoverEnabled = checked
                    }
                }
                // Without accessibility the switch can be on and still show no button.
                Text {
                    objectName: "hoverAccessHint"
                    textFormat: Text.PlainText
                    visible: root.settings.hoverEnabled && !root.actions.accessTrusted
                    Layout.fillWidth: true
                    text: root.copy.hoverNeedsAccess
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: root.colors.secondary
                    wrapMode: Text.Wrap
                }
            }

            Tile {
                colors: root.colors
                ListView {
                    id: queue
                    objectName: "queueList"
                    visible: count > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 280)
                    clip: true
                    spacing: 10
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.manager.items
                    reuseItems: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: QueueRowView {
                        width: ListView.view.width - 8
                        colors: root.colors
                        actions: root.actions
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyQueueText"
                    visible: queue.count === 0
                    Layout.fillWidth: true
                    text: root.copy.emptyQueue
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: root.colors.secondary
                    wrapMode: Text.Wrap
                }
            }

            Tile {
                colors: root.colors
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Glyph { name: "folder"; side: 12; tint: root.colors.accent }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "folderPath"
                        Layout.fillWidth: true
                        text: root.actions.shortPath(root.settings.downloadDirectory)
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.primary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.manager.openFolder()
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
                        onClicked: root.manager.clearCompleted()
                        background: Rectangle { radius: height / 2; color: root.colors.primaryAt(0.06) }
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: root.copy.clearDone
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: root.colors.primary
                        }
                    }
                    GlyphButton {
                        objectName: "settingsButton"
                        name: "gearshape"
                        side: 13
                        tint: root.colors.primary
                        onClicked: root.showSettings = true
                    }
                    AbstractButton {
                        objectName: "quitButton"
                        onClicked: root.actions.quit()
                        background: null
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: root.copy.endShort
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: root.colors.red
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "pasteError"
                visible: root.manager.pasteError !== ""
                Layout.fillWidth: true
                text: root.manager.pasteError
                font.pixelSize: 11
                font.weight: Font.Medium
                color: root.colors.red
                wrapMode: Text.Wrap
            }
        }

        // Settings page, built while shown.
        Loader {
            Layout.fillWidth: true
            active: root.page === "settings"
            visible: active
            sourceComponent: ColumnLayout {
                objectName: "settingsPage"
                spacing: 8

                RowLayout {
                    GlyphButton {
                        objectName: "settingsBack"
                        name: "chevron.left"
                        side: 12
                        tint: root.colors.primary
                        onClicked: root.showSettings = false
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: root.copy.settingsTitle
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: root.colors.primary
                    }
                }

                Tile {
                    colors: root.colors
                    Text {
                        textFormat: Text.PlainText
                        objectName: "settingsFolderPath"
                        Layout.fillWidth: true
                        text: root.actions.shortPath(root.settings.downloadDirectory)
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: root.colors.primary
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Button {
                        objectName: "chooseFolderButton"
                        text: root.copy.chooseFolder
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        onClicked: root.actions.chooseFolder()
                    }
                }

                Tile {
                    colors: root.colors
                    // The stepper: its label carries the current number.
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            objectName: "concurrentLabel"
                            Layout.fillWidth: true
                            text: root.copy.concurrent + "：" + root.settings.maxConcurrent
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: root.colors.primary
                        }
                        Button {
                            objectName: "concurrentDown"
                            text: "−"
                            implicitWidth: 26
                            implicitHeight: 22
                            enabled: root.settings.maxConcurrent > 1
                            onClicked: root.settings.maxConcurrent = root.settings.maxConcurrent - 1
                        }
                        Button {
                            objectName: "concurrentUp"
                            text: "+"
                            implicitWidth: 26
                            implicitHeight: 22
                            enabled: root.settings.maxConcurrent < 6
                            onClicked: root.settings.maxConcurrent = root.settings.maxConcurrent + 1
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: root.copy.cookies
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: root.colors.primary
                        }
                        ComboBox {
                            objectName: "cookiePicker"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            model: root.settings.cookieBrowserChoices
                            textRole: "title"
                            valueRole: "raw"
                            currentIndex: {
                                var choices = root.settings.cookieBrowserChoices
                                for (var i = 0; i < choices.length; ++i)
                                    if (choices[i].raw === root.settings.cookieBrowserRaw)
                                        return i
                                return -1
                            }
                            onActivated: function (index) {
                                root.settings.cookieBrowserRaw = root.settings.cookieBrowserChoices[index].raw
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: root.copy.cookiesHelp
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.secondary
                        wrapMode: Text.Wrap
                    }
                    CheckBox {
                        objectName: "launchToggle"
                        text: root.copy.launch
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        checked: root.settings.launchAtLogin
                        onToggled: root.settings.launchAtLogin = checked
                    }
                }

                Tile {
                    colors: root.colors
                    Text {
                        textFormat: Text.PlainText
                        objectName: "ytDlpStatus"
                        Layout.fillWidth: true
                        text: "yt-dlp：" + root.tools.ytDlpStatus
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.primary
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "ffmpegStatus"
                        Layout.fillWidth: true
                        text: "ffmpeg：" + root.tools.ffmpegStatus
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.primary
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "toolsMessage"
                        visible: root.tools.message !== ""
                        Layout.fillWidth: true
                        text: root.tools.message
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.secondary
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "statusNote"
                        visible: root.settings.statusNote !== ""
                        Layout.fillWidth: true
                        text: root.settings.statusNote
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.colors.red
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Button {
                            objectName: "installButton"
                            text: root.copy.installTools
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            enabled: !root.tools.busy
                            onClicked: root.actions.installTools()
                        }
                        Button {
                            objectName: "recheckButton"
                            text: root.copy.recheckAccess
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            onClicked: root.actions.recheckAccess()
                        }
                    }
                }
            }
        }

        // Page images, built while shown.
        Loader {
            Layout.fillWidth: true
            active: root.page === "images"
            visible: active
            sourceComponent: ColumnLayout {
                objectName: "imagePage"
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    GlyphButton {
                        objectName: "imagesBack"
                        name: "chevron.left"
                        side: 12
                        tint: root.colors.primary
                        onClicked: {
                            root.actions.leaveImagePage()
                            root.selected = []
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: root.copy.pickImages
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: root.colors.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "imageNote"
                    visible: root.manager.pageImageNote !== ""
                    Layout.fillWidth: true
                    text: root.manager.pageImageNote
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: root.colors.secondary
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
                    model: root.pageImages
                reuseItems: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: CheckBox {
                        id: box
                        required property var modelData
                        readonly property string imageId: root.imageId(modelData)
                        readonly property string thumb: root.actions.thumbSource(modelData.url, 0)
                        objectName: "imageCheck"
                        width: ListView.view.width - 8
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        checked: root.selected.indexOf(imageId) >= 0
                        onToggled: root.tick(imageId, checked)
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
                                    color: root.colors.primaryAt(0.08)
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
                                    color: root.colors.primary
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
                        text: root.copy.downloadSelected + " " + root.selected.length
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        enabled: root.selected.length > 0
                        onClicked: {
                            root.actions.downloadImages(root.selected)
                            root.selected = []
                        }
                    }
                    Button {
                        objectName: "downloadAll"
                        text: root.copy.downloadAllImages
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        enabled: root.pageImages.length > 0
                        onClicked: {
                            root.actions.downloadAllImages()
                            root.selected = []
                        }
                    }
                }
            }
        }
    }
}
