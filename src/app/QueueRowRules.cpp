#include "app/QueueRowRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString QueueRowRules::tintName(Tint tint)
{
    switch (tint) {
    case Tint::accent:
        return u"accent"_s;
    case Tint::green:
        return u"green"_s;
    case Tint::red:
        return u"red"_s;
    case Tint::secondary:
        return u"secondary"_s;
    }
    return u"secondary"_s;
}

QueueRowRules::Tint QueueRowRules::statusTint(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
    case DownloadStatus::running:
        return Tint::accent;
    case DownloadStatus::completed:
        return Tint::green;
    case DownloadStatus::failed:
        return Tint::red;
    case DownloadStatus::cancelled:
        return Tint::secondary;
    }
    return Tint::secondary;
}

QueueRowRules::Tint QueueRowRules::barTint(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::completed:
        return Tint::green;
    case DownloadStatus::failed:
        return Tint::red;
    default:
        return Tint::accent;
    }
}

QString QueueRowRules::detailText(DownloadStatus status, const QString &siteLabel, const QString &speedText,
                                  const QString &sizeText)
{
    QStringList parts{siteLabel};
    if (status == DownloadStatus::running && !speedText.isEmpty())
        parts.append(speedText);
    if (!sizeText.isEmpty())
        parts.append(sizeText);
    const QString separator = u" · "_s;
    return separator + parts.join(separator);
}

bool QueueRowRules::showsBar(DownloadStatus status)
{
    return status == DownloadStatus::running || status == DownloadStatus::completed || status == DownloadStatus::failed;
}

bool QueueRowRules::canCancel(DownloadStatus status)
{
    return status == DownloadStatus::queued || status == DownloadStatus::running;
}

bool QueueRowRules::canRetry(DownloadStatus status)
{
    return status == DownloadStatus::failed || status == DownloadStatus::cancelled;
}

bool QueueRowRules::canReveal(const QString &filePath) { return !filePath.isEmpty(); }

qreal QueueRowRules::fillWidth(double progress, qreal width)
{
    if (std::isnan(progress))
        return minFill;
    return std::max(std::min(progress, 1.0) * width, minFill);
}
