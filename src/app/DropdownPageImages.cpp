#include "app/DropdownPageImages.h"

#include "engine/DownloadManager.h"
#include "resolver/HTTP.h"
#include "sites/BrowserHeaders.h"
#include "sites/PageImages.h"
#include "sites/SiteLogic.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>

namespace {

QString fetchPage(const QString &address)
{
    try {
        return HTTP::text(address, SiteLogic::navHeaders());
    } catch (const std::exception &) {
        // Any failure reads as a page without images.
        return {};
    }
}

} // namespace

void DropdownPageImages::pick(DownloadManager *manager, PageAddressReader readAddress)
{
    QPointer<DownloadManager> weak(manager);
    QThreadPool::globalInstance()->start([weak, readAddress = std::move(readAddress)] {
        const std::optional<QString> address = readAddress ? readAddress() : std::nullopt;
        if (!address || !SiteLogic::isPublicHTTPURL(*address)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [weak] {
                    if (weak)
                        weak->setPageImageNote(noAddressNote);
                },
                Qt::QueuedConnection);
            return;
        }
        const QList<PageImage> images = SiteLogic::collectPageImages(fetchPage(*address), *address);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [weak, images] {
                if (!weak)
                    return;
                weak->setPageImages(images);
                weak->setPageImageNote(images.isEmpty() ? std::optional<QString>(noImagesNote) : std::nullopt);
            },
            Qt::QueuedConnection);
    });
}
