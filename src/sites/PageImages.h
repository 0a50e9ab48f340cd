#pragma once

#include "sites/PageAddresses.h"
#include "sites/PageImage.h"

#include <QList>
#include <QString>
#include <QStringList>

// The images of a web page, found in its HTML: image tags with their
// responsive and lazy-loading variants, picture sources, the sharing image,
// style-sheet images and links to image files. Pure functions, any thread.
namespace SiteLogic {

// The page's images, widest first; images narrower than minSide are left out
// (an image whose width the page does not state always stays).
QList<PageImage> collectPageImages(const QString &html, const QString &pageURL, qint64 minSide = 100);

// Every address of the picture behind one image address of the page, the
// page's own variants first, then the address's upgraded variants.
QStringList largestVariant(const QString &html, const QString &address, const QString &pageURL);

} // namespace SiteLogic
