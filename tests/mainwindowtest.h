#pragma once

#include "filelistbox.h"
#include "form1.h"
#include "listbox.h"
#include "messages.h"
#include "modaldriver.h"
#include "savedialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "testfiles.h"

namespace Messages {

// How QCOMPARE shows a box that differs.
inline char *toString(const Box &box)
{
    return QTest::toString(QStringLiteral("title \"%1\", text \"%2\", icon %3, buttons 0x%4, "
                                          "default 0x%5")
                               .arg(box.title, box.text)
                               .arg(int(box.icon))
                               .arg(int(box.buttons), 0, 16)
                               .arg(int(box.defaultButton), 0, 16));
}

} // namespace Messages

// What the tests of the main window share: a fresh temporary folder with the files a test asks
// for, the window shown on it (its playlists written in UTF-8, so that the bytes are the same
// on every system), the controls by name, the seams of the dialogs reset afterwards, and any
// modal window closed after 10 s.
class MainWindowTest : public QObject
{
protected:
    // Makes the folder and its files (paths relative to it; a path ending in "/" is a folder)
    // and shows the window. False, with the test failed, when any of it could not be done.
    bool openMainWindow(const QStringList &paths = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return false;
        for (const QString &path : paths) {
            const bool made = path.endsWith(u'/')
                                  ? QDir(m_dir->path()).mkpath(path)
                                  : QDir(m_dir->path()).mkpath(QFileInfo(path).path()) &&
                                        TestFiles::writeFile(m_dir->filePath(path));
            if (!made)
                return false;
        }
        // A test that meets a box or dialog it did not expect fails instead of hanging.
        m_leftOpen = std::make_unique<ModalDriver>(QList<ModalDriver::Step>{});
        m_form = std::make_unique<Form1>();
        m_form->setPlaylistEncoding("UTF-8");
        m_form->show();
        return QTest::qWaitForWindowExposed(m_form.get());
    }

    void closeMainWindow()
    {
        m_form.reset();
        m_dir.reset();
        m_leftOpen.reset();
        SaveDialog::setNextFileName(std::nullopt);
        Messages::clearAnswers();
    }

    // A path inside the folder, in the platform's own form.
    QString nativePath(const QString &relative) const
    {
        return QDir::toNativeSeparators(m_dir->filePath(relative));
    }

    // Clicks Execute and waits for the export to end and for what it tells to be told. False,
    // with the test failed, when it does not end within 20 s.
    bool execute() { return clickAndWait("Command1", &Form1::exportFinished); }

    // Clicks Select all and waits until the files are added or refused, and for what that tells
    // to be told. False, with the test failed, when that does not come within 20 s.
    bool selectAll() { return clickAndWait("Command2", &Form1::filesChosen); }

    // Clicks the button and waits for the window's signal, then for what is posted meanwhile.
    template <typename Signal> bool clickAndWait(const char *buttonName, Signal signal)
    {
        QSignalSpy done(m_form.get(), signal);
        button(buttonName)->click();
        if (done.isEmpty() && !done.wait(20000))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    ListBox *list(const char *name) const { return m_form->findChild<ListBox *>(name); }
    FileListBox *file1() const { return m_form->findChild<FileListBox *>("File1"); }
    QAbstractButton *button(const char *name) const
    {
        return m_form->findChild<QAbstractButton *>(name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<ModalDriver> m_leftOpen;
};
