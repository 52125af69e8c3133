#include "filelistbox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Any bytes as the name of a file on disk, listed by the file list: a name that is text in the
// system's encoding is shown as exactly those bytes, every one kept (a leading byte-order mark
// too); any other is not shown and is counted as unreadable; a hidden one is neither.

namespace {

QTemporaryDir *folder = nullptr;
FileListBox *list = nullptr;

// Lists the folder and waits for the listing, which is read on a worker thread; false when it
// was not shown. A listing that never comes is a failure too.
bool listFolder()
{
    list->setPath(folder->path());
    if (!list->isReading())
        return false;
    bool shown = false;
    QEventLoop loop;
    QObject::connect(list, &FileListBox::Listed, &loop, [&](bool listed) {
        shown = listed;
        if (!list->isReading())
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, [] { std::abort(); });
    loop.exec();
    return shown;
}

} // namespace

// Fontconfig keeps what it finds for each new script that a name's rows are drawn in (each is a
// fallback font looked up once, for good); that is no leak of the file list's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_filename";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    folder = new QTemporaryDir;
    list = new FileListBox;
    if (!folder->isValid() || !listFolder())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray name(reinterpret_cast<const char *>(data), qsizetype(size));
    // What a file system takes as one name.
    if (name.isEmpty() || name.size() > 255 || name.contains('/') || name.contains('\0') ||
        name == "." || name == "..")
        return 0;
    const QByteArray path = QFile::encodeName(folder->path()) + '/' + name;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    if (fd < 0)
        return 0; // a name this file system refuses
    ::close(fd);

    if (!listFolder())
        std::abort();
    const bool hidden = name.startsWith('.');
    const bool text = QByteArrayView(name).isValidUtf8();
    if (hidden) {
        if (list->ListCount() != 0 || list->unreadableCount() != 0)
            std::abort();
    } else if (text) {
        if (list->ListCount() != 1 || list->unreadableCount() != 0 ||
            QFile::encodeName(list->List(0)) != name)
            std::abort();
    } else if (list->ListCount() != 0 || list->unreadableCount() != 1) {
        std::abort();
    }
    ::unlink(path.constData());
    return 0;
}
