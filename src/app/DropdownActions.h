#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class AppSettings;
class DownloadManager;
class ToolInstaller;

// The C++ side of the dropdown view: what QueueDropdown.qml and its rows call
// that a property binding cannot do (the paste, the image page's buttons, the
// folder chooser, the row rules) and the requests only the application can answer.
// Lives on the GUI thread with the objects it drives; it owns none of them.
class DropdownActions : public QObject
{
    Q_OBJECT
    // The view's texts by name (Copy's constants).
    Q_PROPERTY(QVariantMap copy READ copy CONSTANT)
    // Whether accessibility answers; while it does not, the hover switch shows a hint.
    Q_PROPERTY(bool accessTrusted READ accessTrusted WRITE setAccessTrusted NOTIFY accessTrustedChanged)

public:
    DropdownActions(DownloadManager *manager, AppSettings *settings, ToolInstaller *tools, QObject *parent = nullptr);

    QVariantMap copy() const;
    bool accessTrusted() const { return m_accessTrusted; }
    void setAccessTrusted(bool trusted);

    // True when the manager queued the text (as typed); false leaves its pasteError set.
    Q_INVOKABLE bool submit(const QString &paste);
    Q_INVOKABLE void quit();
    Q_INVOKABLE void pickImages();
    Q_INVOKABLE void recheckAccess();
    // A modal folder chooser; its choice becomes the download folder.
    // folderChooserClosed follows, whatever the answer.
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void installTools();

    // The image page: back clears the list and the note; the two downloads
    // queue images in list order and clear the list only.
    Q_INVOKABLE void leaveImagePage();
    Q_INVOKABLE void downloadImages(const QStringList &ids);
    Q_INVOKABLE void downloadAllImages();

    // A queue row's buttons, with the row's item.
    Q_INVOKABLE void cancel(QObject *item);
    Q_INVOKABLE void retry(QObject *item);
    Q_INVOKABLE void reveal(QObject *item);

    // Row rules by the list model's status number.
    Q_INVOKABLE QString detailText(int status, const QString &siteLabel, const QString &speedText,
                                   const QString &filePath) const;
    Q_INVOKABLE QString statusTint(int status) const;
    Q_INVOKABLE QString barTint(int status) const;
    Q_INVOKABLE bool showsBar(int status) const;
    Q_INVOKABLE bool canCancel(int status) const;
    Q_INVOKABLE bool canRetry(int status) const;
    Q_INVOKABLE qreal fillWidth(double progress, qreal width) const;

    Q_INVOKABLE QString shortPath(const QString &path) const;
    Q_INVOKABLE QString thumbSource(const QString &address, int cornerRadius) const;
    // A row's thumbnail: the saved picture itself when the item's thumbnail
    // address names its own saved file, else thumbSource.
    Q_INVOKABLE QString rowThumbSource(const QString &thumbnailURL, const QString &filePath, int cornerRadius) const;

signals:
    void accessTrustedChanged();
    // The view's quit command, pick-images link and recheck button.
    void quitRequested();
    void pickImagesRequested();
    void recheckAccessRequested();
    // The folder chooser has closed: the focus it held goes back to the view.
    void folderChooserClosed();

private:
    bool m_accessTrusted = true;
    DownloadManager *m_manager;
    AppSettings *m_settings;
    ToolInstaller *m_tools;
};
