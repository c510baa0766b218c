/*
 * Completes the combo's edit text from its own list. Key and input-method events set or clear a
 * flag before the edit field changes. The edit field's textEdited signal then completes the text
 * and selects the added tail, but only while the flag is set. Its textChanged signal keeps the
 * current index on an entry equal to the text. Delete and Backspace clear the flag; every other
 * key, or committed input-method text, sets it again.
 */
#include "controls/CAutoCompleteCombo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace
{
// Folds only A to Z; any other character, accented letters included, must match exactly.
QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

// An empty prefix matches every entry, since the loop never runs.
bool beginsWith(const QString& entry, const QString& prefix)
{
    if (prefix.size() > entry.size()) {
        return false;
    }
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (asciiLower(entry.at(i)) != asciiLower(prefix.at(i))) {
            return false;
        }
    }
    return true;
}
} // namespace

CAutoCompleteCombo::CAutoCompleteCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer would complete a second time, with other rules.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    // textEdited fires only for the user's own edits, so the setText calls in onEditUpdate do not
    // complete a second time; textChanged fires for those calls too.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CAutoCompleteCombo::onEditUpdate);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CAutoCompleteCombo::followText);
}

void CAutoCompleteCombo::followText(const QString& text)
{
    // Whole text, compared case-sensitively; a difference in case alone leaves the index where it
    // is.
    const int entry = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (entry < 0 || entry == currentIndex()) {
        return;
    }
    // Choosing the entry rewrites the edit field with the same text; the caret and selection stay.
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
    const bool selected = edit->hasSelectedText();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = int(edit->selectedText().size());
    const QSignalBlocker blocker(this);
    setCurrentIndex(entry);
    if (selected) {
        // The caret sits at whichever end the user extended the selection to.
        if (cursor == selectionStart) {
            // A negative length leaves the caret at the start. A selection from 2 to 5 with the
            // caret at 2 becomes a selection from 5 back by 3.
            edit->setSelection(selectionStart + selectionLength, -selectionLength);
        } else {
            edit->setSelection(selectionStart, selectionLength);
        }
    } else {
        edit->setCursorPosition(cursor);
    }
}

int CAutoCompleteCombo::findPrefix(const QString& typed) const
{
    for (int i = 0; i < count(); ++i) {
        if (beginsWith(itemText(i), typed)) {
            return i;
        }
    }
    return -1;
}

void CAutoCompleteCombo::noteKey(int key)
{
    m_bAutoComplete = key != Qt::Key_Delete && key != Qt::Key_Backspace;
}

void CAutoCompleteCombo::noteInputMethod(const QInputMethodEvent* event)
{
    // Text committed by an input method counts as typed.
    if (!event->commitString().isEmpty()) {
        m_bAutoComplete = true;
    }
}

bool CAutoCompleteCombo::eventFilter(QObject* watched, QEvent* event)
{
    // Runs before the edit field handles the key, so the flag is set when the text change arrives.
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            noteKey(static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::InputMethod) {
            noteInputMethod(static_cast<QInputMethodEvent*>(event));
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CAutoCompleteCombo::keyPressEvent(QKeyEvent* event)
{
    noteKey(event->key());
    QComboBox::keyPressEvent(event);
}

void CAutoCompleteCombo::inputMethodEvent(QInputMethodEvent* event)
{
    noteInputMethod(event);
    QComboBox::inputMethodEvent(event);
}

void CAutoCompleteCombo::onEditUpdate(const QString& typed)
{
    if (!m_bAutoComplete) {
        return;
    }
    QLineEdit* edit = lineEdit();
    const int n = int(typed.size());
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();

    // The index is set before the text, so followText already sees the matching entry as current
    // and leaves it.
    const int match = findPrefix(typed);
    if (match >= 0) {
        setCurrentIndex(match);
        edit->setText(itemText(match));
    } else {
        edit->setText(typed);
    }
    // When the caret or selection ended before the last character, the user edited inside the
    // text, so their caret or selection is put back. Otherwise the part past what was typed is
    // selected. Typing "ap" against "Apple" shows "Apple" with "ple" selected, so the next key
    // replaces it.
    if (end < n) {
        if (start == end) {
            edit->setCursorPosition(start);
        } else {
            edit->setSelection(start, end - start);
        }
    } else {
        edit->setCursorPosition(int(edit->text().size()));
        edit->setSelection(n, int(edit->text().size()) - n);
    }
}
