// The least a Qt Widgets program does to show a window, and an exit as soon as it is exposed.
// The start of the real window is measured against it.
//   korvela-bareprobe        one empty QWidget
//   korvela-bareprobe text   one label with an Arabic caption instead: the least that also
//                            starts Qt's fonts and text shaping
#include "exposurewatch.h"

#include <QApplication>
#include <QLabel>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool text = argc > 1 && QByteArrayView(argv[1]) == "text";
    const std::unique_ptr<QWidget> widget =
        text ? std::make_unique<QLabel>(QStringLiteral("الملفات المطلوبة"))
             : std::make_unique<QWidget>();
    widget->show();
    ExposureWatch watch(widget.get());
    return app.exec();
}
