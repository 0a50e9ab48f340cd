#include "engine/YtDlpOutput.h"

#include <QtNumeric>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString progressPrefix = u"VDPROG|"_s;
const QString titlePrefix = u"VDTITLE|"_s;
const QString thumbPrefix = u"VDTHUMB|"_s;
const QString codecPrefix = u"VDCODEC|"_s;
const QString filePrefix = u"VDFILE|"_s;

// yt-dlp writes "NA" for a value it does not have.
double number(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0;
}

QString trimBlanks(QString text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

} // namespace

void YtDlpOutput::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    for (const QString &line : m_buffer.append(bytes))
        handle(line);
}

void YtDlpOutput::handle(const QString &line)
{
    if (line.startsWith(progressPrefix)) {
        progress(line);
    } else if (line.startsWith(titlePrefix)) {
        const QString title = line.mid(titlePrefix.size());
        {
            std::lock_guard guard(m_lock);
            m_values.title = title;
        }
        send(YtEvent::title(title));
    } else if (line.startsWith(thumbPrefix)) {
        const QString thumb = line.mid(thumbPrefix.size());
        if (!thumb.startsWith(u"http"_s))
            return;
        {
            std::lock_guard guard(m_lock);
            m_values.thumbnail = thumb;
        }
        send(YtEvent::thumbnail(thumb));
    } else if (line.startsWith(codecPrefix)) {
        const QStringList fields = line.split(u'|');
        bool ok = false;
        const int height = fields.size() > 2 ? fields[2].toInt(&ok) : 0;
        std::lock_guard guard(m_lock);
        m_values.codec = fields.size() > 1 ? fields[1].toLower() : QString();
        m_values.height = ok ? height : 0;
    } else if (line.startsWith(filePrefix)) {
        const QString file = trimBlanks(line.mid(filePrefix.size()));
        std::lock_guard guard(m_lock);
        m_values.file = file;
        // A list link prints one file for each of its entries.
        const bool known = std::any_of(m_values.finished.cbegin(), m_values.finished.cend(),
                                       [&](const Finished &f) { return f.file == file; });
        if (!known)
            m_values.finished.append(Finished{file, m_values.title, m_values.codec, m_values.height});
    } else if (line.contains(u"Merger"_s) || line.contains(u"[VideoRemuxer]"_s)) {
        send(YtEvent::merging());
    } else if (line.contains(u"error"_s, Qt::CaseInsensitive)) {
        std::lock_guard guard(m_lock);
        m_values.errors << line;
        while (m_values.errors.size() > 12)
            m_values.errors.removeFirst();
    }
}

void YtDlpOutput::progress(const QString &line)
{
    const QStringList fields = line.split(u'|');
    if (fields.size() < 6)
        return;
    const double done = number(fields[2]);
    const double total = number(fields[3]);
    const double estimate = number(fields[4]);
    const double speed = number(fields[5]);
    const double size = total > 0 ? total : estimate;
    double stream = size > 0 ? std::min(done / size, 1.0) : 0;

    double overall = 0;
    {
        std::lock_guard guard(m_lock);
        if (fields[1] == u"finished"_s)
            stream = 1;
        else if (stream < 0.05 && m_streamFraction > 0.85)
            ++m_finishedStreams; // the next stream (audio after video) has begun
        m_streamFraction = stream;
        overall = std::min((stream + m_finishedStreams) / (m_finishedStreams + 1), 0.97);
    }
    send(YtEvent::progress(overall, speed));
}

void YtDlpOutput::send(const YtEvent &event)
{
    if (m_onEvent)
        m_onEvent(event);
}

YtDlpOutput::Values YtDlpOutput::values() const
{
    std::lock_guard guard(m_lock);
    return m_values;
}
