#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The save dialog: Qt's own file dialog (the same on every desktop, in Arabic), for files of
// one type. The type's extension serves as the dialog's file-type filter and default suffix.
class SaveDialog : public QObject
{
    Q_OBJECT

public:
    explicit SaveDialog(QWidget *parent);

    QString extension() const { return m_extension; }
    void setExtension(const QString &extension) { m_extension = extension; }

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

    // For tests: the next ShowSave shows nothing and returns this name (a null text: cancel).
    static void setNextFileName(const std::optional<QString> &name);

private:
    QWidget *parentWidget() const;

    QString m_extension;
    QString m_initialDir;
    QString m_startDir;  // what prepare() found
    int m_preparing = 0; // counts the calls of prepare(), so that only the last one answers
    QString m_fileName;
    static std::optional<std::optional<QString>> s_nextFileName;
};
