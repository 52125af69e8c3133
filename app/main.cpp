#include "appsetup.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    AppSetup::chooseFontEngine();
    QApplication app(argc, argv);
    AppSetup::apply(app);

    Form1 form1;
    form1.show();
    form1.openStartFolder();
    return app.exec();
}
