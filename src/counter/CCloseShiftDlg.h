#pragma once

#include "ledger/ShiftOperations.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;

// 日结: the drawer counted by notes and coins (100 元 down to 1 角) or as one sum, beside what it should
// hold; Enter closes the shift with its Z report. A difference beyond the till's limit needs an
// administrator's password.
class CCloseShiftDlg : public QDialog
{
    Q_OBJECT
public:
    // `expected` is the X report of this till's shift as the dialog opens.
    CCloseShiftDlg(const ShiftReport& expected, QWidget* parent);

    QList<QLineEdit*> m_noteEdits; // one per denomination, largest first
    QLineEdit* m_sumEdit = nullptr;
    QLabel* m_countedLabel = nullptr;
    QLabel* m_differenceLabel = nullptr;

    // The Z report of the shift closed.
    const ShiftReport& closedReport() const { return m_closed; }
    // Closes the shift with the count entered.
    void CloseShift();

private:
    // The cash counted, in fen (nullopt when a field holds no number), and the count by notes.
    std::optional<qint64> counted(QString* notes) const;
    void showCount();

    ShiftReport m_expected;
    ShiftReport m_closed;
};
