#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Thumbnails of queue rows and page images, fetched through the system's own
// page fetcher, so only public http(s) addresses are ever contacted, or read
// from a picture already saved, and decoded at the size the view asks for. Served to QML as
// "image://thumb/<source>", the address written by sourceFor. Each fetch runs
// on the provider's own small pool and never blocks the GUI thread; fetches in
// flight are given up when the provider is destroyed.
class DropdownThumbnails : public QQuickAsyncImageProvider
{
public:
    DropdownThumbnails();
    ~DropdownThumbnails() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // "image://thumb/…" for an address that parses as a URL, else empty. A
    // corner radius (in the requested image's pixels) rounds the thumbnail.
    static QString sourceFor(const QString &address, int cornerRadius = 0);
    // "image://thumb/…" for a picture saved on this computer, read from the
    // disk instead of fetched; empty for an empty path.
    static QString savedSourceFor(const QString &filePath, int cornerRadius = 0);

    struct Source
    {
        QString address;
        int cornerRadius = 0;
        // A saved file's path; the address is empty then.
        QString file;
    };
    // What an id made by sourceFor asks for.
    static Source parse(const QString &id);

private:
    // Set when the provider goes (at quit): fetches in flight stop.
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_pool;
};
