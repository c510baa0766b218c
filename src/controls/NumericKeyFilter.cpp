/*
 * Decides, for a QLineEdit's key presses and input-method commits, whether to let them through,
 * drop them, or replace them with only their accepted characters. Both paths run the text through
 * acceptedPart: when nothing changes, the event passes untouched; otherwise the filter consumes it
 * and hands the surviving characters to the field itself.
 */
#include "controls/NumericKeyFilter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{
// Input methods give the full stop as "。" or as the full-width "．"; both mean a decimal point.
QChar numericChar(QChar c)
{
    return c == QChar(0x3002) || c == QChar(0xFF0E) ? QLatin1Char('.') : c;
}

// Keys that edit the field rather than type into it. X11 gives Delete the text "\x7f" and Backspace "\b".
bool isEditingKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->matches(QKeySequence::Undo)
           || key->matches(QKeySequence::Redo);
}

// Keeps the digits and the characters of `extra`, after mapping each full stop to '.'. For
// example, "1a。5" with extra "." gives "1.5".
QString acceptedPart(const QString& text, const QString& extra)
{
    QString accepted;
    for (QChar c : text) {
        c = numericChar(c);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || extra.contains(c)) {
            accepted.append(c);
        }
    }
    return accepted;
}
} // namespace

namespace NumericKeyFilter
{
bool filter(QLineEdit* edit, QEvent* event, const QString& extra)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
        const QString text = key->text();
        if (text.isEmpty() || isEditingKey(key)) {
            return false;
        }
        const QString accepted = acceptedPart(text, extra);
        // Unchanged text is left to the field's own handling. A "。" still differs from its
        // accepted form, so it is inserted here as '.'.
        if (accepted == text) {
            return false;
        }
        // A press whose characters were all rejected is still consumed, so nothing of it reaches
        // the field.
        if (!accepted.isEmpty()) {
            edit->insert(accepted);
        }
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (input->commitString().isEmpty()) {
            return false;
        }
        const QString accepted = acceptedPart(input->commitString(), extra);
        if (accepted == input->commitString()) {
            return false;
        }
        // The commit is resent with the same preedit, attributes and replacement range but only
        // the accepted characters, so the composition the input method shows is kept.
        QInputMethodEvent replaced(input->preeditString(), input->attributes());
        replaced.setCommitString(accepted, input->replacementStart(), input->replacementLength());
        edit->event(&replaced);
        return true;
    }
    return false;
}
} // namespace NumericKeyFilter
