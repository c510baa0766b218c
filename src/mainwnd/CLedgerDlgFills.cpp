// List fills, the summary line and the status bar counters.
#include "config/Numbers.h"
#include "controls/MessageBox.h"
#include "db/RowCursor.h"
#include "db/ServerBook.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// Rows are black by default, red when unpaid and green for a negative quantity.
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

// Every caller gets a freshly opened connection. reportFailure picks the variant that shows the
// open error to the user.
bool CLedgerDlg::reopenConnection(bool reportFailure)
{
    m_db.close();
    return reportFailure ? openBookOrReport(this, &m_db) : OpenBookDatabase(&m_db);
}

// Returns null when the open failed with reporting on, or when the list statement is invalid; in
// the invalid case the error is reported first. With reporting off, an open failure falls through
// to the cursor, and the cursor's validity check then decides.
std::unique_ptr<RowCursor> CLedgerDlg::startFill(CRecordListCtrl* list, bool reportOpenFailure)
{
    // Every fill starts alike: a fresh connection, an empty list, the list's statement. A purchase or
    // sale list still being read stops: another list takes the screen.
    m_recordList->rowModel()->stopFeed();
    setListBusy(false);
    // A daily snapshot that was waiting for the feed just stopped is started here.
    if (m_bBackupWaiting) {
        startDailyBackup();
    }
    const bool opened = reopenConnection(reportOpenFailure);
    // list may be null, in which case no rows are cleared.
    if (list) {
        list->DeleteAllItems();
    }
    if (!opened && reportOpenFailure) {
        return nullptr;
    }
    auto cursor = std::make_unique<RowCursor>(m_db.database(), AppState::instance().m_strListSql);
    if (!cursor->isValid()) {
        reportDatabaseError(this, cursor->lastError());
        return nullptr;
    }
    return cursor;
}

// The rows that were read stay shown. A read error met partway is reported here, and false tells
// the caller to skip its summary.
bool CLedgerDlg::finishFill(const RowCursor& cursor)
{
    if (!cursor.lastError().isEmpty()) {
        reportDatabaseError(this, cursor.lastError());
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

// QString::arg with several strings fills %1 to %6 in one pass. A product name containing "%2" is
// therefore not substituted a second time. Purchase and sale lists differ only in labels.
QString CLedgerDlg::recordSummary(RecordTable table, bool fromFill, const RecordTotals& totals) const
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
                      formatWholeCents(totals.number),
                      formatWholeCents(totals.money),
                      formatWholeCents(totals.unpaid),
                      state.m_strSummaryRange,
                      QString::number(totals.count));
}

void CLedgerDlg::FillPurchaseList()
{
    fillRecordList(RecordTable::Purchases);
}

void CLedgerDlg::FillSaleList()
{
    fillRecordList(RecordTable::Sales);
}

// Writes columns 1 to 10 of one row; the caller writes the row number in column 0. Totals are
// added as whole cents, so the sums are integers. The colour starts black, turns green for a
// negative quantity, and an unpaid mark overrides that with red: a quantity of -3 marked 未付 comes
// out red.
QRgb CLedgerDlg::putRecordRow(RowTable& rows, int row, const RowCursor& cursor, RecordTotals* totals)
{
    // The UTF-8 bytes of the unpaid mark are built once and compared directly with the cursor's
    // bytes.
    static const QByteArray unpaid = kUnpaid.toUtf8();
    rows.setDateTime(row, 1, RowTable::packStoredDate(cursor.utf8(ColDate)));
    rows.setTextUtf8(row, 2, cursor.utf8(ColName));
    QRgb color = kBlack;
    const double rawNumber = cursor.number(ColNumber);
    if (rawNumber < 0) {
        color = kGreen;
    }
    rows.setDecimal(row, 3, roundedToCents(rawNumber));
    totals->number += toWholeCents(rawNumber);
    // The unit price is stored as text, so only its leading decimal is shown.
    rows.setDecimal(row, 4, leadingDecimal(cursor.utf8(ColUnitPrice)));
    const QByteArrayView paid = cursor.utf8(ColPaid);
    rows.setTextUtf8(row, 6, paid);
    const double rawMoney = cursor.number(ColMoney);
    rows.setDecimal(row, 5, roundedToCents(rawMoney));
    const qint64 moneyCents = toWholeCents(rawMoney);
    totals->money += moneyCents;
    if (paid == unpaid) {
        color = kRed;
        totals->unpaid += moneyCents;
    }
    rows.setTextUtf8(row, 7, cursor.utf8(ColPerson));
    rows.setTextUtf8(row, 8, cursor.utf8(ColRemark));
    rows.setTextUtf8(row, 9, cursor.utf8(ColUser));
    rows.setInteger(row, 10, cursor.integer(ColId));
    return color;
}

// The budget is returned by reference to a static, so callers can change it for every later fill.
int& CLedgerDlg::firstScreenBudgetMs()
{
    static int milliseconds = 60; // a few thousand rows: a screenful many times over
    return milliseconds;
}

// The rows of a purchase or sale list, read on a connection of their own: the first screenful while the
// window waits, the rest between events (the window's own connection stays free for other statements
// meanwhile). The summary's totals are counted on the way.
class CLedgerDlg::RecordRowFeed : public RowFeed
{
public:
    // The feed opens a connection of its own in start and closes it once the last row is read.
    RecordRowFeed(CLedgerDlg* window, RecordTable table)
        : m_window(window)
        , m_table(table)
    {
    }

    // The list statement is read at start time, so a later change to m_strListSql does not alter a
    // feed already running.
    bool start()
    {
        if (!openBookOrReport(m_window, &m_connection)) {
            return false;
        }
        m_cursor = std::make_unique<RowCursor>(m_connection.database(), AppState::instance().m_strListSql);
        if (!m_cursor->isValid()) {
            reportDatabaseError(m_window, m_cursor->lastError());
            return false;
        }
        return true;
    }

    // Returns true while rows remain. It returns false at the end, or at once with no cursor; by
    // then the cursor and connection are released and m_error holds the cursor's last error.
    bool feed(RowTable& rows, std::vector<QRgb>& colors, const QDeadlineTimer& deadline) override
    {
        if (!m_cursor) {
            return false;
        }
        while (m_cursor->next()) {
            const int row = rows.appendRow();
            // Column 0 holds the 1-based row number.
            rows.setInteger(row, 0, row + 1);
            colors.push_back(putRecordRow(rows, row, *m_cursor, &m_totals));
            ++m_totals.count;
            // A screenful comes first whatever the time; after it the deadline is looked at now and then.
            if ((m_totals.count & 63) == 0 && m_totals.count >= FirstScreenRows && deadline.hasExpired()) {
                return true;
            }
        }
        m_error = m_cursor->lastError();
        m_cursor.reset(); // lets go of the book before the connection closes
        m_connection.close();
        return false;
    }

    // The window receives the totals and any error only after the last row, whether the list was
    // read in one go or in pieces.
    void finished() override { m_window->finishRecordFill(m_table, m_totals, m_error); }

    // More than a tall window shows, so that the first page down needs nothing more.
    static constexpr qint64 FirstScreenRows = 256;

private:
    CLedgerDlg* m_window;
    RecordTable m_table;
    BookConnection m_connection;
    std::unique_ptr<RowCursor> m_cursor;
    RecordTotals m_totals;
    QString m_error;
};

// Clearing m_listTotalsOf makes settleTotals re-sum until finishRecordFill sets it again. The
// first slice is read synchronously within firstScreenBudgetMs; a list that fits finishes at once.
// A failed start leaves the list empty.
void CLedgerDlg::fillRecordList(RecordTable table)
{
    m_listTotalsOf = ListQuery();
    m_changedRows.clear();
    m_recordList->DeleteAllItems();
    auto feed = std::make_unique<RecordRowFeed>(this, table);
    if (!feed->start()) {
        setListBusy(false);
        return;
    }
    // The slice is built with the column layout of the list's current model.
    RowTable rows(m_recordList->rowModel()->table().columns());
    std::vector<QRgb> colors;
    const bool more = feed->feed(rows, colors, QDeadlineTimer(firstScreenBudgetMs()));
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(colors);
    if (!more) {
        feed->finished();
        return;
    }
    // A big list: the first rows are shown now, the rest, the summary and the counters follow.
    setListBusy(true);
    showSummary(QStringLiteral(" 正在读取记录，汇总随后显示……"));
    // The feed is handed to the row model, which goes on reading it between events.
    m_recordList->rowModel()->continueFrom(std::move(feed));
}

// The steps run in order: clear the busy cursor, start any waiting snapshot, then either report
// the error or show the summary. Deferred counting runs last, so it never overlaps the feed.
void CLedgerDlg::finishRecordFill(RecordTable table, RecordTotals totals, const QString& error)
{
    setListBusy(false);
    if (m_bBackupWaiting) {
        startDailyBackup();
    }
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return;
    }
    m_listTotals = totals;
    // This records which statement the totals belong to. settleTotals adjusts them in place only
    // while the shown statement matches.
    m_listTotalsOf = AppState::instance().m_strListSql;
    m_strSummary = recordSummary(table, true, m_listTotals);
    showSummary(m_strSummary);
    if (m_bCountsWaiting) {
        countInBackground();
    }
}

// A previous counting thread is joined before a new one starts. The generation number lets a newer
// count, including a synchronous one from UpdateRecordCounts, discard this result.
void CLedgerDlg::countInBackground()
{
    // Both tables are summed on a thread of their own; the panes say 统计中 until the figures arrive.
    if (m_countThread.joinable()) {
        m_countThread.join();
    }
    const int generation = ++m_nCountGeneration;
    // Taken on the window's thread, because the worker must not read window state.
    const bool withPurchaseMoney = !profitHidden();
    m_countThread = readBookInThread(
        AppState::instance().m_strBookName, [this, generation, withPurchaseMoney](const QSqlDatabase& db) {
            RecordTotals totals[2];
            bool read = db.isValid();
            const RecordTable tables[2] = {RecordTable::Purchases, RecordTable::Sales};
            // The loop stops at the first failed table, and read stays false.
            for (int i = 0; i < 2 && read; ++i) {
                QSqlQuery sums(db);
                // The server's sums as exact texts, not doubles.
                sums.setNumericalPrecisionPolicy(QSql::HighPrecision);
                // Sales money is always read. Purchase money is read only when profit is not
                // hidden.
                read = runQuery(db, ListStatements::countAndMoney(tables[i], i == 1 || withPurchaseMoney), &sums)
                       && sums.next();
                if (read) {
                    totals[i].count = sums.value(0).toLongLong();
                    totals[i].money = sums.value(1).toLongLong();
                }
            }
            // The result is queued to the window's thread, since the window's members are changed
            // only there.
            QMetaObject::invokeMethod(
                this,
                [this, generation, read, purchases = totals[0], sales = totals[1]] {
                    // The result is dropped when the generation has moved on or the counters are
                    // no longer awaited.
                    if (generation != m_nCountGeneration || !m_bCountsWaiting) {
                        return; // counted again meanwhile
                    }
                    if (!read) {
                        UpdateRecordCounts(); // counts here and reports what failed
                    } else {
                        m_tableTotals[0] = purchases;
                        m_tableTotals[1] = sales;
                        m_bTableTotalsKnown = true;
                        m_bCountsWaiting = false;
                        showTableTotals();
                    }
                    // The panes as the step that asked for the counters would have written them.
                    if (m_bPanesFresh) {
                        CreateStatusBar();
                    } else {
                        UpdateStatusTexts();
                    }
                },
                Qt::QueuedConnection);
        });
}

// A wait cursor is set for the scope of a blocking step. Repainting the widget at once lets it
// show before the work starts.
CLedgerDlg::WorkBegun::WorkBegun(QWidget* shown)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (shown) {
        shown->repaint();
    }
}

// Restores the cursor pushed by the constructor, so each WorkBegun undoes exactly one override.
CLedgerDlg::WorkBegun::~WorkBegun()
{
    QApplication::restoreOverrideCursor();
}

// The viewport cursor is touched only when the state changes, so repeated calls push nothing
// extra.
void CLedgerDlg::setListBusy(bool busy)
{
    if (busy != m_bListBusy) {
        m_bListBusy = busy;
        if (busy) {
            m_recordList->viewport()->setCursor(Qt::BusyCursor);
        } else {
            m_recordList->viewport()->unsetCursor();
        }
    }
}

void CLedgerDlg::SumPurchaseList()
{
    sumRecordList(RecordTable::Purchases);
}

void CLedgerDlg::SumSaleList()
{
    sumRecordList(RecordTable::Sales);
}

// The marker is cleared first, so a failed sum leaves the totals marked as unknown and the next
// change re-sums.
void CLedgerDlg::sumRecordList(RecordTable table, bool fillWording)
{
    // One aggregate pass over the list's own statement, so the figures cover exactly what the list's
    // range or query selects.
    m_listTotalsOf = ListQuery();
    if (!reopenConnection(true)) {
        return;
    }
    const ListQuery list = AppState::instance().m_strListSql;
    RowCursor cursor(m_db.database(), ListStatements::recordSums(list));
    if (!cursor.isValid() || !cursor.next()) {
        reportDatabaseError(this, cursor.lastError());
        return;
    }
    // The four sums fill RecordTotals in the order of its members.
    m_listTotals = {cursor.integer(0), cursor.integer(1), cursor.integer(2), cursor.integer(3)};
    m_listTotalsOf = list;
    m_strSummary = recordSummary(table, fillWording, m_listTotals);
    showSummary(m_strSummary);
}

// The list statement yields product, in, out, balance and a fifth column. The amount is the fifth
// column times the balance: 2.5 times 4 gives 10. A salesperson's rows leave the amount empty and
// count 0 into its sum.
void CLedgerDlg::FillStockList()
{
    const std::unique_ptr<RowCursor> cursor = startFill(m_stockList, false);
    if (!cursor) {
        return;
    }
    const bool salesperson = AppState::instance().m_strRole == Role::Salesperson;
    const QString range = rangeText();
    RowTable rows(m_stockList->rowModel()->table().columns());
    double inSum = 0;
    double outSum = 0;
    double balanceSum = 0;
    double amountSum = 0;
    while (cursor->next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setTextUtf8(row, 1, cursor->utf8(0));
        const double in = roundedToCents(cursor->number(1));
        const double out = roundedToCents(cursor->number(2));
        const double balance = roundedToCents(cursor->number(3));
        rows.setDecimal(row, 2, in);
        rows.setDecimal(row, 3, out);
        rows.setDecimal(row, 4, balance);
        inSum += in;
        outSum += out;
        balanceSum += balance;
        if (!salesperson) {
            const double amount = roundedToCents(cursor->number(4) * balance);
            rows.setDecimal(row, 5, amount);
            amountSum += amount;
        }
        rows.setText(row, 6, range);
    }
    const int count = rows.rowCount();
    m_stockList->SetRows(std::move(rows));
    // The alarm colours are applied before the error check, so rows read before a failure are
    // coloured too.
    ApplyStockAlarm();
    if (!finishFill(*cursor)) {
        return;
    }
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

// Cursor columns 1 to 5 go to list columns 2 to 6, and the last three are summed. The first arg
// call fills %1 to %4; the second fills the lowest remaining marker, %5.
void CLedgerDlg::FillProfitList()
{
    const std::unique_ptr<RowCursor> cursor = startFill(m_recordList, false);
    if (!cursor) {
        return;
    }
    const QString range = rangeText();
    RowTable rows(m_recordList->rowModel()->table().columns());
    double moneySum = 0;
    double costSum = 0;
    double profitSum = 0;
    while (cursor->next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setTextUtf8(row, 1, cursor->utf8(0));
        for (int column = 1; column <= 5; ++column) {
            rows.setDecimal(row, column + 1, roundedToCents(cursor->number(column)));
        }
        moneySum += roundedToCents(cursor->number(3));
        costSum += roundedToCents(cursor->number(4));
        profitSum += roundedToCents(cursor->number(5));
        rows.setText(row, 7, range);
    }
    const int count = rows.rowCount();
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(std::vector<QRgb>(size_t(count), kBlack));
    if (!finishFill(*cursor)) {
        return;
    }
    m_strSummary = QStringLiteral(" 销售总额:%1  成本总额:%2  盈利总额:%3 (%4，共%5条记录)　　[右键可查看每项详细记录]")
                       .arg(formatCents(moneySum), formatCents(costSum), formatCents(profitSum), range)
                       .arg(count);
    showSummary(m_strSummary);
}

// Contact rows take eleven text columns, with the record id in column 12. Every row is black and
// no summary is written.
void CLedgerDlg::FillContactList()
{
    const std::unique_ptr<RowCursor> cursor = startFill(m_recordList, true);
    if (!cursor) {
        return;
    }
    RowTable rows(m_recordList->rowModel()->table().columns());
    while (cursor->next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        for (int column = 1; column <= 11; ++column) {
            rows.setTextUtf8(row, column, cursor->utf8(column));
        }
        rows.setInteger(row, 12, cursor->integer(0));
    }
    const int count = rows.rowCount();
    m_recordList->SetRows(std::move(rows));
    m_recordList->SetItemColors(std::vector<QRgb>(size_t(count), kBlack));
}

// While a record list is being fed, counting is deferred and the panes show 统计中. Otherwise the
// count runs here. Bumping the generation discards a background count still in flight.
void CLedgerDlg::UpdateRecordCounts()
{
    if (m_recordList->rowModel()->isFeeding()) {
        // Counted once the list is read, so that the two passes do not share the disk meanwhile.
        if (!m_bCountsWaiting) {
            m_bCountsWaiting = true;
            m_bTableTotalsKnown = false;
            UpdateStatusTexts();
        }
        return;
    }
    m_bCountsWaiting = false;
    ++m_nCountGeneration;
    if (!reopenConnection(true)) {
        return;
    }
    // The totals stay unknown until both tables are read, so a failure halfway makes the next
    // change recount.
    m_bTableTotalsKnown = false;
    const RecordTable tables[2] = {RecordTable::Purchases, RecordTable::Sales};
    for (int i = 0; i < 2; ++i) {
        // Read as whole numbers on both engines: a server's sum would reach Qt as a double, a fen off
        // beyond 2^53 fen.
        const bool withMoney = i == 1 || !profitHidden();
        RowCursor sums(m_db.database(), ListStatements::countAndMoney(tables[i], withMoney));
        if (!sums.isValid() || !sums.next()) {
            reportDatabaseError(this, sums.lastError());
            return;
        }
        m_tableTotals[i] = RecordTotals();
        m_tableTotals[i].count = sums.integer(0);
        m_tableTotals[i].money = sums.integer(1);
    }
    m_bTableTotalsKnown = true;
    showTableTotals();
}

// The profit is sales money minus purchase money: 150000 minus 90000 gives 60000 before
// formatting. Purchase money is not read while profit is hidden, so the figure is replaced with a
// dash.
void CLedgerDlg::showTableTotals()
{
    m_strBuyCount = QString::number(m_tableTotals[0].count);
    m_strSaleCount = QString::number(m_tableTotals[1].count);
    m_strProfitTotal
        = profitHidden() ? QStringLiteral("—") : formatWholeCents(m_tableTotals[1].money - m_tableTotals[0].money);
}

// Table 0 is purchases; any other value means sales.
QString CLedgerDlg::countPaneText(int table) const
{
    const QString name = table == 0 ? QStringLiteral("进货记录") : QStringLiteral("销售记录");
    if (m_bCountsWaiting) {
        return name + QStringLiteral(" 统计中…");
    }
    return QStringLiteral("%1 %2 条").arg(name, table == 0 ? m_strBuyCount : m_strSaleCount);
}

QString CLedgerDlg::profitPaneText() const
{
    if (m_bCountsWaiting) {
        return QStringLiteral("总盈利额 统计中…");
    }
    return profitHidden() ? QStringLiteral("总盈利额 —") : QStringLiteral("总盈利额 %1 元").arg(m_strProfitTotal);
}

bool CLedgerDlg::profitHidden() const
{
    // A salesperson's login on a guarded server book may not read what purchases cost.
    const AppState& state = AppState::instance();
    return state.m_strRole == Role::Salesperson && ServerBook::usesUserLogins(state.m_strBookName);
}

// An empty query is returned when the asked table's list is not the one on screen. settleTotals
// then leaves the summary alone.
ListQuery CLedgerDlg::recordListOf(RecordTable table) const
{
    const int module = AppState::instance().m_nModule;
    const bool shown = (module == ModulePurchases && table == RecordTable::Purchases)
                       || (module == ModuleSales && table == RecordTable::Sales);
    return shown ? AppState::instance().m_strListSql : ListQuery();
}

// A share is read only against the shown list's statement. recordListOf gives an empty query for a
// table not on screen.
RecordShare CLedgerDlg::ShareOfRecord(RecordTable table, qint64 id)
{
    RecordShare share;
    // A failed read leaves the share unknown: the change is then recounted, which reports the failure.
    if (ensureConnection()) {
        readRecordShare(m_db.database(), table, recordListOf(table), id, &share);
    }
    return share;
}

// The before share also serves as the list's before share. An id of 0 or less means the record is
// gone, so its share after is absent.
void CLedgerDlg::RecordChanged(RecordTable table, const RecordShare& before, qint64 id, bool fillWording)
{
    settleTotals(table, before, before, id > 0 ? ShareOfRecord(table, id) : RecordShare::absent(), fillWording);
}

ListQuery CLedgerDlg::ListStatementOf(RecordTable table) const
{
    return recordListOf(table);
}

// Each total is adjusted in place only when both shares are known and that total is current. For
// the list summary, current means it was taken from the shown statement. Otherwise the list is
// re-summed or the counters are read again.
void CLedgerDlg::settleTotals(RecordTable table,
                              const RecordShare& listBefore,
                              const RecordShare& before,
                              const RecordShare& after,
                              bool fillWording)
{
    const ListQuery list = recordListOf(table);
    if (!list.sql.isEmpty()) {
        if (listBefore.listKnown && after.listKnown && m_listTotalsOf == list) {
            m_listTotals.apply(listBefore, after, true);
            m_strSummary = recordSummary(table, fillWording, m_listTotals);
            showSummary(m_strSummary);
        } else {
            sumRecordList(table, fillWording);
        }
    }
    if (before.known && after.known && m_bTableTotalsKnown) {
        m_tableTotals[table == RecordTable::Purchases ? 0 : 1].apply(before, after, false);
        showTableTotals();
    } else {
        UpdateRecordCounts();
    }
    UpdateStatusTexts();
}

// The old bar is deleted, so anything that kept a raw pointer to it must not use it again; the
// daily backup callback guards with QPointer. The new bar lies in the client area's bottom 20
// pixels.
void CLedgerDlg::CreateStatusBar()
{
    delete m_statusBar;
    m_statusBar = new CProgStatusBar(m_client);
    m_bPanesFresh = true;
    m_statusBar->SetPaneText(0, QStringLiteral("  ") + countPaneText(0));
    m_statusBar->SetPaneText(1, QLatin1Char(' ') + countPaneText(1));
    m_statusBar->SetPaneText(2, QLatin1Char(' ') + profitPaneText());
    m_statusBar->setGeometry(0, m_client->height() - 20, m_client->width(), 20);
    m_statusBar->show();
}

// With no bar there is nothing to write. Otherwise the padded layout is no longer fresh.
void CLedgerDlg::UpdateStatusTexts()
{
    if (!m_statusBar) {
        return;
    }
    m_bPanesFresh = false;
    m_statusBar->SetPaneText(0, countPaneText(0));
    m_statusBar->SetPaneText(1, countPaneText(1));
    m_statusBar->SetPaneText(2, profitPaneText());
}

// Colours are set only while the alarm is on. A row turns red when the leading integer of its
// balance text is below that of the alarm level.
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
    // A record keeps its colour (unpaid red, a negative quantity green) when the rows move; the stock
    // list's colours are its alarm, read again against the current threshold.
    if (AppState::instance().m_nModule == ModuleStock) {
        ApplyStockAlarm();
    }
}
