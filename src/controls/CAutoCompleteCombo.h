#pragma once

#include <QComboBox>

// A drop-down combo whose edit field completes the typed text with the first list entry that begins
// with it (ASCII letters compared without case); the added part is selected so the next key replaces
// it. Deleting characters never completes, so Backspace and Delete are never undone.
class CAutoCompleteCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit CAutoCompleteCombo(QWidget* parent = nullptr);

    // The first entry that begins with `typed`, or -1.
    int findPrefix(const QString& typed) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEditUpdate(const QString& typed);

    bool m_bAutoComplete = true;
};
