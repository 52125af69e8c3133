#include "dialogkeys.h"

#include <QDialog>
#include <QKeyEvent>

namespace {

// Takes the Escape that the dialog's controls leave to the dialog.
class EscapeFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace DialogKeys {

void ignoreEscape(QDialog *dialog)
{
    dialog->installEventFilter(new EscapeFilter(dialog));
}

} // namespace DialogKeys
