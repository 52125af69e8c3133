#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The volumes that the system has mounted, as its table of mounts names them (on Linux,
// /proc/self/mountinfo). Nothing here asks a volume anything: a network mount that no longer
// answers cannot hold up a reading of the table.
namespace MountTable {

struct Volume
{
    QString path; // where it is mounted
    QByteArray source;
    QByteArray type;
};

// The mounts in the table's text, in its order (Linux's mountinfo format; the escapes of its
// fields undone). A mount whose place is not text in the system's encoding, which no path can
// name, is left out.
QList<Volume> parse(const QByteArray &table);

// Whether the folder tree lists the volume as a top-level entry: a volume of a device, such as
// a disk, a stick or a card, and not a pseudo file system (proc, sysfs, tmpfs, overlay, those of
// FUSE daemons...) nor a read-only image that software is installed from (squashfs: every snap
// package; erofs, cramfs).
bool isShown(const Volume &volume);

#ifdef Q_OS_LINUX
// The table's path; the kernel marks it changed (POLLPRI) when a volume comes or goes.
inline constexpr const char *path = "/proc/self/mountinfo";
// The table's text as it stands, empty when it cannot be read.
QByteArray read();
// The places of the volumes that isShown() takes, from the table as it stands, each once.
QStringList shownPaths();
#endif

} // namespace MountTable
