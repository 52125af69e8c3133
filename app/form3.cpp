#include "form3.h"

#include "accessiblecontrols.h"
#include "appsetup.h"
#include "commandbutton.h"
#include "dialogkeys.h"
#include "twips.h"
#include "vbcolor.h"
#include "windowplacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

// A dialog of the main window, as the about window is (not of the about window, which closes
// while this one loads): the window manager keeps it above the main window and gives it no entry
// of its own in a task bar.
Form3::Form3(QWidget *aboutWindow)
    : QDialog(aboutWindow ? aboutWindow->parentWidget() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::MSWindowsFixedSizeDialogHint),
      m_aboutWindow(aboutWindow), m_focusWindow(QGuiApplication::focusWindow())
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("المساعدة"));
    AppSetup::useDesignFont(this);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(Twips::size(5385, 5460));

    // Window-frame colour behind, highlighted-text colour for the printed text: black and
    // white in the standard scheme; a scheme in which they read poorly together gives its
    // darkest and lightest colours instead.
    const QPalette system = palette();
    const VbColor::ColourPair pair = VbColor::readable(0x80000006, 0x8000000E, system);
    QPalette colours = system;
    colours.setColor(QPalette::Window, pair.ground);
    colours.setColor(QPalette::WindowText, pair.text);
    setPalette(colours);
    setAutoFillBackground(true);
    DialogKeys::ignoreEscape(this);

    // The button overhangs the left and the bottom edge; those parts are cut off.
    Command1 = new CommandButton(QStringLiteral("موافق"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Twips::rect(-120, 5160, 975, 375));
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &Form3::focusWindowChanged);

    Form_Load();
}

QString Form3::helpText()
{
    // Each line exactly as it is shown, its leading and trailing blanks included. The words in
    // brackets are captions of the main window and must stay equal to them.
    static const QString text =
        QStringList{
            QStringLiteral("      "),
            QStringLiteral("  هذا البرنامج يصنع ملفات m3u التي تشغل الملفات الصوتية "),
            QStringLiteral("  عن طريق معرفة مسارات الملفات اختر ملفات الصوت من القائمة"),
            QStringLiteral("  (الملفات) بالنقر على الملف المطلوب نقرتين فتضاف إلى القائمة"),
            QStringLiteral("  (الملفات المطلوبة) أو اضغط على الزر (تحديد الكل) لاختيار الكل"),
            QStringLiteral("  (حذف الكل) لحذف الملفات كلها أو بالنقر على الملف المطلوب حذفه "),
            QStringLiteral(
                " نقرتين من القائمة(الملفات المطلوبة) ثم اضغط الزر (نفذ) لإنشاء ملف m3u"),
            QStringLiteral(" "),
            QStringLiteral(" [ اختر]"),
            QStringLiteral(
                " عند اختيار الأمر (مسار الملفات كاملاً) فذلك يمكنك من وضع الملف في أي مكان"),
            QStringLiteral(" من حاسوبك لكن لا تستطيع نقله من حاسوب إلى آخر أما الخيار الأمر "),
            QStringLiteral(" الثاني (أسماء الملفات فقط)فيجبرك على وضع الملف مكان ملفات الصوت"),
            QStringLiteral(" لكنه يمكنك من نقله من حاسوب إلى آخر"),
        }
            .join(QStringLiteral("\n\r"));
    return text;
}

void Form3::Form_Load()
{
    if (m_aboutWindow)
        m_aboutWindow->close();
}

void Form3::Form_Activate()
{
    print(helpText());
}

void Form3::Command1_Click()
{
    accept();
}

void Form3::print(const QString &text)
{
    const int lineHeight = fontMetrics().height();
    QString line;
    const auto endLine = [&] {
        m_printed.append({m_printPosition, line});
        line.clear();
        // A new line begins at the leading edge.
        m_printPosition = QPoint(0, m_printPosition.y() + lineHeight);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            line.append(c);
            continue;
        }
        endLine();
        const QChar partner = c == u'\n' ? u'\r' : u'\n';
        if (i + 1 < text.size() && text.at(i + 1) == partner)
            ++i;
    }
    // The print ends with a line break of its own, so the next print starts below.
    endLine();
    // A screen reader reads what the window shows whole, and line by line where each stands.
    QList<AccessibleControls::DrawnLine> shown;
    for (const PrintedLine &printed : std::as_const(m_printed))
        shown.append({printed.text, lineRect(printed)});
    AccessibleControls::showDrawnText(this, shown);
    update();
}

QRect Form3::lineRect(const PrintedLine &printed) const
{
    QRect line(0, printed.position.y(), width(), fontMetrics().height());
    if (layoutDirection() == Qt::RightToLeft)
        line.setRight(line.right() - printed.position.x());
    else
        line.setLeft(printed.position.x());
    return line;
}

void Form3::focusWindowChanged(QWindow *focusWindow)
{
    const QWindow *previous = m_focusWindow;
    m_focusWindow = focusWindow;
    if (!focusWindow || focusWindow != windowHandle())
        return;
    // Activation: the first time after the window is shown, and afterwards whenever the focus
    // comes from another window of this program; coming back from another program is none.
    if (m_awaitingFirstActivation || previous) {
        m_awaitingFirstActivation = false;
        Form_Activate();
    }
}

void Form3::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_awaitingFirstActivation = true;
        // Centred on the screen at each opening.
        WindowPlacement::centreOnScreen(this, m_aboutWindow ? m_aboutWindow->screen() : screen());
    }
    QDialog::showEvent(event);
}

void Form3::paintEvent(QPaintEvent *)
{
    // What was printed stays on the window: it is drawn again whenever the window is uncovered.
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    for (const PrintedLine &printed : std::as_const(m_printed)) {
        painter.drawText(lineRect(printed), Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                         printed.text);
    }
}
