#include "fuzzinput.h"
#include "playlistexport.h"
#include "playlistline.h"

#include <cstdlib>
#include <vector>

// Any folder and name through the line former and the encoders: never a crash, and a line that
// is written always names the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [folder, name] = splitFuzzInput(data, size);
    for (const QChar separator : {QChar(u'/'), QChar(u'\\')}) {
        const QString full = PlaylistLine::prefix(true, folder, name, separator) + name;
        const QString bare = PlaylistLine::prefix(false, folder, name, separator) + name;
        if (!full.startsWith(folder) || !full.endsWith(name) || !bare.endsWith(name))
            std::abort();
        // Players would skip or trim these: a names-only line never begins with them (nor with
        // a byte-order mark, taken on the first line for the file's own), and never holds a ":"
        // before its first separator (it would read as an address), nor a ";" or "*" without
        // "./" before it (VLC would not open it).
        if (!bare.isEmpty() && (bare.front() == u'#' || bare.front().isSpace() ||
                                bare.front() == QChar::ByteOrderMark))
            std::abort();
        if ((bare.contains(u';') || bare.contains(u'*')) &&
            !bare.startsWith(QString(QLatin1Char('.')) + separator))
            std::abort();
        for (const QChar c : bare) {
            if (c == separator || c == u'/')
                break;
            if (c == u':')
                std::abort();
        }
        if (PlaylistLine::fault(name) == PlaylistLine::Fault::None && !folder.contains(u'\n') &&
            !folder.contains(u'\r') && (full.contains(u'\n') || bare.contains(u'\r')))
            std::abort();
        // A line that players would trim at its end is never offered.
        if (PlaylistLine::fault(name) == PlaylistLine::Fault::None && !bare.isEmpty() &&
            bare.back().isSpace())
            std::abort();
    }
    for (const char *encoding : {"UTF-8", "windows-1256"}) {
        QByteArray bytes;
        Selection selection;
        selection.add(std::vector<Selection::NewEntry>{{folder, {}}, {name, {}}});
        const Outcome outcome = PlaylistExport::encode(selection, &bytes, encoding);
        if (outcome.ok() == !outcome.message.isEmpty())
            std::abort();
    }
    return 0;
}
