#pragma once

#include "diskpool.h"
#include "savename.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

// The save dialog, for files of the types it is given: the platform's own where the platform
// has one (the common item dialog on Windows; on Linux the desktop's, where Qt's platform theme
// offers it: the XDG desktop portal, GTK's, KDE's), Korvela's own SaveFileDialog elsewhere and
// when the environment variable KORVELA_OWN_SAVE_DIALOG is set to 1. Each type is offered in the
// dialog's list of types as its description and its extension. Whichever dialog it was, its
// answer is read by one rule (SaveName): the file it names, a folder to open, or a pattern.
class SaveDialog : public QObject
{
    Q_OBJECT

public:
    struct FileType
    {
        QString description;
        QString extension; // without the full stop
    };
    enum class Kind {
        Platform,
        Own,
    };

    explicit SaveDialog(QWidget *parent);

    // Which dialog is shown: the platform's when it offers one and Korvela's own is not asked for.
    static Kind choose(bool platformOffers, bool ownAsked);
    // The choice for this run, from Qt's platform theme and the environment.
    static Kind kind();

    void setFileTypes(const QList<FileType> &types) { m_types = types; }

    // The type chosen, by its place in the list of types: set before ShowSave, the type the
    // dialog opens with; after it, the type the user chose.
    int typeIndex() const { return m_typeIndex; }
    void setTypeIndex(int index) { m_typeIndex = index; }

    // The folder the dialog opens in, with an empty name; when that folder is gone, the nearest
    // folder above it that exists (found by prepare()).
    void setInitialDir(const QString &dir) { m_initialDir = dir; }

    // Finds the folder to open in off the UI thread, then calls `ready` from the event loop. A
    // folder that does not answer within a second gives way to the home folder. Nothing is
    // called once the dialog object is gone.
    void prepare(std::function<void()> ready);

    // Shows the dialog and waits until it is closed. Returns false when it was cancelled. The
    // next ShowSave opens again on the folder it was closed on, with the name typed in it and
    // the type chosen: after a refusal, the user goes on from where they were.
    bool ShowSave();
    // After a name that names a folder: the next ShowSave opens that folder, with no name.
    void openFolder(const QString &folder);

    // The answer of the last ShowSave, read by the rule of names typed.
    const SaveName &chosen() const { return m_chosen; }
    // The file chosen at the last ShowSave, in native form: a name typed without one of the
    // types' suffixes has the chosen type's appended, and an existing "Party.M3U" picked in the
    // list comes back as "Party.M3U".
    QString FileName() const { return QDir::toNativeSeparators(m_chosen.target); }
    // The folder the next ShowSave opens in (native form).
    QString folder() const { return m_startDir; }

    // For tests: each ShowSave shows nothing and takes the next of these answers instead, a
    // name typed into the dialog (read against the folder it opens in) with the type of
    // `typeIndex` (by default the type it would open with); a null text is Cancel, and so is
    // every ShowSave once the answers are used up. setNextFileName(std::nullopt) ends that.
    static void setNextFileName(const std::optional<QString> &name,
                                std::optional<int> typeIndex = std::nullopt);
    static void addNextFileName(const QString &name, std::optional<int> typeIndex = std::nullopt);
    // For tests: each ShowSave since the answers were set, as it opened: folder, name, type.
    struct Shown
    {
        QString folder; // native form
        QString name;
        int typeIndex = 0;
        bool operator==(const Shown &) const = default;
    };
    static QList<Shown> shown();

private:
    QWidget *parentWidget() const;
    QStringList filters() const;
    QStringList suffixes() const;
    // The extension of the type chosen.
    QString extension() const;
    // Reads `answer`, a name typed or a path, against `folder` (the folder it was given in).
    void take(const QString &answer, const QString &folder);
    std::optional<QString> showOwn();
    std::optional<QString> showPlatform();
    // Opens the next ShowSave in `folder`, with no name, and calls what prepare() was given.
    void openIn(const QString &folder);

    QList<FileType> m_types;
    int m_typeIndex = 0;
    QString m_initialDir;
    QString m_startDir; // the folder to open in: what prepare() found, then where the user was
    QString m_name;     // the name to show typed
    // Finding the folder for the last call of prepare(), given a second, and what it calls.
    NewestOnDisk m_preparing{this};
    QTimer *m_patience;
    std::function<void()> m_ready;
    SaveName m_chosen;
};
