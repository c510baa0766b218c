#pragma once

#include "ledger/CheckoutOperations.h"

#include <QDialog>

class LedgerWindow;
class QLabel;
class QLineEdit;
class QTableView;
class ReturnLinesModel;

// 退货: goods brought back against a receipt. Enter the receipt's number and Enter; ↑↓ choose a line, F2
// the quantity it returns (at most what it sold less what came back already), F12 refunds them all at
// once, Esc closes.
class CReturnDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CReturnDlg(LedgerWindow* mainWindow);

    QLineEdit* m_numberEdit = nullptr;
    QTableView* m_linesView = nullptr;
    QLabel* m_refundLabel = nullptr;

    const ReceiptContents& receipt() const { return m_receipt; }
    const QList<qint64>& quantities() const { return m_quantities; }
    // Reads the receipt of the number typed.
    void FindReceipt();
    void ChangeQuantity();
    // Takes back what was chosen, in one step.
    void Refund();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the receipt typed; says so when nothing of it is left to return and `sayWhenAllReturned`.
    void loadReceipt(bool sayWhenAllReturned);
    bool fullyReturned() const;
    // How the refund pays back: as the receipt was paid, or as the cashier chooses for a mixed one.
    bool chooseRefundMethod(RefundMethod* method);
    static QString methodText(RefundMethod method);
    void showLines();

    LedgerWindow* m_main;
    ReceiptContents m_receipt;
    QList<qint64> m_quantities; // hundredths, one per line of the receipt
    ReturnLinesModel* m_model = nullptr;
};
