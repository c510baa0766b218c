/*
 * Runs a till's checkout screen around an in-memory Basket shown through BasketModel. A code field
 * takes both scanner input and typed codes or names, and each accepted code adds one unit of a
 * product. Function keys act on the selected line or the whole sale: quantity, price, discounts,
 * cash moves, reprint, returns, shift reports and closing the shift. Enter on an empty field, or
 * F12, pays: the payment dialog runs, CheckoutOperations saves the sale, and the basket is emptied
 * only when that succeeds. Each database action opens its own BookConnection, and each action ends
 * by giving focus back to the code field so the next scan lands there.
 */
#include "counter/CCheckoutDlg.h"

#include "catalog/CTermDlg.h"
#include "config/Barcode.h"
#include "config/Fen.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/MessageBox.h"
#include "counter/BasketModel.h"
#include "counter/CCloseShiftDlg.h"
#include "counter/CPaymentDlg.h"
#include "counter/CReprintDlg.h"
#include "counter/CReturnDlg.h"
#include "counter/CShiftReportDlg.h"
#include "counter/ReceiptPrinter.h"
#include "counter/ScannerInput.h"
#include "counter/ThisTill.h"
#include "db/BookDatabase.h"
#include "db/ListQuery.h"
#include "db/RecordStatements.h"
#include "ledger/CheckoutOperations.h"
#include "ledger/ShiftOperations.h"
#include "state/AppState.h"
#include "state/LedgerWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

CCheckoutDlg::CCheckoutDlg(LedgerWindow* mainWindow)
    : QDialog(mainWindow->dialogParent())
    , m_main(mainWindow)
{
    const AppState& state = AppState::instance();
    setWindowTitle(QStringLiteral("收银 — 帐本：%1　收银员：%2").arg(state.m_strBookName, state.m_strUserName));
    resize(760, 520);

    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setPlaceholderText(QStringLiteral("扫描条码，或输入商品代码、名称后按回车"));
    QFont large = m_codeEdit->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    m_codeEdit->setFont(large);
    m_customerCombo = new CAutoCompleteCombo(this);
    m_customerCombo->setEditable(true);
    m_customerCombo->setMinimumWidth(160);
    // ClickFocus keeps Tab and the scanner's keystrokes out of the customer box; only a click puts
    // the cursor there.
    m_customerCombo->setFocusPolicy(Qt::ClickFocus);

    m_model = new BasketModel(&m_basket, this);
    m_basketView = new QTableView(this);
    m_basketView->setModel(m_model);
    m_basketView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_basketView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_basketView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The basket view never takes focus, so arrow keys and Delete reach the code field, where
    // eventFilter turns them into line selection and removal.
    m_basketView->setFocusPolicy(Qt::NoFocus);
    m_basketView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_basketView->setFont(large);

    m_totalLabel = new QLabel(this);
    QFont huge = font();
    huge.setPointSizeF(huge.pointSizeF() * 2.6);
    huge.setBold(true);
    m_totalLabel->setFont(huge);
    m_totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_detailLabel = new QLabel(this);
    m_lastSaleLabel = new QLabel(this);
    auto* keys = new QLabel(
        QStringLiteral("回车 添加/结账　↑↓ 选择　F2 数量　F3 单价　F4 单项折扣　F5 整单折扣　"
                       "Delete 删除行　F6 存入/取出　F7 重打收据　F8 退货　F10 X 报表　F11 日结　F12 结账　Esc 取消"),
        this);
    keys->setStyleSheet(QStringLiteral("color: #555;"));
    keys->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("条码/商品："), this));
    top->addWidget(m_codeEdit, 1);
    top->addWidget(new QLabel(QStringLiteral("顾客："), this));
    top->addWidget(m_customerCombo);
    auto* sums = new QHBoxLayout;
    sums->addWidget(m_detailLabel, 1);
    sums->addWidget(m_totalLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_basketView, 1);
    layout->addLayout(sums);
    layout->addWidget(m_lastSaleLabel);
    layout->addWidget(keys);

    m_products.load(this);
    QStringList contacts;
    // If the contact names can't be read, the combo is left with no suggestions and a customer can
    // still be typed.
    if (readTextsOrReport(this, RecordStatements::contactNames(), &contacts)) {
        m_customerCombo->addItems(contacts);
    }
    // addItems makes the first contact current; clearing both the index and the text starts each
    // sale with no customer.
    m_customerCombo->setCurrentIndex(-1);
    m_customerCombo->setEditText(QString());

    m_codeEdit->installEventFilter(this);
    connect(m_codeEdit, &QLineEdit::returnPressed, this, [this] {
        // The text is taken and cleared before acting, so the field is empty for the next scan
        // even while AddCode or Pay has a dialog open.
        const QString code = m_codeEdit->text().trimmed();
        m_codeEdit->clear();
        code.isEmpty() ? Pay() : AddCode(code);
    });
    // ScannerInput watches the code field; a finished scan goes straight to AddCode without
    // waiting for Enter, and focus returns to the field.
    m_scanner = new ScannerInput(this, m_codeEdit);
    connect(m_scanner, &ScannerInput::scanned, this, [this](const QString& code) {
        AddCode(code);
        m_codeEdit->setFocus();
    });
    showBasket(-1);
    m_codeEdit->setFocus();
}

// A starting price for a product not yet in the basket: the third column of the first row that
// productPrices returns over sales records. It is 0 when the book can't be opened, no row matches
// or the text doesn't parse, and the cashier can then set the price with F3. Nothing is reported
// to the cashier here.
qint64 CCheckoutDlg::rememberedPrice(const QString& name)
{
    BookConnection db;
    if (!OpenBookDatabase(&db)) {
        return 0;
    }
    QSqlQuery query;
    if (!runQuery(db.database(), RecordStatements::productPrices(name, RecordTable::Sales), &query) || !query.next()) {
        return 0;
    }
    return Fen::parse(query.value(2).toString()).value_or(0);
}

void CCheckoutDlg::AddCode(const QString& code)
{
    // A code that has the check-digit form but fails the check is refused before any product
    // lookup, so a misread scan adds nothing.
    if (Barcode::hasCheckDigitForm(code) && !Barcode::checkDigitHolds(code)) {
        MessageBox::warning(this, QStringLiteral("条码 %1 的校验位不对，可能没有扫清楚，请重新扫描。").arg(code));
        m_codeEdit->setFocus();
        return;
    }
    QString entry = m_products.find(code);
    // When the code matches no product, registerUnknown may register one. An empty result means
    // nothing is added.
    if (entry.isEmpty()) {
        entry = registerUnknown(code);
    }
    if (entry.isEmpty()) {
        m_codeEdit->setFocus();
        return;
    }
    const QString name = stripProductCode(entry);
    // The database is read for a price only when no basket line has this name yet; for a repeated
    // product, addOne is given 0.
    bool known = false;
    for (const BasketLine& line : m_basket.lines) {
        known = known || line.name == name;
    }
    const int line = m_basket.addOne(entry, name, known ? 0 : rememberedPrice(name));
    showBasket(line);
}

QString CCheckoutDlg::registerUnknown(const QString& code)
{
    const QString unknown = QStringLiteral("没有找到代码或名称为“%1”的商品。").arg(code);
    // Only an admin may register a product here; anyone else only gets told where products are
    // registered.
    if (AppState::instance().m_strRole != Role::Admin) {
        MessageBox::warning(this,
                            unknown
                                + QStringLiteral("\n商品要先由管理员在“设置常用名词”的商品中登记（代码--名称），"
                                                 "才能在收银时找到。"));
        return QString();
    }
    if (!MessageBox::askYesNo(this, unknown + QStringLiteral("\n\n要把它登记为新商品吗？"))) {
        return QString();
    }
    // What a scanner reads is a code; anything else was a name typed by hand.
    static const QRegularExpression codeForm(QStringLiteral("^[0-9A-Za-z]+$"));
    // For example, "6901234567892" opens the product dialog with the code filled in, while "可乐"
    // opens it with the name filled in.
    const bool isCode = codeForm.match(code).hasMatch();
    CTermDlg product(this, isCode ? code : QString(), isCode ? QString() : code);
    if (product.exec() != QDialog::Accepted) {
        return QString();
    }
    // The products are reloaded so that this and later scans find the new product; the dialog's
    // m_strOldText becomes the basket entry.
    m_products.load(this);
    return product.m_strOldText;
}

int CCheckoutDlg::currentLine() const
{
    const QModelIndex index = m_basketView->currentIndex();
    // -1 when no line is current, which lineChosen and RemoveLine treat as "nothing selected".
    return index.isValid() ? index.row() : -1;
}

void CCheckoutDlg::selectLine(int line)
{
    // Any out-of-range line, including -1, leaves the selection empty; after the reset in
    // showBasket, that means no line is selected.
    if (line < 0 || line >= m_basket.lines.size()) {
        return;
    }
    m_basketView->selectRow(line);
    m_basketView->setCurrentIndex(m_model->index(line, 0));
    m_basketView->scrollTo(m_model->index(line, 0));
}

void CCheckoutDlg::showBasket(int line)
{
    // The reset clears the view's selection, so the line is selected again after it.
    m_model->refresh();
    selectLine(line);
    qint64 units = 0;
    for (const BasketLine& basketLine : m_basket.lines) {
        // Quantities are kept in the same Fen units as money, so their sum is formatted with
        // Fen::text.
        units += basketLine.quantity;
    }
    m_totalLabel->setText(QStringLiteral("合计 ¥ %1").arg(Fen::text(m_basket.total())));
    QString detail = QStringLiteral("%1 种商品，共 %2 件").arg(m_basket.lines.size()).arg(Fen::text(units));
    // The saving shown adds every line discount to the whole-sale discount; when the whole
    // discount was given as a percent, that percent is shown too.
    const qint64 discount = m_basket.lineDiscounts() + m_basket.wholeDiscount();
    if (discount != 0) {
        detail += QStringLiteral("　优惠 ¥ %1").arg(Fen::text(discount));
    }
    if (const auto percent = m_basket.discountPercent()) {
        detail += QStringLiteral("（整单 %1%）").arg(Fen::text(*percent));
    }
    m_detailLabel->setText(detail);
}

bool CCheckoutDlg::askAmount(const QString& question, qint64 current, qint64* value)
{
    QString text = Fen::text(current);
    if (!MessageBox::askText(this, question, QStringLiteral("收银"), &text)) {
        return false;
    }
    // Refused rather than rounded: a third decimal is a typing slip, not a price.
    const std::optional<qint64> amount = Fen::parse(text);
    // Example: "1.234" has its point at index 1 of 5 characters, so it has 5 - 1 - 1 = 3 decimals
    // and is refused; "1.5" has 1 and is accepted. Negative amounts are refused as well, and
    // *value is written only on success.
    const qsizetype point = text.trimmed().indexOf(QLatin1Char('.'));
    if (!amount || *amount < 0 || (point >= 0 && text.trimmed().size() - point - 1 > 2)) {
        MessageBox::warning(this, QStringLiteral("“%1”不是一个数，请输入数字，最多两位小数。").arg(text));
        return false;
    }
    *value = *amount;
    return true;
}

bool CCheckoutDlg::lineChosen(int line)
{
    if (line >= 0) {
        return true;
    }
    // With no line current, the warning tells an empty basket apart from a basket where nothing is
    // selected.
    MessageBox::warning(this,
                        m_basket.isEmpty() ? QStringLiteral("购物篮是空的，请先扫描或输入商品。")
                                           : QStringLiteral("请先用 ↑↓ 选择一行。"));
    return false;
}

bool CCheckoutDlg::stockCovers(const BasketLine& line, qint64 quantity)
{
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return false;
    }
    QVariant balance;
    // The balance comes back as a double and is turned into Fen units. An open or query failure is
    // reported and counts as not covered, so no change is made.
    const QString error = queryFirstValue(db.database(), RecordStatements::stockBalance(line.name), &balance);
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return false;
    }
    const qint64 stock = Fen::fromDouble(balance.toDouble());
    // A quantity equal to the stock is allowed. For example, with stock 3, a quantity of 3 passes
    // and 3.5 is refused.
    if (quantity <= stock) {
        return true;
    }
    MessageBox::warning(this,
                        QStringLiteral("库存不足：商品“%1”只剩 %2，不够销售 %3。")
                            .arg(line.name, Fen::text(stock), Fen::text(quantity)));
    return false;
}

void CCheckoutDlg::ChangeQuantity()
{
    const int line = currentLine();
    qint64 quantity = 0;
    // The dialog starts from the line's present quantity. Zero is refused so that removing a line
    // stays a separate, deliberate Delete.
    if (lineChosen(line) && askAmount(QStringLiteral("数量："), m_basket.lines.at(line).quantity, &quantity)) {
        if (quantity == 0) {
            MessageBox::warning(this, QStringLiteral("数量不能为 0。要去掉这一行，请按 Delete。"));
        } else if (stockCovers(m_basket.lines.at(line), quantity)) {
            m_basket.lines[line].quantity = quantity;
            showBasket(line);
        }
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::ChangePrice()
{
    const int line = currentLine();
    qint64 price = 0;
    // Any non-negative price is accepted, including 0, with no stock check since the quantity is
    // unchanged.
    if (lineChosen(line) && askAmount(QStringLiteral("单价："), m_basket.lines.at(line).price, &price)) {
        m_basket.lines[line].price = price;
        showBasket(line);
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::ChangeLineDiscount()
{
    const int line = currentLine();
    qint64 discount = 0;
    if (lineChosen(line)
        && askAmount(QStringLiteral("这一行优惠的金额（元）："), m_basket.lines.at(line).discount, &discount)) {
        const qint64 gross = m_basket.lines.at(line).gross();
        // A discount equal to the line's gross amount is accepted; only one above it is refused.
        if (discount > gross) {
            MessageBox::warning(
                this, QStringLiteral("优惠 ¥ %1 超过了这一行的金额 ¥ %2。").arg(Fen::text(discount), Fen::text(gross)));
        } else {
            m_basket.lines[line].discount = discount;
            showBasket(line);
        }
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::ChangeWholeDiscount()
{
    // The prompt starts from the current whole discount: as a percent with '%' when it was set
    // that way, otherwise as an amount.
    QString text = m_basket.discountPercent() ? Fen::text(*m_basket.discountPercent()) + QLatin1Char('%')
                                              : Fen::text(m_basket.wholeDiscount());
    if (MessageBox::askText(
            this, QStringLiteral("整单优惠：输入金额（元），或百分比（如 10%）："), QStringLiteral("收银"), &text)) {
        const bool percent = text.trimmed().endsWith(QLatin1Char('%'));
        // A trailing '%' is dropped and the rest parsed as Fen, so "12.5%" becomes 1250 and the
        // cap of 10000 is 100%. Other text sets a fixed amount.
        const std::optional<qint64> value = Fen::parse(percent ? text.trimmed().chopped(1) : text);
        if (!value || *value < 0 || (percent && *value > 10000)) {
            MessageBox::warning(this, QStringLiteral("“%1”不是一个优惠金额或百分比。").arg(text));
        } else if (percent) {
            m_basket.setDiscountPercent(*value);
        } else {
            m_basket.setDiscountAmount(*value);
        }
        // The basket is shown again even after a refused value; the current line keeps its
        // selection.
        showBasket(currentLine());
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::RemoveLine()
{
    const int line = currentLine();
    if (line >= 0) {
        m_basket.lines.removeAt(line);
        showBasket(std::min<int>(line, int(m_basket.lines.size()) - 1));
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::Pay()
{
    if (m_basket.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("购物篮是空的，请先扫描或输入商品。"));
        m_codeEdit->setFocus();
        return;
    }
    CPaymentDlg payment(this, m_basket.total());
    if (payment.exec() != QDialog::Accepted) {
        m_codeEdit->setFocus();
        return;
    }
    // The customer is read from the combo only now, so edits made during the sale count.
    m_basket.customer = m_customerCombo->currentText().trimmed();
    const CounterSale sale = ThisTill::now();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const CheckoutOutcome outcome
        = CheckoutOperations::checkout(db.database(), m_basket, payment.payment(), sale, &m_lastCheckoutNs);
    // The connection is closed before any message is shown, so the book isn't held open while the
    // cashier reads a dialog.
    db.close();
    if (outcome.refused(Outcome::StockShort)) {
        QStringList lines;
        // Short lines are listed numbered from 1. The basket is kept so the cashier can fix
        // quantities, and the first short line is selected; value(0, -1) selects nothing when the
        // list is empty.
        for (const int line : outcome.shortLines) {
            lines.append(QStringLiteral("第 %1 行 %2（数量 %3）")
                             .arg(line + 1)
                             .arg(m_basket.lines.at(line).entry, Fen::text(m_basket.lines.at(line).quantity)));
        }
        MessageBox::warning(this,
                            QStringLiteral("以下商品的库存不够，这笔销售没有保存：\n%1\n\n请修改数量，或先进货。")
                                .arg(lines.join(QLatin1Char('\n'))),
                            QStringLiteral("错误"));
        selectLine(outcome.shortLines.value(0, -1));
        m_codeEdit->setFocus();
        return;
    }
    // Any other failure is reported and the basket is kept unchanged, so the sale can be tried
    // again.
    if (reportIfFailed(this, outcome)) {
        m_codeEdit->setFocus();
        return;
    }
    m_main->SalesRecorded(outcome.recordIds);
    printReceipt(outcome.receiptNumber);
    // This summary reads m_basket.total(), so it has to be built before the basket is replaced
    // just below.
    m_lastSaleLabel->setText(
        QStringLiteral("上一笔：收据 %1 号，合计 ¥ %2，实收 ¥ %3，找零 ¥ %4")
            .arg(outcome.receiptNumber)
            .arg(Fen::text(m_basket.total()), Fen::text(payment.payment().paid()), Fen::text(outcome.change)));
    m_basket = Basket();
    m_customerCombo->setEditText(QString());
    showBasket(-1);
    m_codeEdit->setFocus();
}

void CCheckoutDlg::printReceipt(qint64 number)
{
    // A print failure is only warned about, because the sale is saved by now; the warning gives
    // the receipt number so it can be reprinted with F7.
    const QString failure = ReceiptPrinter::printStored(ReceiptPrinterSettings::load(), number, QString());
    if (!failure.isEmpty()) {
        MessageBox::warning(
            this, QStringLiteral("收据没有打印出来：%1\n\n这笔销售已经保存（收据 %2 号）。").arg(failure).arg(number));
    }
}

void CCheckoutDlg::PrintAgain()
{
    // Without a receipt printer set for this computer, the reprint dialog isn't opened at all.
    if (ReceiptPrinterSettings::load().kind == ReceiptPrinterSettings::None) {
        MessageBox::warning(this, QStringLiteral("这台电脑还没有设置收银打印机（设置 → 收银打印机）。"));
    } else {
        CReprintDlg reprint(this);
        reprint.exec();
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shiftAsked) {
        m_shiftAsked = true;
        // Posted with a zero delay so the checkout screen is on screen before the float question
        // appears. m_shiftAsked limits this to once per showing, until CloseShift clears it.
        QTimer::singleShot(0, this, &CCheckoutDlg::EnsureShift);
    }
}

void CCheckoutDlg::EnsureShift()
{
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    ShiftState shift;
    const QString error = ShiftOperations::currentShift(db.database(), ThisTill::name(), &shift);
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return;
    }
    qint64 openingFloat = 0;
    // A float is asked only when this till has no open shift. If the cashier cancels, no shift is
    // opened now.
    if (!shift.open && askAmount(QStringLiteral("新的班次开始。钱箱中的备用金（元）："), 0, &openingFloat)) {
        const CounterSale here = ThisTill::now();
        const Outcome opened
            = ShiftOperations::openShift(db.database(), here.till, here.cashier, here.date, openingFloat);
        // Another screen of this till may have opened the shift meanwhile: then that one counts.
        if (!opened.refused(Outcome::ShiftOpen)) {
            reportIfFailed(this, opened);
        }
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::MoveCash()
{
    QString text;
    if (!MessageBox::askText(
            this, QStringLiteral("存入钱箱的金额（元）；取出写负数，如 -200："), QStringLiteral("存入/取出"), &text)) {
        m_codeEdit->setFocus();
        return;
    }
    const std::optional<qint64> amount = Fen::parse(text);
    // The sign picks the direction and zero is refused. For example, "-200" records a withdrawal
    // and the label shows 200.
    if (!amount || *amount == 0) {
        MessageBox::warning(this, QStringLiteral("“%1”不是一个金额。").arg(text));
        m_codeEdit->setFocus();
        return;
    }
    QString reason;
    if (!MessageBox::askText(this, QStringLiteral("原因："), QStringLiteral("存入/取出"), &reason)) {
        m_codeEdit->setFocus();
        return;
    }
    // A reason of spaces only counts as none, and nothing is recorded.
    if (reason.trimmed().isEmpty()) {
        MessageBox::warning(this, QStringLiteral("请写明存入或取出的原因，没有记录这笔钱。"));
        m_codeEdit->setFocus();
        return;
    }
    BookConnection db;
    if (openBookOrReport(this, &db)) {
        const CounterSale here = ThisTill::now();
        const Outcome outcome
            = ShiftOperations::moveCash(db.database(), here.till, here.cashier, here.date, *amount, reason.trimmed());
        db.close();
        // No open shift gets its own message; every other failure goes through reportIfFailed, and
        // the label changes only on success.
        if (outcome.refused(Outcome::NoOpenShift)) {
            MessageBox::warning(this, QStringLiteral("这台收银台还没有开班：请先结一笔账或重新打开收银窗口。"));
        } else if (!reportIfFailed(this, outcome)) {
            m_lastSaleLabel->setText(*amount > 0 ? QStringLiteral("已存入 ¥ %1").arg(Fen::text(*amount))
                                                 : QStringLiteral("已取出 ¥ %1").arg(Fen::text(-*amount)));
        }
    }
    m_codeEdit->setFocus();
}

bool CCheckoutDlg::readXReport(ShiftReport* report)
{
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return false;
    }
    const CounterSale here = ThisTill::now();
    // Reads the figures of this till's shift that is not yet closed. Database errors and the case
    // of no such shift are reported here, and the caller gets false.
    const QString error = ShiftOperations::readXReport(db.database(), here.till, here.date, report);
    db.close();
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return false;
    }
    if (!report->found) {
        MessageBox::warning(this, QStringLiteral("这台收银台没有未日结的班次。"));
        return false;
    }
    // The report is marked with this till's current cashier.
    report->closedBy = here.cashier;
    return true;
}

void CCheckoutDlg::ShowXReport()
{
    ShiftReport report;
    if (readXReport(&report)) {
        CShiftReportDlg shown(report, this);
        shown.exec();
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::CloseShift()
{
    // Closing is refused while the basket holds items, so an unpaid sale can't fall outside the
    // shift being closed.
    if (!m_basket.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("清单中还有商品：请先结账或取消这笔销售，再日结。"));
        m_codeEdit->setFocus();
        return;
    }
    ShiftReport expected;
    if (readXReport(&expected)) {
        // The close dialog starts from the expected figures of the X report. Only when it is
        // accepted is the closed report printed, if a printer is set, and then shown.
        CCloseShiftDlg close(expected, this);
        if (close.exec() == QDialog::Accepted) {
            CShiftReportDlg shown(close.closedReport(), this);
            if (ReceiptPrinterSettings::load().kind != ReceiptPrinterSettings::None) {
                shown.PrintReceipt();
            }
            shown.exec();
            m_lastSaleLabel->setText(
                QStringLiteral("已日结：日结单第 %1 号。下一笔销售开始新的班次。").arg(close.closedReport().zNumber));
            m_shiftAsked = false; // the next screen, or this one shown again, asks for the new float
        }
    }
    m_codeEdit->setFocus();
}

void CCheckoutDlg::CancelSale()
{
    // An empty basket is cleared without asking; otherwise the cashier must confirm.
    if (m_basket.isEmpty() || MessageBox::askYesNo(this, QStringLiteral("取消这笔销售，清空所有商品吗？"))) {
        m_basket = Basket();
        showBasket(-1);
    }
    m_codeEdit->setFocus();
}

bool CCheckoutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_codeEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int line = currentLine();
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            selectLine(std::clamp(line + step, 0, int(m_basket.lines.size()) - 1));
            return true;
        }
        // Delete removes the selected line only while the field is empty; otherwise it edits the
        // typed text as usual.
        if (key->key() == Qt::Key_Delete && m_codeEdit->text().isEmpty()) {
            RemoveLine();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CCheckoutDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys the code field doesn't use, such as the function keys, reach this handler, and each one
    // runs a checkout action.
    switch (event->key()) {
    case Qt::Key_F2:
        ChangeQuantity();
        return;
    case Qt::Key_F3:
        ChangePrice();
        return;
    case Qt::Key_F4:
        ChangeLineDiscount();
        return;
    case Qt::Key_F5:
        ChangeWholeDiscount();
        return;
    case Qt::Key_F6:
        MoveCash();
        return;
    case Qt::Key_F7:
        PrintAgain();
        return;
    case Qt::Key_F10:
        ShowXReport();
        return;
    case Qt::Key_F11:
        CloseShift();
        return;
    case Qt::Key_F8: {
        // Returns run in their own dialog over the main window; the basket in progress isn't
        // touched.
        CReturnDlg returns(m_main);
        returns.exec();
        m_codeEdit->setFocus();
        return;
    }
    case Qt::Key_F12:
        Pay();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // only the code field's Enter adds or pays
    default:
        QDialog::keyPressEvent(event);
    }
}

void CCheckoutDlg::reject()
{
    // Esc empties a basket first; the screen closes only when the basket is empty.
    if (!m_basket.isEmpty()) {
        CancelSale();
        return;
    }
    QDialog::reject();
}
