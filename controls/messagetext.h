#pragma once

#include <QHash>
#include <QLabel>

#include <memory>
#include <vector>

class QTextLayout;

// The text of a message box. Each of its lines is an Arabic paragraph, laid out right to left
// whatever letter it begins with (a sentence may open with a Latin file name), and wraps between
// words; a word too long for a line, such as a long path, wraps between any two of its
// characters. The wrapping is done in the layout, not by characters put into the text, so the
// text that a screen reader reads is the sentence as written.
class MessageText : public QLabel
{
    Q_OBJECT

public:
    explicit MessageText(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The text's lines as laid out in a room of that width, top to bottom: for tests.
    QStringList shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    using Layouts = std::vector<std::unique_ptr<QTextLayout>>;

    // Lays the paragraphs out in a room of that width, one layout each; returns their height.
    qreal layOut(qreal width, Layouts &layouts) const;
    // The width of the widest paragraph on one line.
    int naturalWidth() const;
    // The width that the text takes when nothing asks for less: its natural width, but at most
    // half the screen, as a message box's line.
    int preferredWidth() const;
    int margins() const;

    // Forgets the sizes found once the text, font or margins they were found for changed.
    void forgetSizesIfChanged() const;

    // The sizes found, for the text, font and margins they were found for: a layout asks for the
    // same few again and again as it settles, and each answer lays the whole text out anew,
    // shaping it. The heights are by width; the natural width is -1 until it is found.
    mutable QHash<int, int> m_heights;
    mutable int m_naturalWidth = -1;
    mutable QString m_heightsText;
    mutable QFont m_heightsFont;
    mutable QMargins m_heightsMargins;
    mutable int m_heightsMargin = 0;
};
