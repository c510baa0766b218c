/*
 * Takes the payment for a sale whose total in fen is known. Every edit of the three amount fields
 * reruns showChange, which reads them through readPayment and shows either what is still owed or
 * the change. Confirm reads them the same way. It accepts only a readable payment that reaches the
 * total and passes Payment::covers, and leaves it for payment().
 */
#include "counter/CPaymentDlg.h"

#include "config/Fen.h"
#include "controls/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPaymentDlg::CPaymentDlg(QWidget* parent, qint64 total)
    : QDialog(parent)
    , m_total(total)
{
    setWindowTitle(QStringLiteral("结账"));
    auto* totalLabel = new QLabel(QStringLiteral("应收：¥ %1").arg(Fen::text(total)), this);
    QFont big = totalLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    totalLabel->setFont(big);
    // Cash starts at the exact total and is selected, so Enter alone takes exact cash and typing
    // replaces it.
    m_cashEdit = new QLineEdit(Fen::text(total), this);
    m_cardEdit = new QLineEdit(this);
    m_scanEdit = new QLineEdit(this);
    m_changeLabel = new QLabel(this);
    m_changeLabel->setFont(big);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("现金实收："), m_cashEdit);
    form->addRow(QStringLiteral("刷卡："), m_cardEdit);
    form->addRow(QStringLiteral("扫码支付："), m_scanEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(totalLabel);
    layout->addLayout(form);
    layout->addWidget(m_changeLabel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPaymentDlg::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {m_cashEdit, m_cardEdit, m_scanEdit}) {
        connect(edit, &QLineEdit::textChanged, this, &CPaymentDlg::showChange);
    }
    m_cashEdit->selectAll();
    m_cashEdit->setFocus();
    showChange();
}

bool CPaymentDlg::readPayment(Payment* payment) const
{
    qint64* parts[] = {&payment->cash, &payment->card, &payment->scan};
    const QLineEdit* edits[] = {m_cashEdit, m_cardEdit, m_scanEdit};
    for (int i = 0; i < 3; ++i) {
        const QString text = edits[i]->text().trimmed();
        // An empty field counts as 0, so only the fields used need filling. A negative or
        // unreadable amount fails the whole read, with the earlier parts already written.
        const std::optional<qint64> fen = text.isEmpty() ? std::optional<qint64>(0) : Fen::parse(text);
        if (!fen || *fen < 0) {
            return false;
        }
        *parts[i] = *fen;
    }
    return true;
}

void CPaymentDlg::showChange()
{
    Payment payment;
    if (!readPayment(&payment)) {
        m_changeLabel->setText(QStringLiteral("金额写法不对"));
    } else if (payment.paid() < m_total) {
        m_changeLabel->setText(QStringLiteral("还差：¥ %1").arg(Fen::text(m_total - payment.paid())));
    } else {
        m_changeLabel->setText(QStringLiteral("找零：¥ %1").arg(Fen::text(payment.changeFor(m_total))));
    }
}

void CPaymentDlg::Confirm()
{
    Payment payment;
    if (!readPayment(&payment)) {
        MessageBox::warning(this, QStringLiteral("收款金额的写法不对，请输入数字，最多两位小数。"));
        return;
    }
    if (payment.paid() < m_total) {
        MessageBox::warning(this, QStringLiteral("收款不足，还差 %1 元。").arg(Fen::text(m_total - payment.paid())));
        return;
    }
    // Reached only when the sum is enough, so a refusal here is about the split, not the amount.
    // Per its message, card and 扫码支付 may not go over the total, since change is given only in
    // cash.
    if (!payment.covers(m_total)) {
        MessageBox::warning(this, QStringLiteral("刷卡和扫码支付的金额不能超过应收金额，找零只能从现金中找。"));
        return;
    }
    m_payment = payment;
    accept();
}
