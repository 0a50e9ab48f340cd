#include "engine/LineBuffer.h"

#include <QStringDecoder>

QStringList LineBuffer::append(QByteArrayView bytes)
{
    std::lock_guard guard(lock);
    data.append(bytes);
    return drain();
}

QStringList LineBuffer::drain()
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype end; (end = data.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArrayView line(data.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(line);
        if (!utf8.hasError())
            lines << text;
    }
    data.remove(0, start);
    return lines;
}
