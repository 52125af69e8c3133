#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The save dialog (SaveFileDialog: the same on every desktop, in Arabic), for files of
// the types it is given. Each type is offered in the dialog's list of types as its description
// and its extension; the chosen type's extension is added to a name typed without one.
class SaveDialog : public QObject
{
    Q_OBJECT

public:
    struct FileType
    {
        QString description;
        QString extension; // without the full stop
    };

    explicit SaveDialog(QWidget *parent);

    // One type, the playlists of this extension.
    void setExtension(const QString &extension);
    void setFileTypes(const QList<FileType> &types) { m_types = types; }
    // The extension of the type chosen.
    QString extension() const;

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

    // Shows the dialog and waits until it is closed. Returns false when it was cancelled.
    bool ShowSave();

    // The name chosen at the last ShowSave, exactly as chosen (in native form): an existing
    // "Party.M3U" picked in the list comes back as "Party.M3U".
    QString FileName() const { return m_fileName; }

    // For tests: the next ShowSave shows nothing and returns this name (a null text: cancel),
    // chosen with the type of `typeIndex` (by default the type it would have opened with).
    static void setNextFileName(const std::optional<QString> &name,
                                std::optional<int> typeIndex = std::nullopt);

private:
    QWidget *parentWidget() const;

    QList<FileType> m_types;
    int m_typeIndex = 0;
    QString m_initialDir;
    QString m_startDir;  // what prepare() found
    int m_preparing = 0; // counts the calls of prepare(), so that only the last one answers
    QString m_fileName;
    static std::optional<std::optional<QString>> s_nextFileName;
    static std::optional<int> s_nextTypeIndex;
};
