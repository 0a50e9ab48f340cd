#pragma once

#include <QByteArray>
#include <QStringList>

#include <mutex>

// Cuts a byte stream into lines: line feeds end lines, one carriage return
// before the feed is dropped, and a line that is not valid UTF-8 is dropped.
// Bytes after the last line feed wait for the next append.
class LineBuffer
{
public:
    // Appends the bytes and answers the lines that are now complete, in order.
    QStringList append(QByteArrayView bytes);

    // Removes every complete line from `data` and answers them; the caller holds `lock`.
    QStringList drain();

    QByteArray data;
    std::mutex lock; // guards data
};
