#include "appsetup.h"

#include "deferredicon.h"
#include "filewriter.h"
#include "icons.h"
#include "ownpictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace AppSetup {

QString uiFontFamily()
{
    return QStringLiteral("Noto Sans Arabic");
}

QString displayFontFamily()
{
    return QStringLiteral("Amiri");
}

namespace {

// The family that draws where the windows name `family`: the family itself where the system
// has it, else the first family put in its place. Naming that one at once saves the font
// database a search for a family it lacks (and fontconfig a sort of every font for its
// fallbacks), and lets every control with the same font share one loaded font with the
// windows' own.
QString servingFamily(const QString &family)
{
    const QStringList substitutes = QFont::substitutes(family);
    if (substitutes.isEmpty())
        return family;
    const QStringList families = QFontDatabase::families();
    if (families.contains(family, Qt::CaseInsensitive))
        return family;
    // The substitutes are kept in lower case; the family is named as the system spells it, as
    // the windows' own font names it.
    for (const QString &name : families) {
        if (name.compare(substitutes.first(), Qt::CaseInsensitive) == 0)
            return name;
    }
    return family;
}

// The program's icon with its drawings up to `largest` pixels.
QIcon programIcon(int largest)
{
    return DeferredIcon::make([largest] {
        QIcon icon;
        OwnPictures::addToIcon(icon, QStringLiteral(":/korvela/korvela.png"));
        for (const int size : {16, 22, 24, 48, 64, 128, 256}) {
            if (size <= largest)
                OwnPictures::addToIcon(icon,
                                       QStringLiteral(":/korvela/icons/korvela-%1.png").arg(size));
        }
        return icon;
    });
}

// Gives the program its icon with every drawing once the first window has painted, and has
// the standard icons made soon after.
class WholeIconAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            // After the paint has been handed to the window system.
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(programIcon(256));
                Icons::prepareLater();
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

QFont designFont(const QString &family, qreal pointSize)
{
    QFont font(servingFamily(family));
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    // Set, not left to be taken from a theme's font by the controls that inherit it.
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

bool startsInOwnFolder()
{
    // Compared as text, not by resolving either path: the folder started from may be a share
    // that does not answer, and the window must open all the same.
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity caseRule = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity caseRule = Qt::CaseSensitive;
#endif
    return QDir::cleanPath(QDir::currentPath())
               .compare(QDir::cleanPath(QCoreApplication::applicationDirPath()), caseRule) == 0;
}

QString startFolder()
{
    if (!startsInOwnFolder())
        return QDir::currentPath();
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

void chooseFontEngine()
{
#ifdef Q_OS_WIN
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.compare("windows", Qt::CaseInsensitive) == 0)
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
#endif
}

QString styleFor(const QPalette &scheme)
{
    const auto darkUnder = [&scheme](QPalette::ColorRole ground, QPalette::ColorRole text) {
        return scheme.color(ground).lightness() < scheme.color(text).lightness();
    };
    if (darkUnder(QPalette::Window, QPalette::WindowText) ||
        darkUnder(QPalette::Base, QPalette::Text) ||
        darkUnder(QPalette::Button, QPalette::ButtonText))
        return QStringLiteral("Fusion");
    return {};
}

void useDesignFont(QWidget *window)
{
    window->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
}

void apply(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Korvela"));
#ifdef Q_OS_UNIX
    // A limit on the size of the files the program may write (ulimit -f, a quota enforced so)
    // would end it in the middle of a save, with every chosen file and no word. Ignored, the
    // write fails with "file too large", and the save says so and keeps any earlier playlist.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Leaving lets a save under way end, or remove its temporary file, for about a second;
    // never longer, since a save may be waiting on a disk that never answers.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [] { FileWriter::waitForWrites(1000); });
    // The window's own 32-pixel icon, and the drawings of the other sizes for title bars,
    // task switchers and scaled screens that ask for them; read when they are first asked for.
    // A window hands the window system every size its icon has when it is made, so the first
    // window gets the sizes of title bars and task bars; the big drawings for task switchers,
    // nine tenths of the decoding, are added once it has painted.
    app.setWindowIcon(programIcon(64));
    app.installEventFilter(new WholeIconAfterFirstPaint(&app));

    // The standard buttons of message boxes and the file dialog speak Arabic, like the rest
    // of the program, whatever the desktop's language.
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // The translation would turn every window right to left; only the windows that ask for
    // it read that way.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);

    // File names hold Latin letters and emoji too. The colour emoji font comes before the
    // system's other fallbacks, some of which draw a few emoji in black and white. Windows
    // falls back to its own emoji font by itself (and drawing this one there fails under Wine).
    QStringList fallbacks{QStringLiteral("Noto Sans")};
#ifndef Q_OS_WIN
    fallbacks.append(QStringLiteral("Noto Color Emoji"));
#endif
    QFont::insertSubstitutions(uiFontFamily(), fallbacks);
    // The windows were designed with "MS Sans Serif", which has no Arabic script here. Qt looks
    // up the stand-ins of a family but not theirs in turn, so it gets the fallbacks too: without
    // them Latin letters would come from whichever font the system lists first.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{uiFontFamily()} + fallbacks);

    QApplication::setFont(designFont(uiFontFamily(), 8.25));

#ifdef Q_OS_WIN
    // Under a dark colour scheme the buttons and boxes follow the scheme, in the scheme's own
    // colours, unless a style was chosen for the program (-style, QT_STYLE_OVERRIDE).
    const QPalette scheme = QGuiApplication::palette();
    const QString style = styleFor(scheme);
    if (!style.isEmpty() &&
        app.style()->name().compare(QLatin1String("windowsvista"), Qt::CaseInsensitive) == 0) {
        QApplication::setStyle(style);
        QApplication::setPalette(scheme);
    }
#endif
}

} // namespace AppSetup
