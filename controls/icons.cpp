#include "icons.h"

#include <QApplication>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

namespace Icons {

namespace {

struct Picture
{
    QStyle::StandardPixmap kind;
    int extent;
    qreal ratio;
    QPixmap pixmap;
};

// Emptied as the application ends, while pictures can still be let go of.
struct Made
{
    QHash<int, QIcon> icons;
    std::vector<Picture> pictures; // a few: a kind for each size and ratio a box was shown in
};

Made &made()
{
    static Made cache;
    static const bool emptiedAtEnd = [] {
        qAddPostRoutine([] { cache = Made(); });
        return true;
    }();
    Q_UNUSED(emptiedAtEnd);
    return cache;
}

QStyle::StandardPixmap messageBoxKind(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::NoIcon:
        break;
    }
    return QStyle::SP_CustomBase;
}

// The kinds the program shows: its message boxes' and its save dialog's (its list, its buttons
// and its places).
constexpr std::array preparedKinds{
    QMessageBox::Warning,
    QMessageBox::Critical,
    QMessageBox::Question,
    QMessageBox::Information,
};
constexpr std::array preparedStandard{
    QStyle::SP_DirIcon,
    QStyle::SP_FileIcon,
    QStyle::SP_FileDialogToParent,
    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_DirHomeIcon,
    QStyle::SP_DriveHDIcon,
};

void prepareFrom(size_t next)
{
    if (next < preparedKinds.size())
        messageBox(preparedKinds[next], nullptr);
    else if (next - preparedKinds.size() < preparedStandard.size())
        standard(preparedStandard[next - preparedKinds.size()]);
    else
        return;
    QTimer::singleShot(0, qApp, [next] { prepareFrom(next + 1); });
}

} // namespace

QIcon standard(QStyle::StandardPixmap kind)
{
    QHash<int, QIcon> &icons = made().icons;
    const auto found = icons.constFind(int(kind));
    if (found != icons.constEnd())
        return *found;
    return *icons.insert(int(kind), QApplication::style()->standardIcon(kind));
}

QPixmap messageBox(QMessageBox::Icon icon, const QWidget *box)
{
    const QStyle::StandardPixmap kind = messageBoxKind(icon);
    if (kind == QStyle::SP_CustomBase)
        return {};
    // As QMessageBox asks: the size from the box's style, the box's own pixel ratio.
    const QStyle *style = box ? box->style() : QApplication::style();
    const int extent = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const qreal ratio = box ? box->devicePixelRatio() : qApp->devicePixelRatio();
    std::vector<Picture> &pictures = made().pictures;
    for (const Picture &picture : pictures) {
        if (picture.kind == kind && picture.extent == extent && qFuzzyCompare(picture.ratio, ratio))
            return picture.pixmap;
    }
    const QIcon drawn = standard(kind);
    pictures.push_back({kind, extent, ratio,
                        drawn.isNull() ? QPixmap() : drawn.pixmap(QSize(extent, extent), ratio)});
    return pictures.back().pixmap;
}

void prepareLater()
{
    // Not at once: the first folder's listing is still being shown then.
    QTimer::singleShot(1000, qApp, [] { prepareFrom(0); });
}

} // namespace Icons
