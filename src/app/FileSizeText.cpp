#include "app/FileSizeText.h"

#include <QFileInfo>

QString FileSizeText::forBytes(qint64 bytes)
{
    if (bytes <= 0)
        return {};
    const double b = double(bytes);
    if (b >= 1e9)
        return QString::asprintf("%.2f GB", b / 1e9);
    if (b >= 1e6)
        return QString::asprintf("%.1f MB", b / 1e6);
    return QString::asprintf("%.0f KB", b / 1e3);
}

QString FileSizeText::forFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return forBytes(info.size());
}
