import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion

// The settings page: folder, concurrency, cookies, login, tools and accessibility.
ColumnLayout {
    id: page
    // The dropdown root: its services, its texts and colours, and the state its pages share.
    required property Item dropdown

    objectName: "settingsPage"
    spacing: 8

    RowLayout {
        GlyphButton {
            objectName: "settingsBack"
            name: "chevron.left"
            side: 12
            tint: page.dropdown.colors.primary
            onClicked: page.dropdown.showSettings = false
        }
        Text {
            textFormat: Text.PlainText
            text: page.dropdown.copy.settingsTitle
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: page.dropdown.colors.primary
        }
    }

    Tile {
        colors: page.dropdown.colors
        Text {
            textFormat: Text.PlainText
            objectName: "settingsFolderPath"
            Layout.fillWidth: true
            text: page.dropdown.actions.shortPath(page.dropdown.settings.downloadDirectory)
            font.pixelSize: 12
            font.weight: Font.Medium
            color: page.dropdown.colors.primary
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Button {
            objectName: "chooseFolderButton"
            text: page.dropdown.copy.chooseFolder
            font.pixelSize: 12
            font.weight: Font.DemiBold
            onClicked: page.dropdown.actions.chooseFolder()
        }
    }

    Tile {
        colors: page.dropdown.colors
        // The stepper: its label carries the current number.
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                objectName: "concurrentLabel"
                Layout.fillWidth: true
                text: page.dropdown.copy.concurrent + "：" + page.dropdown.settings.maxConcurrent
                font.pixelSize: 13
                font.weight: Font.Medium
                color: page.dropdown.colors.primary
            }
            Button {
                objectName: "concurrentDown"
                text: "−"
                implicitWidth: 26
                implicitHeight: 22
                enabled: page.dropdown.settings.maxConcurrent > 1
                onClicked: page.dropdown.settings.maxConcurrent = page.dropdown.settings.maxConcurrent - 1
            }
            Button {
                objectName: "concurrentUp"
                text: "+"
                implicitWidth: 26
                implicitHeight: 22
                enabled: page.dropdown.settings.maxConcurrent < 6
                onClicked: page.dropdown.settings.maxConcurrent = page.dropdown.settings.maxConcurrent + 1
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.dropdown.copy.cookies
                font.pixelSize: 12
                font.weight: Font.Medium
                color: page.dropdown.colors.primary
            }
            ComboBox {
                objectName: "cookiePicker"
                font.pixelSize: 12
                font.weight: Font.Medium
                model: page.dropdown.settings.cookieBrowserChoices
                textRole: "title"
                valueRole: "raw"
                currentIndex: {
                    var choices = page.dropdown.settings.cookieBrowserChoices
                    for (var i = 0; i < choices.length; ++i)
                        if (choices[i].raw === page.dropdown.settings.cookieBrowserRaw)
                            return i
                    return -1
                }
                onActivated: function (index) {
                    page.dropdown.settings.cookieBrowserRaw = page.dropdown.settings.cookieBrowserChoices[index].raw
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: page.dropdown.copy.cookiesHelp
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.secondary
            wrapMode: Text.Wrap
        }
        CheckBox {
            objectName: "launchToggle"
            text: page.dropdown.copy.launch
            font.pixelSize: 13
            font.weight: Font.Medium
            checked: page.dropdown.settings.launchAtLogin
            onToggled: page.dropdown.settings.launchAtLogin = checked
        }
    }

    Tile {
        colors: page.dropdown.colors
        Text {
            textFormat: Text.PlainText
            objectName: "ytDlpStatus"
            Layout.fillWidth: true
            text: "yt-dlp：" + page.dropdown.tools.ytDlpStatus
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.primary
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "ffmpegStatus"
            Layout.fillWidth: true
            text: "ffmpeg：" + page.dropdown.tools.ffmpegStatus
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.primary
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "toolsMessage"
            visible: page.dropdown.tools.message !== ""
            Layout.fillWidth: true
            text: page.dropdown.tools.message
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.secondary
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "statusNote"
            visible: page.dropdown.settings.statusNote !== ""
            Layout.fillWidth: true
            text: page.dropdown.settings.statusNote
            font.pixelSize: 11
            font.weight: Font.Medium
            color: page.dropdown.colors.red
            wrapMode: Text.Wrap
        }
        RowLayout {
            Button {
                objectName: "installButton"
                text: page.dropdown.copy.installTools
                font.pixelSize: 11
                font.weight: Font.DemiBold
                enabled: !page.dropdown.tools.busy
                onClicked: page.dropdown.actions.installTools()
            }
            Button {
                objectName: "recheckButton"
                text: page.dropdown.copy.recheckAccess
                font.pixelSize: 11
                font.weight: Font.DemiBold
                onClicked: page.dropdown.actions.recheckAccess()
            }
        }
    }
}
