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
    // The queue, whatever was shown last: a new download is there.
    function showQueue() {
        showSettings = false
        if (onImagePage)
            actions.leaveImagePage()
        selected = []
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
        QueuePage {
            visible: root.page === "main"
            Layout.fillWidth: true
            dropdown: root
        }

        // Settings page, built while shown.
        Loader {
            Layout.fillWidth: true
            active: root.page === "settings"
            visible: active
            sourceComponent: SettingsPage {
                dropdown: root
            }
        }

        // Page images, built while shown.
        Loader {
            Layout.fillWidth: true
            active: root.page === "images"
            visible: active
            sourceComponent: ImagePage {
                dropdown: root
            }
        }
    }
}
