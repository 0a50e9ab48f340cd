// The yt-dlp output reader on any bytes from the pipe, fed whole and in two
// pieces split at a point the input chooses.
#include "engine/LineBuffer.h"
#include "engine/YtDlpOutput.h"

#include <QtNumeric>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype cut = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);

    // Where the pipe splits its bytes never changes the lines.
    LineBuffer whole, pieces;
    const QStringList lines = whole.append(bytes);
    QStringList pieced = pieces.append(bytes.first(cut));
    pieced << pieces.append(bytes.sliced(cut));
    if (lines != pieced || whole.data != pieces.data)
        __builtin_trap();

    YtDlpOutput output([](const YtEvent &event) {
        if (event.kind != YtEvent::Kind::progress)
            return;
        // The queue row's bar and speed text take these as they come.
        if (!qIsFinite(event.fraction) || event.fraction > 0.97 || !qIsFinite(event.speed))
            __builtin_trap();
    });
    output.feed(bytes.first(cut));
    output.feed(bytes.sliced(cut));
    if (output.values().errors.size() > 12)
        __builtin_trap();
    return 0;
}
