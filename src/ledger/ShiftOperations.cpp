/*
 * Keeps the shifts of each till: opening one, moving cash during it, reporting on it while open
 * and closing it with a stored report under a Z number, then reading closed reports back. The open
 * shift is read by readOpenShift; openShift, moveCash and closeShift each run in a BookTransaction
 * and hold the receipt numbers' lock before reading it, so what they read stays as it is until
 * they end. computeReport totals the shift's receipts and cash moves; closeShift stores the report
 * as compact JSON with the shift, and readReports turns stored JSON back into reports with
 * fromJson. currentShift and readReports give an empty result when the book has no shift tables.
 */
#include "ledger/ShiftOperations.h"

#include "config/Fen.h"
#include "db/DateText.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/ReceiptStatements.h"
#include "db/ShiftStatements.h"
#include "ledger/BookTransaction.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// The state is reset first, so a till with no open shift gets open false; only the first row is
// read, its columns giving id, opening time, who opened and the float.
QString readOpenShift(const QSqlDatabase& db, const QString& till, ShiftState* state)
{
    *state = ShiftState();
    QSqlQuery query;
    if (!runQuery(db, ShiftStatements::openShiftOf(till), &query)) {
        return EngineError::describe(query.lastError());
    }
    if (query.next()) {
        state->open = true;
        state->id = query.value(0).toLongLong();
        state->opened = query.value(1).toString();
        state->openedBy = query.value(2).toString();
        state->openingFloat = query.value(3).toLongLong();
    }
    return QString();
}

// The figures of open shift `state` of `till` from its receipts and cash moves.
QString computeReport(const QSqlDatabase& db, const QString& till, const ShiftState& state, ShiftReport* report)
{
    *report = ShiftReport();
    // found is true even for a shift with no receipts: its figures then stay zero.
    report->found = true;
    report->shift = state.id;
    report->till = till;
    report->opened = state.opened;
    report->openedBy = state.openedBy;
    report->openingFloat = state.openingFloat;
    QSqlQuery receipts;
    if (!runQuery(db, ShiftStatements::receiptsOf(state.id), &receipts)) {
        return EngineError::describe(receipts.lastError());
    }
    QMap<QString, CashierTotals> byCashier;
    while (receipts.next()) {
        const QString cashier = receipts.value(0).toString();
        const qint64 total = receipts.value(1).toLongLong();
        const qint64 cash = receipts.value(3).toLongLong();
        // Totals are grouped by cashier in a QMap, so report->cashiers lists cashiers in the order
        // of their names.
        CashierTotals& totals = byCashier[cashier];
        totals.cashier = cashier;
        // A receipt whose column 7 is non-null and above zero is a refund: it is counted only in
        // the refund figures and skipped for sales.
        if (!receipts.value(7).isNull() && receipts.value(7).toLongLong() > 0) {
            // A refund: its total and cash are what was paid back, negative.
            ++report->refundReceipts;
            // Subtracting the negative amounts makes the refund figures positive: a refund stored
            // with a total of −500 adds 500 to refunds and to its cashier's refunds.
            report->refunds -= total;
            report->cashRefunds -= cash;
            report->cardRefunds -= receipts.value(4).toLongLong();
            report->scanRefunds -= receipts.value(5).toLongLong();
            totals.refunds -= total;
            continue;
        }
        ++report->receipts;
        report->sales += total;
        report->discounts += receipts.value(2).toLongLong();
        // Column 6 is taken off the receipt's cash: cash of 1000 with 200 in column 6 adds 800 to
        // cashSales.
        report->cashSales += cash - receipts.value(6).toLongLong();
        report->card += receipts.value(4).toLongLong();
        report->scan += receipts.value(5).toLongLong();
        ++totals.receipts;
        totals.sales += total;
    }
    report->cashiers = byCashier.values();
    QSqlQuery moves;
    if (!runQuery(db, ShiftStatements::cashMovesOf(state.id), &moves)) {
        return EngineError::describe(moves.lastError());
    }
    while (moves.next()) {
        const qint64 amount = moves.value(0).toLongLong();
        (amount >= 0 ? report->cashIn : report->cashOut) += std::abs(amount);
    }
    return QString();
}

QJsonObject toJson(const ShiftReport& r)
{
    QJsonArray cashiers;
    for (const CashierTotals& c : r.cashiers) {
        cashiers.append(QJsonObject{{QStringLiteral("cashier"), c.cashier},
                                    {QStringLiteral("receipts"), c.receipts},
                                    {QStringLiteral("sales"), c.sales},
                                    {QStringLiteral("refunds"), c.refunds}});
    }
    // expectedCash and difference are stored as computed when the report is written; fromJson
    // reads back expectedCash only, as expectedAtClose.
    return {{QStringLiteral("shift"), r.shift},
            {QStringLiteral("z"), r.zNumber},
            {QStringLiteral("till"), r.till},
            {QStringLiteral("opened"), r.opened},
            {QStringLiteral("openedBy"), r.openedBy},
            {QStringLiteral("closed"), r.closed},
            {QStringLiteral("closedBy"), r.closedBy},
            {QStringLiteral("float"), r.openingFloat},
            {QStringLiteral("receipts"), r.receipts},
            {QStringLiteral("refundReceipts"), r.refundReceipts},
            {QStringLiteral("sales"), r.sales},
            {QStringLiteral("discounts"), r.discounts},
            {QStringLiteral("refunds"), r.refunds},
            {QStringLiteral("cashSales"), r.cashSales},
            {QStringLiteral("cashRefunds"), r.cashRefunds},
            {QStringLiteral("card"), r.card},
            {QStringLiteral("scan"), r.scan},
            {QStringLiteral("cardRefunds"), r.cardRefunds},
            {QStringLiteral("scanRefunds"), r.scanRefunds},
            {QStringLiteral("cashIn"), r.cashIn},
            {QStringLiteral("cashOut"), r.cashOut},
            {QStringLiteral("cashiers"), cashiers},
            {QStringLiteral("counted"), r.counted},
            {QStringLiteral("countedCash"), r.countedCash},
            {QStringLiteral("countedNotes"), r.countedNotes},
            {QStringLiteral("expectedCash"), r.expectedCash()},
            {QStringLiteral("difference"), r.difference()}};
}

ShiftReport fromJson(const QString& text)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    // JSON numbers are doubles, so amounts are cut to qint64; a missing key gives 0.
    const auto fen = [&o](const char* key) { return qint64(o.value(QLatin1String(key)).toDouble()); };
    const auto string = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    ShiftReport r;
    // Text that does not parse to an object gives an empty one, so the report has found false and
    // zero figures.
    r.found = !o.isEmpty();
    r.shift = fen("shift");
    r.zNumber = fen("z");
    r.till = string("till");
    r.opened = string("opened");
    r.openedBy = string("openedBy");
    r.closed = string("closed");
    r.closedBy = string("closedBy");
    r.openingFloat = fen("float");
    r.receipts = fen("receipts");
    r.refundReceipts = fen("refundReceipts");
    r.sales = fen("sales");
    r.discounts = fen("discounts");
    r.refunds = fen("refunds");
    r.cashSales = fen("cashSales");
    r.cashRefunds = fen("cashRefunds");
    r.card = fen("card");
    r.scan = fen("scan");
    r.cardRefunds = fen("cardRefunds");
    r.scanRefunds = fen("scanRefunds");
    r.cashIn = fen("cashIn");
    r.cashOut = fen("cashOut");
    for (const QJsonValue& value : o.value(QStringLiteral("cashiers")).toArray()) {
        const QJsonObject c = value.toObject();
        r.cashiers.append({c.value(QStringLiteral("cashier")).toString(),
                           qint64(c.value(QStringLiteral("receipts")).toDouble()),
                           qint64(c.value(QStringLiteral("sales")).toDouble()),
                           qint64(c.value(QStringLiteral("refunds")).toDouble())});
    }
    r.counted = o.value(QStringLiteral("counted")).toBool();
    r.countedCash = fen("countedCash");
    r.countedNotes = string("countedNotes");
    // expectedAtClose is set only when the stored report has the key; otherwise it keeps its
    // default.
    if (o.contains(QStringLiteral("expectedCash"))) {
        r.expectedAtClose = fen("expectedCash");
    }
    return r;
}

QString readReports(const QSqlDatabase& db, const ListQuery& statement, QList<ShiftReport>* reports)
{
    reports->clear();
    bool exist = false;
    // Without the shift tables no error and no reports are returned.
    QString error = ReceiptStatements::hasShiftTables(db, &exist);
    if (!error.isEmpty() || !exist) {
        return error;
    }
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return EngineError::describe(query.lastError());
    }
    while (query.next()) {
        // The first column of each row is a report stored as JSON.
        reports->append(fromJson(query.value(0).toString()));
    }
    return QString();
}
} // namespace

namespace ShiftOperations
{
QString currentShift(const QSqlDatabase& db, const QString& till, ShiftState* state)
{
    *state = ShiftState();
    bool exist = false;
    const QString error = ReceiptStatements::hasShiftTables(db, &exist);
    return !error.isEmpty() || !exist ? error : readOpenShift(db, till, state);
}

QString
shiftForReceipt(const QSqlDatabase& db, const QString& till, const QString& cashier, const QString& date, qint64* shift)
{
    ShiftState state;
    // When the till has no open shift, one is opened with a float of 0, so the receipt always gets
    // a shift id; *shift starts as the read id, 0 when none, and the insert overwrites it.
    QString error = readOpenShift(db, till, &state);
    *shift = state.id;
    if (error.isEmpty() && !state.open) {
        error = execInsert(db, ShiftStatements::insertShift(till, date, cashier, 0), shift);
    }
    return error;
}

namespace
{
// The open shift of `till`, read under the lock every receipt is numbered under: no receipt of the till
// slips in before the transaction ends, and Z numbers are taken one after the other.
QString lockOpenShift(const QSqlDatabase& db, const QString& till, ShiftState* state)
{
    const QString error = holdLock(db, ReceiptStatements::lockNumbers(Dialect::engineOf(db)));
    return error.isEmpty() ? currentShift(db, till, state) : error;
}
} // namespace

Outcome
openShift(const QSqlDatabase& db, const QString& till, const QString& cashier, const QString& date, qint64 openingFloat)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        // The lock comes before the check for an open shift, so two tills opening at once cannot
        // both see none and both insert.
        QString error = holdLock(database, ReceiptStatements::lockNumbers(Dialect::engineOf(database)));
        if (error.isEmpty()) {
            error = ReceiptStatements::ensureTables(database);
        }
        ShiftState state;
        if (error.isEmpty()) {
            error = readOpenShift(database, till, &state);
        }
        if (error.isEmpty() && state.open) {
            // A till keeps at most one open shift: the existing one is not touched.
            return Outcome::refusal(Outcome::ShiftOpen);
        }
        qint64 id = 0;
        if (error.isEmpty()) {
            error = execInsert(database, ShiftStatements::insertShift(till, date, cashier, openingFloat), &id);
        }
        return Outcome::fromError(error);
    });
}

Outcome moveCash(const QSqlDatabase& db,
                 const QString& till,
                 const QString& cashier,
                 const QString& date,
                 qint64 amount,
                 const QString& reason)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        ShiftState state;
        // The shift stays locked until the move is written, so it cannot be closed in between.
        QString error = lockOpenShift(database, till, &state);
        if (error.isEmpty() && !state.open) {
            return Outcome::refusal(Outcome::NoOpenShift);
        }
        if (error.isEmpty()) {
            error = execStatement(database, ShiftStatements::insertCashMove(state.id, date, cashier, amount, reason));
        }
        return Outcome::fromError(error);
    });
}

QString readXReport(const QSqlDatabase& db, const QString& till, const QString& now, ShiftReport* report)
{
    *report = ShiftReport();
    ShiftState state;
    QString error = currentShift(db, till, &state);
    if (error.isEmpty() && state.open) {
        // The X report writes nothing: `now` only marks when its figures were taken. Without an
        // open shift, report stays as ShiftReport().
        error = computeReport(db, till, state, report);
        report->closed = now;
    }
    return error;
}

ShiftCloseOutcome closeShift(const QSqlDatabase& db,
                             const QString& till,
                             const QString& cashier,
                             const QString& date,
                             qint64 countedCash,
                             const QString& countedNotes)
{
    ShiftCloseOutcome result;
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = ShiftCloseOutcome();
        ShiftState state;
        QString error = lockOpenShift(database, till, &state);
        if (error.isEmpty() && !state.open) {
            return Outcome::refusal(Outcome::NoOpenShift);
        }
        if (error.isEmpty()) {
            error = computeReport(database, till, state, &result.report);
        }
        QVariant next;
        if (error.isEmpty()) {
            // The next Z number is read under the numbers lock, so two closings take one number
            // after the other.
            error = queryFirstValue(database, ShiftStatements::nextZNumber(), &next);
        }
        // The figures are filled even after an error, but are then neither written nor returned,
        // as the report is reset below.
        ShiftReport& report = result.report;
        report.zNumber = next.toLongLong();
        report.closed = date;
        report.closedBy = cashier;
        report.counted = true;
        report.countedCash = countedCash;
        report.countedNotes = countedNotes;
        // The expected cash is fixed at close, so a stored report keeps it as it was at closing.
        report.expectedAtClose = report.expectedCash();
        // The JSON is built whatever the error, but written only when every step was done.
        const QString stored = QString::fromUtf8(QJsonDocument(toJson(report)).toJson(QJsonDocument::Compact));
        if (error.isEmpty()) {
            error
                = execStatement(database, ShiftStatements::closeShift(state.id, date, cashier, report.zNumber, stored));
        }
        return Outcome::fromError(error);
    });
    result.kind = outcome.kind;
    result.rule = outcome.rule;
    result.reason = outcome.reason;
    // A refused or failed close returns no figures.
    if (!outcome.done()) {
        result.report = ShiftReport();
    }
    return result;
}

QString closedReports(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<ShiftReport>* reports)
{
    // The end is the start of the day after `to`, so the whole of the last day is included, and
    // `from` counts from its own start.
    return readReports(
        db, ShiftStatements::closedBetween(DateText::dayStart(from), DateText::dayStart(to.addDays(1))), reports);
}

QString readZReport(const QSqlDatabase& db, qint64 zNumber, ShiftReport* report)
{
    QList<ShiftReport> found;
    const QString error = readReports(db, ShiftStatements::closedReport(zNumber), &found);
    *report = found.value(0);
    return error;
}

QString recordTotal(const QSqlDatabase& db, qint64 shift, qint64* total)
{
    QVariant sum;
    const QString error = queryFirstValue(db, ShiftStatements::recordMoneyOf(shift), &sum);
    *total = Fen::fromDouble(sum.toDouble());
    return error;
}
} // namespace ShiftOperations
