#pragma once

#include <QComboBox>

// A drop-down combo whose edit field completes the typed text with the first list entry that begins
// with it (ASCII letters compared without case); the added part is selected so the next key replaces
// it. Deleting characters never completes, so Backspace and Delete are never undone. `activated` means a
// choice from the list (popup or arrow keys), never typing or leaving the field.
class CAutoCompleteCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit CAutoCompleteCombo(QWidget* parent = nullptr);

    // The first entry that begins with `typed`, or -1.
    int findPrefix(const QString& typed) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // With a real window system the combo, not its edit field, has the focus: keys and input-method text
    // reach the edit field through these handlers, past any event filter on it.
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Keeps the current index on the entry the text equals. QComboBox treats Enter or a focus change
    // with the text equal to an entry other than the current one as a choice from the list (it emits
    // `activated`); with the index in step, only a real choice from the list is reported.
    void followText(const QString& text);
    void noteKey(int key);
    void noteInputMethod(const QInputMethodEvent* event);

    void onEditUpdate(const QString& typed);

    bool m_bAutoComplete = true;
};
