#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Writing a file whole: the new content replaces a file of that name only once every write, the
// sync to the device and the close have succeeded, so that any failure leaves the earlier file
// byte for byte. The content is written to a temporary file in the same folder, unnamed where
// the system allows (Linux's O_TMPFILE), otherwise hidden and under a name of its own
// (isTemporaryName()) that a later write into the folder removes once it is a few minutes old.
namespace FileWriter {

// Where a write failed, and what the system said.
struct Failure
{
    enum class Step {
        None,    // nothing failed
        Create,  // no file could be made in the folder
        Write,   // writing the content
        Sync,    // bringing it to the device
        Close,   // closing the file, which may be where a network file system writes
        Replace, // putting it in the place of the earlier file
    };
    Step step = Step::None;
    int number = 0; // the system's error number (on Windows, the closest POSIX one); 0 if none
    QString text;   // the system's own words
    // The file was written in place, its earlier content given up: its folder takes no new
    // files, but the file itself may be written.
    bool inPlace = false;

    bool failed() const { return step != Step::None; }
};

Failure writeWhole(const QByteArray &bytes, const QString &target);

// Whether `name` is that of a temporary file that writeWhole() makes.
bool isTemporaryName(QStringView name);

// Waits at most `ms` milliseconds for the writes under way to end; returns whether they have.
// A write that ends also removes its temporary file; one that is stuck on a disk that does not
// answer keeps it (hidden), to be removed by a later write into that folder. That removal runs
// once the later write has ended, and counts as under way until it has.
bool waitForWrites(int ms);

} // namespace FileWriter
