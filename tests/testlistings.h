#pragma once

#include "filelistbox.h"

#include <QSignalSpy>

// The file list reads its folders in the background: tests wait for the listing they asked for.
namespace TestListings {

// Waits until the list has taken in the listing last asked for (and any that its handlers asked
// for in turn). True when it was shown; false when the folder could not be read, when nothing
// was being read, or after 20 s without it.
inline bool listed(FileListBox &list)
{
    if (!list.isReading())
        return false;
    QSignalSpy spy(&list, &FileListBox::Listed);
    while (list.isReading()) {
        if (!spy.wait(20000))
            return false;
    }
    return spy.last().at(0).toBool();
}

// Waits until the list reads nothing more, whatever came of it; false after 20 s.
inline bool settled(FileListBox &list)
{
    QSignalSpy spy(&list, &FileListBox::Listed);
    while (list.isReading()) {
        if (!spy.wait(20000))
            return false;
    }
    return true;
}

} // namespace TestListings
