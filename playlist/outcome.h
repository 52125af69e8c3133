#pragma once

#include <QString>

// What an operation of the playlist builder did, in a form the window can show: operations
// report refusals and failures here instead of throwing across the window boundary.
struct Outcome
{
    enum class Status {
        Done,    // everything was done
        Partial, // done, except for the items named in the message
        Refused, // nothing was done: the request cannot be carried out
        Failed,  // nothing was done: the system could not do it (a file could not be written)
    };

    Status status = Status::Done;
    // A complete Arabic message for the user, naming the files and the reason; empty when
    // there is nothing to tell.
    QString message;
    // For a failure: whether another name or folder may do (the file could not be created
    // there), as against a failure while writing (a full disk) that no other name mends.
    bool elsewhereMends = false;

    bool ok() const { return status == Status::Done; }

    static Outcome done() { return {}; }
    static Outcome partial(const QString &message);
    static Outcome refused(const QString &message);
    static Outcome failed(const QString &message);
};
