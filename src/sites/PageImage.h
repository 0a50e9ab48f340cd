#pragma once

#include <QString>
#include <QStringList>

// One image found in a page, with the addresses under which the same picture
// can be fetched. A value record; lists know it by id().
struct PageImage
{
    QString url;            // the first usable address
    QStringList candidates; // collection order; never empty
    qint64 width = 0;       // the largest width the page states; 0 when none
    QString alt;            // the tag's alternative text, "og:image" for the sharing image

    // The last candidate: the same picture met again under another first
    // address still has the same identity.
    QString id() const { return candidates.isEmpty() ? url : candidates.last(); }

    friend bool operator==(const PageImage &, const PageImage &) = default;
};
