/*
 * Counts the drawer at the close of a shift and closes the shift in the book. The constructor
 * builds one count field per entry of CashDenominations, plus a single sum field. Every edit
 * reruns showCount, which asks counted for the cash and shows it beside its difference from the X
 * report's expected cash. CloseShift reads the same count and asks for an administrator's password
 * when the difference passes the till's closing limit. It then has ShiftOperations close the shift
 * and keeps the returned Z report for closedReport.
 */
#include "counter/CCloseShiftDlg.h"

#include "config/Fen.h"
#include "controls/MessageBox.h"
#include "counter/ReceiptPrinter.h"
#include "counter/ThisTill.h"
#include "db/BookDatabase.h"
#include "state/AppState.h"
#include "users/CConfirmPasswordDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Names a denomination given in fen: 100 and up in 元, below that in 角. For example, 5000 gives "50
// 元" and 50 gives "5 角".
QString denominationName(qint64 fen)
{
    return fen >= 100 ? QStringLiteral("%1 元").arg(fen / 100) : QStringLiteral("%1 角").arg(fen / 10);
}
} // namespace

CCloseShiftDlg::CCloseShiftDlg(const ShiftReport& expected, QWidget* parent)
    : QDialog(parent)
    , m_expected(expected)
{
    setWindowTitle(QStringLiteral("日结 — 收银台 %1").arg(expected.till));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("应有现金：¥ %1（备用金 %2 + 现金收款 %3 − 现金退款 %4 + 存入 %5 − 取出 %6）")
                       .arg(Fen::text(expected.expectedCash()),
                            Fen::text(expected.openingFloat),
                            Fen::text(expected.cashSales),
                            Fen::text(expected.cashRefunds),
                            Fen::text(expected.cashIn),
                            Fen::text(expected.cashOut)),
                   this));
    layout->addWidget(new QLabel(QStringLiteral("点钞：每种面额的张数（枚数），或在下面直接填合计。"), this));
    auto* grid = new QGridLayout;
    int index = 0;
    for (const qint64 fen : CashDenominations) {
        auto* edit = new QLineEdit(this);
        edit->setValidator(new QIntValidator(0, 1000000, edit));
        edit->setMaximumWidth(90);
        m_noteEdits.append(edit);
        // Four denominations go to each column pair, filling down and then across: index 5 lands
        // in row 1, with its label in column 2 and its field in column 3.
        const int row = index % 4;
        const int column = index / 4 * 2;
        grid->addWidget(new QLabel(denominationName(fen) + QStringLiteral(" ×"), this), row, column);
        grid->addWidget(edit, row, column + 1);
        connect(edit, &QLineEdit::textChanged, this, &CCloseShiftDlg::showCount);
        ++index;
    }
    layout->addLayout(grid);
    m_sumEdit = new QLineEdit(this);
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(new QLabel(QStringLiteral("或合计（元）："), this));
    sumRow->addWidget(m_sumEdit, 1);
    layout->addLayout(sumRow);
    connect(m_sumEdit, &QLineEdit::textChanged, this, &CCloseShiftDlg::showCount);
    m_countedLabel = new QLabel(this);
    m_differenceLabel = new QLabel(this);
    QFont large = m_differenceLabel->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    m_countedLabel->setFont(large);
    m_differenceLabel->setFont(large);
    layout->addWidget(m_countedLabel);
    layout->addWidget(m_differenceLabel);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("日结(&Z)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCloseShiftDlg::CloseShift);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the labels before anything is typed, so the difference against nothing counted shows
    // at once.
    showCount();
    m_noteEdits.first()->setFocus();
}

std::optional<qint64> CCloseShiftDlg::counted(QString* notes) const
{
    notes->clear();
    // A typed sum wins over the counts by denomination, and then no notes are recorded. An
    // unreadable or negative sum is the only case that returns nullopt.
    if (!m_sumEdit->text().trimmed().isEmpty()) {
        const std::optional<qint64> sum = Fen::parse(m_sumEdit->text());
        return sum && *sum >= 0 ? sum : std::nullopt;
    }
    qint64 total = 0;
    QStringList parts;
    for (int i = 0; i < m_noteEdits.size(); ++i) {
        // An empty field reads as 0 and is skipped. For example, 3 of 5000 fen and 2 of 10 fen
        // make 15020 fen, with the notes "50元×3，1角×2".
        const qint64 count = m_noteEdits.at(i)->text().toLongLong();
        if (count > 0) {
            total += count * CashDenominations[i];
            parts.append(QStringLiteral("%1×%2")
                             .arg(denominationName(CashDenominations[i]).remove(QLatin1Char(' ')))
                             .arg(count));
        }
    }
    *notes = parts.join(QStringLiteral("，"));
    return total;
}

void CCloseShiftDlg::showCount()
{
    QString notes;
    const std::optional<qint64> cash = counted(&notes);
    if (!cash) {
        m_countedLabel->setText(QStringLiteral("实点现金：？"));
        m_differenceLabel->setText(QString());
        return;
    }
    const qint64 difference = *cash - m_expected.expectedCash();
    m_countedLabel->setText(QStringLiteral("实点现金：¥ %1").arg(Fen::text(*cash)));
    m_differenceLabel->setText(
        QStringLiteral("差额：¥ %1%2").arg(difference > 0 ? QStringLiteral("+") : QString(), Fen::text(difference)));
    m_differenceLabel->setStyleSheet(difference == 0 ? QString() : QStringLiteral("color: #c00000;"));
}

void CCloseShiftDlg::CloseShift()
{
    QString notes;
    const std::optional<qint64> cash = counted(&notes);
    if (!cash) {
        MessageBox::warning(this, QStringLiteral("“%1”不是一个金额。").arg(m_sumEdit->text()));
        m_sumEdit->setFocus();
        return;
    }
    // The limit is the one kept with this till's receipt printer settings. A difference exactly
    // equal to it still closes without a password.
    const qint64 limit = ReceiptPrinterSettings::load().closeLimit;
    if (std::abs(*cash - m_expected.expectedCash()) > limit) {
        CConfirmPasswordDlg confirm(AppState::instance().m_strBookName, CConfirmPasswordDlg::CloseShiftAction, this);
        if (confirm.exec() != QDialog::Accepted) {
            return;
        }
    }
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const CounterSale here = ThisTill::now();
    const ShiftCloseOutcome outcome
        = ShiftOperations::closeShift(db.database(), m_expected.till, here.cashier, here.date, *cash, notes);
    // The connection is closed before the outcome is looked at, so each path below, including the
    // early returns, leaves the book closed.
    db.close();
    // No open shift means there is nothing to close, so the dialog ends rejected and closedReport
    // stays unset.
    if (outcome.refused(Outcome::NoOpenShift)) {
        MessageBox::warning(this,
                            QStringLiteral("收银台 %1 没有未日结的班次（可能已经日结过了）。").arg(m_expected.till));
        reject();
        return;
    }
    // Any other failure is reported and leaves the dialog open with its count, so closing can be
    // tried again.
    if (reportIfFailed(this, outcome)) {
        return;
    }
    m_closed = outcome.report;
    accept();
}
