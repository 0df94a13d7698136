#include "platform/gui/FittedLayout.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

namespace FittedLayout {

namespace {

const char LaidOutProperty[] = "fittedLayoutLaidOut";
const char LongestProperty[] = "fittedLayoutLongest";
const char AutoSizedProperty[] = "fittedLayoutAutoSized";

// Where the widget was put first; every later fit starts from there.
QRect laidOutGeometry(QWidget *widget)
{
    const QVariant kept = widget->property(LaidOutProperty);
    if (kept.isValid())
        return kept.toRect();
    widget->setProperty(LaidOutProperty, widget->geometry());
    return widget->geometry();
}

// Only plain widgets and frames hold controls of the program's own; the inside of a list, a
// text box or a combo box is theirs.
bool holdsControls(const QWidget *widget)
{
    return qobject_cast<const QGroupBox *>(widget) || widget->metaObject() == &QWidget::staticMetaObject;
}

QList<QWidget *> controlsOf(QWidget *container)
{
    QList<QWidget *> controls;
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            controls.append(widget);
    }
    return controls;
}

int widest(const QFontMetrics &metrics, const QStringList &texts)
{
    int width = 0;
    for (const QString &text : texts) {
        for (const QString &line : text.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
    }
    return width;
}

QString withoutMnemonic(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);  // "&&" leaves one
    }
    return text;
}

// A space in the label's font; nothing for a control without a text of its own beside others.
int spaceAfterText(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && !label->text().isEmpty() ? QFontMetrics(label->font()).horizontalAdvance(QLatin1Char(' ')) : 0;
}

struct Placed
{
    QWidget *widget;
    QRect laidOut;
    QRect rect;
};

bool overlap(int aStart, int aLength, int bStart, int bLength)
{
    return aStart < bStart + bLength && bStart < aStart + aLength;
}

// The children's places and the container's size, from their laid-out places and their needs.
QSize plan(QWidget *container, QSize laidOut, QSize given, QList<Placed> &placed)
{
    placed.clear();
    for (QWidget *widget : controlsOf(container)) {
        const QRect was = laidOutGeometry(widget);
        const QSize need = holdsControls(widget) ? fit(widget, was.size()) : textRoom(widget);
        const bool autoSized = widget->property(AutoSizedProperty).toBool() && qobject_cast<QLabel *>(widget)
                               && !need.isEmpty();
        placed.append({widget, was, QRect(was.topLeft(), autoSized ? need : was.size().expandedTo(need))});
    }
    // A frame's caption that grew taller pushes what the frame holds down below it.
    if (const auto *box = qobject_cast<const QGroupBox *>(container); box && !box->title().isEmpty()) {
        int top = laidOut.height();
        for (const Placed &p : std::as_const(placed))
            top = std::min(top, p.laidOut.top());
        const int below = std::max(0, QFontMetrics(box->font()).height() + 1 - top);
        for (Placed &p : placed)
            p.rect.translate(0, below);
    }
    // A control grows into the gap beside it as far as Spacing; past that its right neighbours move
    // along, and so do those below it as it grows taller. The laid-out places say who is a
    // neighbour: one pixel of overlap, as laid out between some buttons, still makes neighbours,
    // and it stays. A text that reaches past its laid-out end keeps a space before the neighbour
    // it pushes, or a caption and its figure read as one word.
    constexpr int Touching = 2;
    constexpr int Spacing = 6;
    std::sort(placed.begin(), placed.end(),
              [](const Placed &a, const Placed &b) { return a.laidOut.left() < b.laidOut.left(); });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        Placed &p = placed[i];
        for (qsizetype j = 0; j < i; ++j) {
            const Placed &q = placed[j];
            const int gap = p.laidOut.left() - (q.laidOut.left() + q.laidOut.width());
            if (gap > -Touching && q.laidOut.left() < p.laidOut.left()
                && overlap(q.laidOut.top(), q.laidOut.height(), p.laidOut.top(), p.laidOut.height())) {
                int kept = std::min(gap, Spacing);
                if (q.rect.right() > q.laidOut.right() && gap >= 0)
                    kept = std::max(kept, spaceAfterText(q.widget));
                p.rect.moveLeft(std::max(p.rect.left(), q.rect.left() + q.rect.width() + kept));
            }
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed &a, const Placed &b) { return a.laidOut.top() < b.laidOut.top(); });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        Placed &p = placed[i];
        for (qsizetype j = 0; j < i; ++j) {
            const Placed &q = placed[j];
            const int gap = p.laidOut.top() - (q.laidOut.top() + q.laidOut.height());
            if (gap > -Touching && q.laidOut.top() < p.laidOut.top()
                && overlap(q.laidOut.left(), q.laidOut.width(), p.laidOut.left(), p.laidOut.width()))
                p.rect.moveTop(std::max(p.rect.top(), q.rect.top() + q.rect.height() + std::min(gap, Spacing)));
        }
    }
    // The container keeps its margins around what grew.
    QSize size = laidOut;
    if (!placed.isEmpty()) {
        QRect laidOutExtent, extent;
        for (const Placed &p : std::as_const(placed)) {
            laidOutExtent |= p.laidOut;
            extent |= p.rect;
        }
        size.setWidth(std::max(size.width(), extent.right() + laidOut.width() - laidOutExtent.right()));
        size.setHeight(std::max(size.height(), extent.bottom() + laidOut.height() - laidOutExtent.bottom()));
    }
    size = size.expandedTo(textRoom(container));
    // What spanned the container from its first control's left to its last one's right still does.
    const QSize target = size.expandedTo(given);
    if (!placed.isEmpty()) {
        int left = placed.first().laidOut.left(), right = 0;
        for (const Placed &p : std::as_const(placed)) {
            left = std::min(left, p.laidOut.left());
            right = std::max(right, p.laidOut.right());
        }
        for (Placed &p : placed) {
            if (p.laidOut.left() == left && p.laidOut.right() == right)
                p.rect.setRight(std::max(p.rect.right(), target.width() - 1 - (laidOut.width() - 1 - right)));
        }
    }
    return size;
}

}

QRect laidOut(const QWidget *widget)
{
    const QVariant kept = widget->property(LaidOutProperty);
    return kept.isValid() ? kept.toRect() : widget->geometry();
}

void setAutoSized(QWidget *widget)
{
    widget->setProperty(AutoSizedProperty, true);
}

void setLongestTexts(QWidget *label, const QStringList &texts)
{
    label->setProperty(LongestProperty, texts);
}

QSize textRoom(const QWidget *widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const QStringList longest = label->property(LongestProperty).toStringList();
        if (label->text().isEmpty() && longest.isEmpty())
            return {};
        const int frame = label->frameWidth() * 2 + label->margin() * 2;
        // A framed label indents its text by half an "x" (QLabel's own rule) on the aligned side.
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) : 0;
        return {widest(metrics, longest + QStringList{label->text()}) + frame + indent * 2,
                metrics.height() * int(label->text().count(QLatin1Char('\n')) + 1) + frame};
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) * 2;
        return {metrics.horizontalAdvance(withoutMnemonic(button->text())) + margin + frame,
                metrics.height() + margin + frame};
    }
    // A text box that shows its whole text, without a scroll bar: as high as the text at its width.
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget);
        edit && edit->property(AutoSizedProperty).toBool()) {
        QTextDocument document;
        document.setDefaultFont(edit->font());
        document.setDocumentMargin(edit->document()->documentMargin());
        document.setPlainText(edit->toPlainText());
        const int frame = edit->frameWidth() * 2;
        document.setTextWidth(edit->width() - frame);
        return {0, int(std::ceil(document.size().height())) + frame + metrics.height() / 2};
    }
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        if (box->title().isEmpty())
            return {};
        return {metrics.horizontalAdvance(withoutMnemonic(box->title())) + 2 * metrics.height(), 0};
    }
    // A line and the frame around it; the style may ask for more, but what was laid out shows it.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget))
        return {0, metrics.height() + 4};
    return {};
}

QSize fit(QWidget *container, QSize laidOut, QSize given)
{
    QList<Placed> placed;
    const QSize size = plan(container, laidOut, given, placed);
    for (const Placed &p : std::as_const(placed)) {
        if (p.widget->geometry() != p.rect)
            p.widget->setGeometry(p.rect);
        // Measured at its own need; what spans it stretches to the size it was given.
        if (holdsControls(p.widget))
            fit(p.widget, p.laidOut.size(), p.rect.size());
    }
    return size;
}

}
