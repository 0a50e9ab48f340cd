#include "app/DropdownActions.h"

#include "app/DropdownThumbnails.h"
#include "app/FileSizeText.h"
#include "app/QueueRowRules.h"
#include "app/ShortPath.h"
#include "engine/DownloadItem.h"
#include "engine/DownloadManager.h"
#include "engine/ToolInstaller.h"
#include "settings/AppSettings.h"
#include "settings/Copy.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

DownloadStatus statusOf(int raw)
{
    if (raw < int(DownloadStatus::queued) || raw > int(DownloadStatus::cancelled))
        return DownloadStatus::queued;
    return DownloadStatus(raw);
}

} // namespace

DropdownActions::DropdownActions(DownloadManager *manager, AppSettings *settings, ToolInstaller *tools, QObject *parent)
    : QObject(parent),
      m_manager(manager),
      m_settings(settings),
      m_tools(tools)
{ }

QVariantMap DropdownActions::copy() const
{
    return {
        {u"pastePlaceholder"_s, Copy::pastePlaceholder},
        {u"pickImages"_s, Copy::pickImages},
        {u"hoverSwitch"_s, Copy::hoverSwitch},
        {u"emptyQueue"_s, Copy::emptyQueue},
        {u"clearDone"_s, Copy::clearDone},
        {u"endShort"_s, Copy::endShort},
        {u"settingsTitle"_s, Copy::settingsTitle},
        {u"chooseFolder"_s, Copy::chooseFolder},
        {u"concurrent"_s, Copy::concurrent},
        {u"cookies"_s, Copy::cookies},
        {u"cookiesHelp"_s, Copy::cookiesHelp},
        {u"launch"_s, Copy::launch},
        {u"installTools"_s, Copy::installTools},
        {u"recheckAccess"_s, Copy::recheckAccess},
        {u"hoverNeedsAccess"_s, Copy::hoverNeedsAccess},
        {u"downloadSelected"_s, Copy::downloadSelected},
        {u"downloadAllImages"_s, Copy::downloadAllImages},
    };
}

bool DropdownActions::submit(const QString &paste) { return m_manager->enqueuePaste(paste); }

void DropdownActions::quit() { emit quitRequested(); }
void DropdownActions::pickImages() { emit pickImagesRequested(); }
void DropdownActions::recheckAccess() { emit recheckAccessRequested(); }

void DropdownActions::setAccessTrusted(bool trusted)
{
    if (trusted == m_accessTrusted)
        return;
    m_accessTrusted = trusted;
    emit accessTrustedChanged();
}

void DropdownActions::chooseFolder()
{
    // Qt's own dialog, so the confirm button and the message read as ours on every desktop.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, Copy::choose);
    dialog.setWindowTitle(Copy::chooseFolderMessage);
    dialog.setObjectName(u"chooseFolderDialog"_s);
    // Opens where downloads go now; a folder not made yet opens its nearest parent.
    QFileInfo start(m_settings->downloadDirectory());
    while (!start.isDir() && !start.isRoot() && !start.filePath().isEmpty())
        start = QFileInfo(start.absolutePath());
    dialog.setDirectory(start.absoluteFilePath());
    // Above the always-on-top dropdown, which must not hide it.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    const int answer = dialog.exec();
    emit folderChooserClosed();
    if (answer != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    m_settings->setDownloadDirectory(chosen.first());
}

void DropdownActions::installTools()
{
    // The installer runs the install on a thread of its own.
    m_tools->startInstall();
}

void DropdownActions::leaveImagePage()
{
    m_manager->setPageImages({});
    m_manager->setPageImageNote(std::nullopt);
}

void DropdownActions::downloadImages(const QStringList &ids)
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    QList<PageImage> chosen;
    for (const PageImage &image : m_manager->pageImages())
        if (wanted.contains(image.id()))
            chosen.append(image);
    m_manager->enqueue(chosen);
    m_manager->setPageImages({});
}

void DropdownActions::downloadAllImages()
{
    m_manager->enqueue(m_manager->pageImages());
    m_manager->setPageImages({});
}

void DropdownActions::cancel(QObject *item)
{
    if (auto *entry = qobject_cast<DownloadItem *>(item))
        m_manager->cancel(entry);
}

void DropdownActions::retry(QObject *item)
{
    if (auto *entry = qobject_cast<DownloadItem *>(item))
        m_manager->retry(entry);
}

void DropdownActions::reveal(QObject *item)
{
    if (auto *entry = qobject_cast<DownloadItem *>(item))
        m_manager->reveal(entry);
}

QString DropdownActions::detailText(int status, const QString &siteLabel, const QString &speedText,
                                    const QString &filePath) const
{
    return QueueRowRules::detailText(statusOf(status), siteLabel, speedText, FileSizeText::forFile(filePath));
}

QString DropdownActions::statusTint(int status) const
{
    return QueueRowRules::tintName(QueueRowRules::statusTint(statusOf(status)));
}

QString DropdownActions::barTint(int status) const
{
    return QueueRowRules::tintName(QueueRowRules::barTint(statusOf(status)));
}

bool DropdownActions::showsBar(int status) const { return QueueRowRules::showsBar(statusOf(status)); }
bool DropdownActions::canCancel(int status) const { return QueueRowRules::canCancel(statusOf(status)); }
bool DropdownActions::canRetry(int status) const { return QueueRowRules::canRetry(statusOf(status)); }

qreal DropdownActions::fillWidth(double progress, qreal width) const
{
    return QueueRowRules::fillWidth(progress, width);
}

QString DropdownActions::shortPath(const QString &path) const { return ShortPath::shorten(path); }

QString DropdownActions::thumbSource(const QString &address, int cornerRadius) const
{
    return DropdownThumbnails::sourceFor(address, cornerRadius);
}

QString DropdownActions::rowThumbSource(const QString &thumbnailURL, const QString &filePath, int cornerRadius) const
{
    // Only the item's own file: any other local address is refused like every non-public one.
    const QUrl url(thumbnailURL);
    if (!filePath.isEmpty() && url.isLocalFile() && QFileInfo(url.toLocalFile()) == QFileInfo(filePath))
        return DropdownThumbnails::savedSourceFor(filePath, cornerRadius);
    return thumbSource(thumbnailURL, cornerRadius);
}
