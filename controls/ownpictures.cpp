/*
 * Reads pictures through image(), on which pixmap() and addToIcon() build; a failed read gives a
 * null picture, which addToIcon() skips.
 */
#include "ownpictures.h"

#include <QFileInfo>
#include <QImageReader>

namespace OwnPictures {

QImage image(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    // The suffix alone decides, so content in another format is not recognised.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap pixmap(const QString &path)
{
    return QPixmap::fromImage(image(path));
}

void addToIcon(QIcon &icon, const QString &path, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap picture = pixmap(path);
    if (!picture.isNull())
        icon.addPixmap(picture, mode, state);
}

} // namespace OwnPictures
