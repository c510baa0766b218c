/*
 * A return dialog: the cashier types a receipt number and presses Enter, the receipt is read from
 * the book, and each of its lines gets a return quantity that starts at zero. ReturnLinesModel
 * holds pointers to m_receipt and m_quantities, so the table shows whatever they hold when
 * showLines refreshes it. F2 sets one line's quantity within what that line can still return. F12
 * refunds every nonzero quantity in one call to CheckoutOperations::refund, tells the main window,
 * prints the stored refund receipt and reads the original receipt again.
 */
#include "counter/CReturnDlg.h"

#include "config/Fen.h"
#include "controls/MessageBox.h"
#include "counter/ReceiptPrinter.h"
#include "counter/ReturnLinesModel.h"
#include "counter/ThisTill.h"
#include "db/BookDatabase.h"
#include "db/DateText.h"
#include "state/LedgerWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

CReturnDlg::CReturnDlg(LedgerWindow* mainWindow)
    : QDialog(mainWindow->dialogParent())
    , m_main(mainWindow)
{
    setWindowTitle(QStringLiteral("退货"));
    resize(620, 380);
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setPlaceholderText(QStringLiteral("输入收据号后按回车"));
    // The model reads m_receipt and m_quantities through these pointers, so every change to either
    // must be followed by showLines for the table to follow.
    m_model = new ReturnLinesModel(&m_receipt, &m_quantities, this);
    m_linesView = new QTableView(this);
    m_linesView->setModel(m_model);
    m_linesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linesView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_linesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no focus the table never takes the keyboard from the number field; eventFilter moves
    // its selection on the arrow keys instead.
    m_linesView->setFocusPolicy(Qt::NoFocus);
    m_linesView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_refundLabel = new QLabel(this);
    auto* keys = new QLabel(QStringLiteral("回车 查找收据　↑↓ 选择　F2 退货数量　F12 退货　Esc 关闭"), this);
    keys->setStyleSheet(QStringLiteral("color: #555;"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收据号："), this));
    top->addWidget(m_numberEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_linesView, 1);
    layout->addWidget(m_refundLabel);
    layout->addWidget(keys);
    m_numberEdit->installEventFilter(this);
    connect(m_numberEdit, &QLineEdit::returnPressed, this, &CReturnDlg::FindReceipt);
    m_numberEdit->setFocus();
}

void CReturnDlg::FindReceipt()
{
    loadReceipt(true);
}

// Both members are reset first, so a failed lookup leaves an empty table. Text that is not a whole
// number skips the database and lands in the not-found warning.
void CReturnDlg::loadReceipt(bool sayWhenAllReturned)
{
    bool ok = false;
    const qint64 number = m_numberEdit->text().trimmed().toLongLong(&ok);
    m_receipt = ReceiptContents();
    m_quantities.clear();
    if (ok) {
        BookConnection db;
        // The cleared receipt stays in place here; openBookOrReport has already told the user why.
        if (!openBookOrReport(this, &db)) {
            return;
        }
        const QString error = CheckoutOperations::readReceipt(db.database(), number, &m_receipt);
        if (!error.isEmpty()) {
            reportDatabaseError(this, error);
        }
    }
    // A refund receipt is treated as not found, so a return is always taken against a sale.
    if (!m_receipt.found || m_receipt.isRefund) {
        m_receipt = ReceiptContents();
        MessageBox::warning(this, QStringLiteral("没有收据号为“%1”的销售收据。").arg(m_numberEdit->text().trimmed()));
    }
    // One zero per receipt line, so the quantities line up with the rows by index.
    m_quantities = QList<qint64>(m_receipt.lines.size(), 0);
    showLines();
    // Refund reloads with false, so after a refund that used up the last returnable units no
    // second warning follows its own message.
    if (sayWhenAllReturned && m_receipt.found && fullyReturned()) {
        MessageBox::warning(this,
                            QStringLiteral("收据 %1 号的商品已经全部退过了，没有可以再退的。").arg(m_receipt.number));
    }
    if (!m_receipt.lines.isEmpty()) {
        m_linesView->selectRow(0);
    }
}

// The label sums the quantities of all lines, in hundredths as stored, and stays empty while no
// receipt is loaded.
void CReturnDlg::showLines()
{
    m_model->refresh();
    qint64 units = 0;
    for (const qint64 quantity : m_quantities) {
        units += quantity;
    }
    m_refundLabel->setText(m_receipt.found ? QStringLiteral("收据 %1 号，%2；本次退货共 %3 件")
                                                 .arg(m_receipt.number)
                                                 .arg(DateText::displayFromStored(m_receipt.date), Fen::text(units))
                                           : QString());
}

// Works on the current row only and fills the prompt with that line's present quantity. The bound
// is the line's returnable(): with 300 hundredths left, 0 to 300 is taken and 301 is refused with
// a warning, leaving the quantity unchanged.
void CReturnDlg::ChangeQuantity()
{
    const QModelIndex index = m_linesView->currentIndex();
    if (!index.isValid()) {
        return;
    }
    const int line = index.row();
    QString text = Fen::text(m_quantities.value(line));
    if (!MessageBox::askText(
            this,
            QStringLiteral("退货数量（最多 %1）：").arg(Fen::text(m_receipt.lines.at(line).returnable())),
            QStringLiteral("退货"),
            &text)) {
        return;
    }
    // Text Fen::parse cannot read gives an empty optional and ends in the same warning.
    const std::optional<qint64> quantity = Fen::parse(text);
    if (!quantity || *quantity < 0 || *quantity > m_receipt.lines.at(line).returnable()) {
        MessageBox::warning(
            this, QStringLiteral("退货数量要在 0 到 %1 之间。").arg(Fen::text(m_receipt.lines.at(line).returnable())));
        return;
    }
    m_quantities[line] = *quantity;
    showLines();
    // The row is selected again so the cursor stays on the line just edited.
    m_linesView->selectRow(line);
}

// True also for a receipt with no lines, since all_of holds on an empty range.
bool CReturnDlg::fullyReturned() const
{
    return std::all_of(m_receipt.lines.cbegin(), m_receipt.lines.cend(), [](const ReceiptLine& line) {
        return line.returnable() <= 0;
    });
}

// paidBy gives one method when the sale was paid one way; an empty optional means a mix and the
// cashier picks. Cancelling the choice returns false and the refund stops.
bool CReturnDlg::chooseRefundMethod(RefundMethod* method)
{
    const std::optional<RefundMethod> paid = CheckoutOperations::paidBy(m_receipt);
    if (paid) {
        *method = *paid;
        return true;
    }
    // Paid in a mix: the cashier says how the money goes back.
    const QStringList ways = {QStringLiteral("现金"), QStringLiteral("刷卡"), QStringLiteral("扫码支付")};
    int chosen = 0;
    // The cash figure shown is cash taken less change given, the money that stayed in the drawer.
    if (!MessageBox::askChoice(this,
                               QStringLiteral("收据 %1 号是混合付款的（现金 %2，刷卡 %3，扫码支付 %4）。\n退款怎么退？")
                                   .arg(m_receipt.number)
                                   .arg(Fen::text(m_receipt.cash - m_receipt.change),
                                        Fen::text(m_receipt.card),
                                        Fen::text(m_receipt.scan)),
                               QStringLiteral("退货"),
                               ways,
                               &chosen)) {
        return false;
    }
    // Listed in the same order as ways, so the chosen index maps straight to a method.
    const RefundMethod methods[] = {RefundMethod::Cash, RefundMethod::Card, RefundMethod::Scan};
    *method = methods[chosen];
    return true;
}

QString CReturnDlg::methodText(RefundMethod method)
{
    switch (method) {
    case RefundMethod::Card:
        return QStringLiteral("退到卡上");
    case RefundMethod::Scan:
        return QStringLiteral("扫码退回");
    default:
        return QStringLiteral("现金");
    }
}

// The checks run from cheapest to costliest: a receipt must be loaded, something must be
// returnable, some quantity must be nonzero, and a method must be chosen, all before the database
// is opened.
void CReturnDlg::Refund()
{
    if (!m_receipt.found) {
        return;
    }
    if (fullyReturned()) {
        MessageBox::warning(this,
                            QStringLiteral("收据 %1 号的商品已经全部退过了，没有可以再退的。").arg(m_receipt.number));
        return;
    }
    if (std::all_of(m_quantities.cbegin(), m_quantities.cend(), [](qint64 quantity) { return quantity == 0; })) {
        MessageBox::warning(this, QStringLiteral("请先用 F2 填写要退的数量。"));
        return;
    }
    RefundMethod method = RefundMethod::Cash;
    if (!chooseRefundMethod(&method)) {
        return;
    }
    const CounterSale sale = ThisTill::now();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const RefundOutcome outcome
        = CheckoutOperations::refund(db.database(), m_receipt.number, m_quantities, sale, method);
    // Closed before any message or printing; printStored opens a connection of its own.
    db.close();
    // The refund checks quantities against the book again, so a return made meanwhile at another
    // till is caught. With no offending lines the message asks for quantities; otherwise the
    // receipt is reloaded so the list shows what is still returnable.
    if (outcome.refused(Outcome::BeyondSold)) {
        MessageBox::warning(this,
                            outcome.beyondLines.isEmpty()
                                ? QStringLiteral("请先用 F2 填写要退的数量。")
                                : QStringLiteral("退货数量超过了这张收据还能退的数量（另一台电脑可能刚退过），"
                                                 "没有退货。列表现在显示当前的数量。"));
        loadReceipt(false);
        return;
    }
    if (outcome.refused(Outcome::NoSuchReceipt)) {
        MessageBox::warning(this, QStringLiteral("没有收据号为“%1”的销售收据。").arg(m_receipt.number));
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    // Only a refund that got past every refusal and failure reaches the main window with its
    // record ids.
    m_main->SalesRecorded(outcome.recordIds);
    const QString failure
        = ReceiptPrinter::printStored(ReceiptPrinterSettings::load(), outcome.receiptNumber, QString());
    // A print failure does not undo the refund; the message names the saved refund receipt number
    // so it can be printed again.
    if (!failure.isEmpty()) {
        MessageBox::warning(this,
                            QStringLiteral("退货收据没有打印出来：%1\n\n退货已经保存（退货收据 %2 号）。")
                                .arg(failure)
                                .arg(outcome.receiptNumber));
    }
    MessageBox::show(this,
                     QStringLiteral("退货完成：退款 ¥ %1（%2），退货收据 %3 号。")
                         .arg(Fen::text(outcome.refunded), methodText(method))
                         .arg(outcome.receiptNumber),
                     QString(),
                     MessageBox::Information);
    // Reloads so returnable() reflects this refund and every quantity is back to zero.
    loadReceipt(false);
}

// Up and Down typed in the number field move the table's row, clamped to its ends. From row 0, Up
// gives clamp(-1, 0, n-1) = 0; with no current row the count starts from 0, so Down selects row 1.
bool CReturnDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_numberEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !m_receipt.lines.isEmpty()) {
            const int line = m_linesView->currentIndex().isValid() ? m_linesView->currentIndex().row() : 0;
            m_linesView->selectRow(
                std::clamp(line + (key->key() == Qt::Key_Up ? -1 : 1), 0, int(m_receipt.lines.size()) - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CReturnDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        ChangeQuantity();
        return;
    case Qt::Key_F12:
        Refund();
        return;
    // Enter is swallowed here, so it never reaches QDialog's own handling; the number field's
    // returnPressed already looks up the receipt.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        // Other keys, Esc among them, keep QDialog's behaviour, so Esc closes the dialog.
        QDialog::keyPressEvent(event);
    }
}
