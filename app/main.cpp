/*
 * Sets up the application around QApplication's construction, then runs Form1 until the event loop
 * ends.
 */
#include "appsetup.h"
#include "form1.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    AppSetup::chooseFontEngine();
    QApplication app(argc, argv);
    AppSetup::apply(app);
    QDir::setCurrent(AppSetup::startFolder());

    Form1 form1;
    form1.show();
    return app.exec();
}
