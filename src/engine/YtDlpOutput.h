#pragma once

#include "engine/LineBuffer.h"
#include "engine/YtEvent.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

// Reads what one yt-dlp run prints (its progress-template and print lines,
// merger and error lines) and keeps what the run needs afterwards. Fed from
// the thread that reads the pipe; the values may be read from any thread.
// Events are sent with no lock held.
class YtDlpOutput
{
public:
    using EventFn = std::function<void(const YtEvent &)>;

    explicit YtDlpOutput(EventFn onEvent) : m_onEvent(std::move(onEvent)) { }

    // Bytes as they came from the pipe.
    void feed(QByteArrayView bytes);
    // One complete line.
    void handle(const QString &line);

    // A file yt-dlp printed as done, with what it printed before it.
    struct Finished
    {
        QString file;
        std::optional<QString> title;
        QString codec;
        int height = 0;

        friend bool operator==(const Finished &, const Finished &) = default;
    };

    struct Values
    {
        std::optional<QString> file; // the last one printed
        QList<Finished> finished;    // every file printed, in order, each once
        std::optional<QString> title;
        std::optional<QString> thumbnail;
        QString codec;
        int height = 0;
        QStringList errors; // the last 12 lines containing "error"
    };
    Values values() const;

private:
    void progress(const QString &line);
    void send(const YtEvent &event);

    EventFn m_onEvent;
    LineBuffer m_buffer;

    mutable std::mutex m_lock; // guards the members below
    Values m_values;
    double m_streamFraction = 0;
    int m_finishedStreams = 0;
};
