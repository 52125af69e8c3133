#include "appsetup.h"
#include "form1.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

// Answers --help and --version on the terminal and ends the program, before a display is
// needed. Every other argument is left as it always was: Qt's own options (-style, -platform,
// -reverse...) go to Qt, the rest is not read. Words with one dash are read as long options, so
// that -reverse is not taken for -r -e -v, the last of them asking for the version.
void answerTerminal(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELA_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes M3U playlists from the audio files of your folders. The windows, in "
                       "Arabic, are the whole program: it reads no other argument."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all would list Qt's options as a program without windows
    // has them, and they are not what this one takes.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("QCommandLineParser", "Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // An option it does not know is no error here: parse() reads on past it.
    parser.parse(arguments);
    if (!parser.isSet(help) && !parser.isSet(version))
        return;
    // For the program's name in the usage line.
    const QCoreApplication terminal(argc, argv);
    if (parser.isSet(version))
        parser.showVersion();
    parser.showHelp();
}

} // namespace

int main(int argc, char *argv[])
{
    answerTerminal(argc, argv);
    AppSetup::chooseFontEngine();
    QApplication app(argc, argv);
    AppSetup::apply(app);

    Form1 form1;
    form1.show();
    form1.openStartFolder();
    return app.exec();
}
