#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// The program's own pictures, in formats Qt reads itself (PNG, BMP), read without a look at the
// image format plugins. QImageReader asks every plugin whether it reads a format before it takes
// its own reader, which loads all of them at the first picture (GIF, ICO, JPEG, SVG and the
// libraries they need: a twentieth of the program's start); told the format and asked to look no
// further, it takes its own reader at once. The format is the file's suffix.
namespace OwnPictures {

QImage image(const QString &path);
QPixmap pixmap(const QString &path);
// Adds the picture at `path` to `icon` for its own size, as QIcon::addFile does.
void addToIcon(QIcon &icon, const QString &path, QIcon::Mode mode = QIcon::Normal,
               QIcon::State state = QIcon::Off);

} // namespace OwnPictures
