#pragma once

#include "ledger/CheckoutOperations.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// Takes the money for a sale of `total` fen: cash received (change shown as it is typed), card, 扫码支付,
// or a mix of them. Accepted only when the payment covers the total.
class CPaymentDlg : public QDialog
{
    Q_OBJECT
public:
    CPaymentDlg(QWidget* parent, qint64 total);

    Payment payment() const { return m_payment; }

    QLineEdit* m_cashEdit = nullptr;
    QLineEdit* m_cardEdit = nullptr;
    QLineEdit* m_scanEdit = nullptr;
    QLabel* m_changeLabel = nullptr;

    // 确定: the payment as typed, when it covers the total.
    void Confirm();

private:
    // The fields as a payment; false when one of them is not a sum of money.
    bool readPayment(Payment* payment) const;
    void showChange();

    qint64 m_total;
    Payment m_payment;
};
