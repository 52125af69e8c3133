#pragma once

#include "appsetup.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"

#include <QFontDatabase>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

// The program's three windows, made by name for tests that go through each of them.
namespace TestWindows {

// The family of the windows' "MS Sans Serif": that family where the system has it, else the one
// the program puts in its place.
inline QString designSansFamily()
{
    const QString sans = QStringLiteral("MS Sans Serif");
    return QFontDatabase::families().contains(sans, Qt::CaseInsensitive) ? sans
                                                                         : AppSetup::uiFontFamily();
}

inline std::unique_ptr<QWidget> make(const QString &name)
{
    if (name == u"Form1")
        return std::make_unique<Form1>();
    if (name == u"Form2")
        return std::make_unique<Form2>();
    return std::make_unique<Form3>(nullptr);
}

// Makes the window, shows it and waits until it is on the screen; null if it never shows.
inline std::unique_ptr<QWidget> shown(const QString &name)
{
    std::unique_ptr<QWidget> window = make(name);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

} // namespace TestWindows
