// List fills, the summary line and the status bar counters.
#include "app/AppState.h"
#include "config/Numbers.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 150, 0);
const QString kUnpaid = QStringLiteral("未付");

// Record table columns as "select *" gives them.
enum RecordColumn {
    ColId = 0,
    ColDate,
    ColName,
    ColNumber,
    ColMoney,
    ColPaid,
    ColPerson,
    ColRemark,
    ColUser,
    ColUnitPrice,
};
} // namespace

bool CLedgerDlg::reopenConnection(bool reportFailure)
{
    m_db.close();
    return reportFailure ? openBookOrReport(this, &m_db) : OpenBookDatabase(&m_db);
}

bool CLedgerDlg::startFill(CRecordListCtrl* list, bool reportOpenFailure, QSqlQuery* query)
{
    // Every fill starts alike: a fresh connection, an empty list, the list's statement run forward-only.
    const bool opened = reopenConnection(reportOpenFailure);
    if (list) {
        list->DeleteAllItems();
    }
    if (!opened && reportOpenFailure) {
        return false;
    }
    if (!runQuery(m_db.database(), AppState::instance().m_strListSql, query)) {
        reportDatabaseError(this, query->lastError().text());
        return false;
    }
    return true;
}

QString CLedgerDlg::rangeText() const
{
    const AppState& state = AppState::instance();
    return state.m_bQueryDated ? state.m_strQueryRange : QStringLiteral("不指定日期");
}

void CLedgerDlg::showSummary(const QString& text)
{
    m_summaryLabel->setText(text);
}

QString CLedgerDlg::currentSummaryText() const
{
    return m_summaryLabel->text();
}

QString
CLedgerDlg::recordSummary(RecordTable table, bool fromFill, double number, double money, double unpaid, int count) const
{
    const AppState& state = AppState::instance();
    QString format;
    if (table == RecordTable::Purchases) {
        // The fill says 未付额, the sum-only refresh 未付金额.
        format = fromFill ? QStringLiteral(" 商品:%1  进货总量:%2  进货总额:%3  未付额:%4  汇总范围:%5，共%6条记录")
                          : QStringLiteral(" 商品:%1  进货总量:%2  进货总额:%3  未付金额:%4  汇总范围:%5，共%6条记录");
    } else {
        format = QStringLiteral(" 商品:%1  销售总量:%2  销售总额:%3  未付金额:%4  汇总范围:%5，共%6条记录");
    }
    return format.arg(state.m_strSummaryProduct,
                      formatCents(number),
                      formatCents(money),
                      formatCents(unpaid),
                      state.m_strSummaryRange,
                      QString::number(count));
}

void CLedgerDlg::FillPurchaseList()
{
    fillRecordList(RecordTable::Purchases);
}

void CLedgerDlg::FillSaleList()
{
    fillRecordList(RecordTable::Sales);
}

void CLedgerDlg::fillRecordList(RecordTable table)
{
    QSqlQuery query;
    if (!startFill(m_recordList, true, &query)) {
        return;
    }
    RowTable rows(m_recordList->rowModel()->table().columns());
    std::vector<QRgb> colors;
    double numberSum = 0;
    double moneySum = 0;
    double unpaidSum = 0;
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setDateTime(row, 1, RowTable::packStoredDate(query.value(ColDate).toString()));
        rows.setText(row, 2, query.value(ColName).toString());
        QRgb color = kBlack;
        const double number = roundedToCents(query.value(ColNumber).toDouble());
        if (query.value(ColNumber).toDouble() < 0) {
            color = kGreen;
        }
        rows.setDecimal(row, 3, number);
        numberSum += number;
        rows.setDecimal(row, 4, leadingDecimal(query.value(ColUnitPrice).toString()));
        const QString paid = query.value(ColPaid).toString();
        rows.setText(row, 6, paid);
        const double money = roundedToCents(query.value(ColMoney).toDouble());
        rows.setDecimal(row, 5, money);
        moneySum += money;
        if (paid == kUnpaid) {
            color = kRed;
            unpaidSum += money;
        }
        rows.setText(row, 7, query.value(ColPerson).toString());
        rows.setText(row, 8, query.value(ColRemark).toString());
        rows.setText(row, 9, query.value(ColUser).toString());
        rows.setInteger(row, 10, query.value(ColId).toLongLong());
        colors.push_back(color);
    }
    const int count = rows.rowCount();
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(colors);
    m_strSummary = recordSummary(table, true, numberSum, moneySum, unpaidSum, count);
    showSummary(m_strSummary);
}

void CLedgerDlg::SumPurchaseList()
{
    sumRecordList(RecordTable::Purchases);
}

void CLedgerDlg::SumSaleList()
{
    sumRecordList(RecordTable::Sales);
}

void CLedgerDlg::sumRecordList(RecordTable table)
{
    QSqlQuery query;
    if (!startFill(nullptr, true, &query)) {
        return;
    }
    double numberSum = 0;
    double moneySum = 0;
    double unpaidSum = 0;
    int count = 0;
    while (query.next()) {
        const double money = roundedToCents(query.value(ColMoney).toDouble());
        numberSum += roundedToCents(query.value(ColNumber).toDouble());
        moneySum += money;
        if (query.value(ColPaid).toString() == kUnpaid) {
            unpaidSum += money;
        }
        ++count;
    }
    m_strSummary = recordSummary(table, false, numberSum, moneySum, unpaidSum, count);
    showSummary(m_strSummary);
}

void CLedgerDlg::FillStockList()
{
    QSqlQuery query;
    if (!startFill(m_stockList, false, &query)) {
        return;
    }
    const bool salesperson = AppState::instance().m_strRole == Role::Salesperson;
    const QString range = rangeText();
    RowTable rows(m_stockList->rowModel()->table().columns());
    double inSum = 0;
    double outSum = 0;
    double balanceSum = 0;
    double amountSum = 0;
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setText(row, 1, query.value(0).toString());
        const double in = roundedToCents(query.value(1).toDouble());
        const double out = roundedToCents(query.value(2).toDouble());
        const double balance = roundedToCents(query.value(3).toDouble());
        rows.setDecimal(row, 2, in);
        rows.setDecimal(row, 3, out);
        rows.setDecimal(row, 4, balance);
        inSum += in;
        outSum += out;
        balanceSum += balance;
        if (!salesperson) {
            const double amount = roundedToCents(query.value(4).toDouble() * balance);
            rows.setDecimal(row, 5, amount);
            amountSum += amount;
        }
        rows.setText(row, 6, range);
    }
    const int count = rows.rowCount();
    m_stockList->SetRows(std::move(rows));
    ApplyStockAlarm();
    const QString figures = QStringLiteral(" 进货总量:%1  销售总量:%2  库存总余量:%3  库存总金额:%4 (%5，共%6条记录)")
                                .arg(formatCents(inSum),
                                     formatCents(outSum),
                                     formatCents(balanceSum),
                                     formatCents(amountSum),
                                     range,
                                     QString::number(count));
    m_strStockSummary = figures;
    showSummary(figures + QStringLiteral(" 　[右键可查看每项详细记录]"));
}

void CLedgerDlg::FillProfitList()
{
    QSqlQuery query;
    if (!startFill(m_recordList, false, &query)) {
        return;
    }
    const QString range = rangeText();
    RowTable rows(m_recordList->rowModel()->table().columns());
    double moneySum = 0;
    double costSum = 0;
    double profitSum = 0;
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setText(row, 1, query.value(0).toString());
        for (int column = 1; column <= 5; ++column) {
            rows.setDecimal(row, column + 1, roundedToCents(query.value(column).toDouble()));
        }
        moneySum += roundedToCents(query.value(3).toDouble());
        costSum += roundedToCents(query.value(4).toDouble());
        profitSum += roundedToCents(query.value(5).toDouble());
        rows.setText(row, 7, range);
    }
    const int count = rows.rowCount();
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(std::vector<QRgb>(size_t(count), kBlack));
    m_strSummary = QStringLiteral(" 销售总额:%1  成本总额:%2  盈利总额:%3 (%4，共%5条记录)　　[右键可查看每项详细记录]")
                       .arg(formatCents(moneySum), formatCents(costSum), formatCents(profitSum), range)
                       .arg(count);
    showSummary(m_strSummary);
}

void CLedgerDlg::FillContactList()
{
    QSqlQuery query;
    if (!startFill(m_recordList, true, &query)) {
        return;
    }
    RowTable rows(m_recordList->rowModel()->table().columns());
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        for (int column = 1; column <= 11; ++column) {
            rows.setText(row, column, query.value(column).toString());
        }
        rows.setInteger(row, 12, query.value(0).toLongLong());
    }
    const int count = rows.rowCount();
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(std::vector<QRgb>(size_t(count), kBlack));
}

void CLedgerDlg::UpdateRecordCounts()
{
    if (!reopenConnection(true)) {
        return;
    }
    double sums[2] = {0, 0};
    qint64 counts[2] = {0, 0};
    const RecordTable tables[2] = {RecordTable::Purchases, RecordTable::Sales};
    for (int i = 0; i < 2; ++i) {
        QSqlQuery query;
        if (!runQuery(m_db.database(), ListStatements::countAndMoney(tables[i]), &query) || !query.next()) {
            reportDatabaseError(this, query.lastError().text());
            return;
        }
        counts[i] = query.value(0).toLongLong();
        sums[i] = query.value(1).toDouble();
    }
    m_strBuyCount = QString::number(counts[0]);
    m_strSaleCount = QString::number(counts[1]);
    m_strProfitTotal = formatCents(sums[1] - sums[0]);
}

void CLedgerDlg::CreateStatusBar()
{
    delete m_statusBar;
    m_statusBar = new CProgStatusBar(m_client);
    m_statusBar->SetPaneText(0, QStringLiteral("  进货记录 %1 条").arg(m_strBuyCount));
    m_statusBar->SetPaneText(1, QStringLiteral(" 销售记录 %1 条").arg(m_strSaleCount));
    m_statusBar->SetPaneText(2, QStringLiteral(" 总盈利额 %1 元").arg(m_strProfitTotal));
    m_statusBar->setGeometry(0, m_client->height() - 20, m_client->width(), 20);
    m_statusBar->show();
}

void CLedgerDlg::UpdateStatusTexts()
{
    if (!m_statusBar) {
        return;
    }
    m_statusBar->SetPaneText(0, QStringLiteral("进货记录 %1 条").arg(m_strBuyCount));
    m_statusBar->SetPaneText(1, QStringLiteral("销售记录 %1 条").arg(m_strSaleCount));
    m_statusBar->SetPaneText(2, QStringLiteral("总盈利额 %1 元").arg(m_strProfitTotal));
}

void CLedgerDlg::ApplyStockAlarm()
{
    if (!m_bStockAlarm) {
        return;
    }
    const int threshold = leadingInteger(m_strAlarmLevel);
    for (int row = m_stockList->GetItemCount() - 1; row >= 0; --row) {
        const bool low = leadingInteger(m_stockList->GetItemText(row, 4)) < threshold;
        m_stockList->SetItemColor(row, QColor(low ? kRed : kBlack));
    }
}

void CLedgerDlg::RecolourAfterSort()
{
    const int module = AppState::instance().m_nModule;
    if (module == ModuleStock) {
        ApplyStockAlarm();
        return;
    }
    if (module != ModulePurchases && module != ModuleSales) {
        return;
    }
    std::vector<QRgb> colors(size_t(m_recordList->GetItemCount()));
    for (size_t row = 0; row < colors.size(); ++row) {
        if (m_recordList->GetItemText(int(row), 6) == kUnpaid) {
            colors[row] = kRed;
        } else {
            colors[row] = leadingDecimal(m_recordList->GetItemText(int(row), 3)) < 0 ? kGreen : kBlack;
        }
    }
    m_recordList->SetItemColors(colors);
}
