#pragma once

#include "ledger/ShiftOperations.h"

#include <QDialog>

class QPlainTextEdit;

// An X or Z report on screen as the receipt printer prints it; R prints it there, A on a page (A4 or
// PDF, through the print dialog); Esc closes.
class CShiftReportDlg : public QDialog
{
    Q_OBJECT
public:
    CShiftReportDlg(const ShiftReport& report, QWidget* parent);

    QPlainTextEdit* m_textView = nullptr;

    // On the receipt printer of this till; false after saying why when it did not print.
    bool PrintReceipt();
    // On a page of a printer (or PDF) the user chooses.
    void PrintPage();

private:
    ShiftReport m_report;
};
