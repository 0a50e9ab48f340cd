#include "engine/ExecutableCheck.h"

#include <QFile>

bool ExecutableCheck::isElf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head
        == QByteArrayLiteral("\x7f"
                             "ELF");
}
