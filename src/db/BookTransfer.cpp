/*
 * Copies a whole book between a SQLite book file and a PostgreSQL server book, or writes a file
 * book out as a server script of SQL and COPY blocks. serverToFile fills a new file inside one
 * read-only repeatable-read snapshot of the server, with its indexes dropped and made again after
 * the rows. fileToServer reads the file in one read transaction and, in one server transaction,
 * either prepares an upload target or keeps today's users for a restore, then truncates, refills
 * and announces the change once. copyBook moves each table through copyRows, carries its counter
 * and compares row counts and sums on both sides, and the counter tables follow the eight.
 */
#include "db/BookTransfer.h"

#include "db/BookChanges.h"
#include "db/BookSchema.h"
#include "db/EngineError.h"
#include "db/EngineHandles.h"
#include "db/ReceiptStatements.h"
#include "db/ServerCopy.h"
#include "db/ServerGuard.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariantList>
#include <array>
#include <charconv>
#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace
{
// USER is the one table whose name is also an SQL keyword, so it alone is quoted, the way the
// schema writes it.
QString quotedTable(const QString& table)
{
    return table == QLatin1String("USER") ? QStringLiteral("\"USER\"") : table;
}

bool isCatalogue(const QString& table)
{
    return BookSchema::catalogueTables().contains(table);
}

bool isRecordTable(const QString& table)
{
    return table == QLatin1String("BUY_IN") || table == QLatin1String("SALE_OUT");
}

bool isServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// Quotes every column so that "date" and "user" stay names on either engine; for table2 this gives
// "id", "row1", "row2", "row3", "row4".
QString columnList(const QString& table)
{
    QStringList quoted;
    for (const QString& column : BookSchema::columns(table)) {
        quoted.append(QLatin1Char('"') + column + QLatin1Char('"'));
    }
    return quoted.join(QStringLiteral(", "));
}

// Every row of a table in the order it was made: by rowid in a file, by id or entry order on a server.
QString readAllStatement(const QSqlDatabase& db, const QString& table)
{
    // A file keeps creation order in its rowid. On a server an updated row moves, so catalogue
    // tables are ordered by their entry-order column and all other tables by id.
    const QString order = !isServer(db)        ? QStringLiteral("rowid")
                          : isCatalogue(table) ? BookSchema::entryOrderColumn()
                                               : QStringLiteral("id");
    return QStringLiteral("select %1 from %2 order by %3").arg(columnList(table), quotedTable(table), order);
}

// What a copy of a table must agree on with its source.
struct Totals {
    qint64 rows = 0;
    // Stays 0 for catalogue tables, which are not summed by id; the two sums below stay 0 for
    // every table except BUY_IN and SALE_OUT.
    qint64 idSum = 0;
    double numberSum = 0;
    double moneySum = 0;
};

// Builds one aggregate whose width depends on the table. A catalogue table gets count(*) alone,
// ADDRESS adds the id sum, and BUY_IN and SALE_OUT also add the quantity and amount sums, so
// value(1) to value(3) are read only when they were asked for. coalesce turns the sums of an empty
// table into 0.
bool readTotals(const QSqlDatabase& db, const QString& table, Totals* totals, QSqlError* error)
{
    QString sums = QStringLiteral("count(*)");
    if (!isCatalogue(table)) {
        sums += QStringLiteral(", coalesce(sum(id), 0)");
    }
    if (isRecordTable(table)) {
        sums += QStringLiteral(", coalesce(sum(number), 0.0), coalesce(sum(money), 0.0)");
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // An aggregate without GROUP BY always returns one row, so a missing row means the query
    // failed.
    if (!query.exec(QStringLiteral("select %1 from %2").arg(sums, quotedTable(table))) || !query.next()) {
        *error = query.lastError();
        return false;
    }
    totals->rows = query.value(0).toLongLong();
    totals->idSum = isCatalogue(table) ? 0 : query.value(1).toLongLong();
    totals->numberSum = isRecordTable(table) ? query.value(2).toDouble() : 0;
    totals->moneySum = isRecordTable(table) ? query.value(3).toDouble() : 0;
    return true;
}

// Sums of floating-point values added in another order may differ in their last bits only.
bool closeEnough(double a, double b)
{
    // A relative tolerance with a floor of 1: sums near 1,000,000 may differ by up to 0.001, and
    // sums below 1 by up to 1e-9.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

QString totalsDiffer(const QString& table, const Totals& source, const Totals& copy)
{
    // Row counts and id sums must match exactly; only the floating-point sums get the tolerance.
    if (source.rows == copy.rows && source.idSum == copy.idSum && closeEnough(source.numberSum, copy.numberSum)
        && closeEnough(source.moneySum, copy.moneySum)) {
        return QString();
    }
    return QStringLiteral(
               "数据表 %1 复制后与原帐本不一致（原有 %2 行，复制后 %3 行；数量合计 %4 / %5，金额合计 %6 / %7）")
        .arg(table)
        .arg(source.rows)
        .arg(copy.rows)
        .arg(source.numberSum, 0, 'f', 2)
        .arg(copy.numberSum, 0, 'f', 2)
        .arg(source.moneySum, 0, 'f', 2)
        .arg(copy.moneySum, 0, 'f', 2);
}

// Inserts rows many at a time: one round trip to a server carries a few thousand values.
class BatchInsert
{
public:
    // Rows per statement keep each statement near 8000 values: BUY_IN's 10 columns give 800 rows,
    // and ADDRESS's 12 give 666 rows (7992 values). m_full is tied to the connection here so that
    // the full-size statement can be prepared once and reused.
    BatchInsert(const QSqlDatabase& db, const QString& table)
        : m_db(db)
        , m_table(table)
        , m_columns(BookSchema::columns(table).size())
        , m_rowsPerStatement(std::max(1, 8000 / m_columns))
        , m_full(m_db)
    {
    }

    // Buffers one row's values and executes only when a full statement's worth is held; the
    // remainder waits for the caller's final flush().
    bool add(const QSqlQuery& source)
    {
        for (int column = 0; column < m_columns; ++column) {
            m_values.append(source.value(column));
        }
        return m_values.size() < m_rowsPerStatement * m_columns || flush();
    }

    bool flush()
    {
        if (m_values.isEmpty()) {
            return true;
        }
        // The buffer holds whole rows only, so this division is exact; only the last flush of a
        // table can be shorter than a full batch.
        const int rows = static_cast<int>(m_values.size() / m_columns);
        QSqlQuery partial(m_db);
        // A full batch reuses m_full, which is prepared once and marked only after that prepare
        // succeeded. A shorter final batch is prepared fresh in its own query: for example, 1000
        // BUY_IN rows run one 800-row statement and then one 200-row statement.
        QSqlQuery& query = rows == m_rowsPerStatement ? m_full : partial;
        if (rows != m_rowsPerStatement || !m_fullPrepared) {
            if (!query.prepare(statement(rows))) {
                m_error = query.lastError();
                return false;
            }
            m_fullPrepared = m_fullPrepared || rows == m_rowsPerStatement;
        }
        for (const QVariant& value : std::as_const(m_values)) {
            query.addBindValue(value);
        }
        // The values are dropped before the exec, so a failed batch is not kept; callers stop at
        // the first false.
        m_values.clear();
        if (!query.exec()) {
            m_error = query.lastError();
            return false;
        }
        return true;
    }

    QSqlError error() const { return m_error; }

private:
    // For two table2 rows this gives insert into table2 ("id", "row1", "row2", "row3", "row4")
    // values (?,?,?,?,?),(?,?,?,?,?).
    QString statement(int rows) const
    {
        const QString row
            = QLatin1Char('(') + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(quotedTable(m_table), columnList(m_table), QStringList(rows, row).join(QLatin1Char(',')));
    }

    QSqlDatabase m_db;
    QString m_table;
    int m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    QVariantList m_values;
    QSqlError m_error;
};

// How a column's values travel between the engines: text, a number (quantities and amounts, doubles kept
// exact), a whole number (ids).
enum class ColumnKind { Text, Number, WholeNumber };

// Decided by column name alone, in the column order that COPY lines and insert parameters follow:
// id is a whole number, number and money are numbers, and everything else is text.
std::vector<ColumnKind> columnKinds(const QString& table)
{
    std::vector<ColumnKind> kinds;
    for (const QString& column : BookSchema::columns(table)) {
        kinds.push_back(column == QLatin1String("id") ? ColumnKind::WholeNumber
                        : column == QLatin1String("number") || column == QLatin1String("money") ? ColumnKind::Number
                                                                                                : ColumnKind::Text);
    }
    return kinds;
}

// Describes the file connection's latest error from its result code and message.
QString fileError(sqlite3* file)
{
    return EngineError::describe(sqlite3_errcode(file), QString::fromUtf8(sqlite3_errmsg(file)));
}

// A server's rows into a book file: read with COPY … TO STDOUT and written through SQLite's own
// interface, one prepared insert stepped per row, each value bound as the file's column holds it
// (quantities and amounts as numbers: the server writes every double in its shortest exact form) and
// texts bound where they lie in COPY's line, not copied first.
bool copyServerRowsToFile(const QSqlDatabase& from,
                          const QSqlDatabase& to,
                          const QString& table,
                          const BookTransfer::Pause& betweenPieces,
                          QString* error)
{
    // These are the raw handles behind the Qt connections; if either one is missing, that side is
    // not open.
    sqlite3* file = EngineHandles::fileHandle(to);
    pg_conn* server = EngineHandles::serverHandle(from);
    if (!file || !server) {
        *error = EngineError::bookNotOpen();
        return false;
    }
    const QStringList columns = BookSchema::columns(table);
    const QByteArray sql = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(quotedTable(table),
                                    columnList(table),
                                    QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt* insert = nullptr;
    // One insert is prepared for the table and stepped once per row; the guard below finalizes it
    // on every return.
    if (sqlite3_prepare_v2(file, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK) {
        *error = fileError(file);
        return false;
    }
    const auto finalize = qScopeGuard([insert] { sqlite3_finalize(insert); });
    const std::vector<ColumnKind> kinds = columnKinds(table);
    // betweenPieces runs after every 4096th row, for example after rows 4096 and 8192 of a table.
    constexpr qint64 PieceRows = 4096;
    qint64 rows = 0;
    return ServerCopy::copyOut(
        server,
        readAllStatement(from, table).toUtf8(),
        [&](const std::vector<QByteArrayView>& fields, QString* failure) {
            // A line shorter than the column list leaves the later parameters unbound, and an
            // unbound parameter (they are cleared after each row) inserts NULL.
            for (int column = 0; column < int(kinds.size()) && column < int(fields.size()); ++column) {
                const QByteArrayView text = fields[size_t(column)];
                const char* end = text.data() + text.size();
                // A null view binds NULL, while an empty but non-null view binds an empty text, so
                // the two stay distinct.
                if (text.isNull()) {
                    sqlite3_bind_null(insert, column + 1);
                } else if (kinds[size_t(column)] == ColumnKind::WholeNumber) {
                    qint64 value = 0;
                    std::from_chars(text.data(), end, value);
                    sqlite3_bind_int64(insert, column + 1, value);
                } else if (kinds[size_t(column)] == ColumnKind::Number) {
                    double value = 0;
                    std::from_chars(text.data(), end, value);
                    sqlite3_bind_double(insert, column + 1, value);
                } else {
                    // SQLITE_STATIC binds the text without copying it; the row is stepped before
                    // the callback returns, while the line is still there.
                    sqlite3_bind_text(insert, column + 1, text.data(), int(text.size()), SQLITE_STATIC);
                }
            }
            // Any result other than SQLITE_DONE ends the COPY with the file's error.
            if (sqlite3_step(insert) != SQLITE_DONE) {
                *failure = fileError(file);
                return false;
            }
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert); // the texts were bound in place, in a line that is freed next
            if (betweenPieces && ++rows % PieceRows == 0) {
                betweenPieces();
            }
            return true;
        },
        error);
}

// A book file's rows onto a server: read through SQLite's own interface and handed to the server with
// COPY … FROM STDIN, quantities and amounts in their shortest exact form.
bool copyFileRowsToServer(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table, QString* error)
{
    sqlite3* file = EngineHandles::fileHandle(from);
    pg_conn* server = EngineHandles::serverHandle(to);
    if (!file || !server) {
        *error = EngineError::bookNotOpen();
        return false;
    }
    // Reads in rowid order, which is the order the file made the rows.
    const QByteArray select = readAllStatement(from, table).toUtf8();
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(file, select.constData(), int(select.size()), &rows, nullptr) != SQLITE_OK) {
        *error = fileError(file);
        return false;
    }
    const auto finalize = qScopeGuard([rows] { sqlite3_finalize(rows); });
    const std::vector<ColumnKind> kinds = columnKinds(table);
    // The COPY is started before the first row and finished after the last; any false return ends
    // the copy.
    ServerCopy::CopyIn copy(server, quotedTable(table).toUtf8(), columnList(table).toUtf8());
    if (!copy.start(error)) {
        return false;
    }
    // These buffers are reused for every row. Each field points into its column's digit buffer or
    // into SQLite's own text, which stays valid only until the next step, so addRow gets the row
    // before that step.
    std::vector<QByteArrayView> fields(kinds.size());
    std::vector<std::array<char, 32>> numbers(kinds.size());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
        for (int column = 0; column < int(kinds.size()); ++column) {
            const int type = sqlite3_column_type(rows, column);
            char* digits = numbers[size_t(column)].data();
            if (type == SQLITE_NULL) {
                fields[size_t(column)] = QByteArrayView();
            } else if (kinds[size_t(column)] != ColumnKind::Text && type == SQLITE_INTEGER) {
                // 32 bytes hold any 64-bit integer (at most 20 characters) and the shortest exact
                // form of any double.
                const auto written = std::to_chars(digits, digits + 32, sqlite3_column_int64(rows, column));
                fields[size_t(column)] = QByteArrayView(digits, written.ptr - digits);
            } else if (kinds[size_t(column)] != ColumnKind::Text && type == SQLITE_FLOAT) {
                const auto written = std::to_chars(digits, digits + 32, sqlite3_column_double(rows, column));
                fields[size_t(column)] = QByteArrayView(digits, written.ptr - digits);
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
                // A null text pointer becomes an empty literal, so the field stays a non-null view
                // and is not sent as NULL.
                fields[size_t(column)] = QByteArrayView(text ? text : "", sqlite3_column_bytes(rows, column));
            }
        }
        if (!copy.addRow(fields, error)) {
            return false;
        }
    }
    // The loop also stops on an error code; only SQLITE_DONE means every row was read.
    if (step != SQLITE_DONE) {
        *error = fileError(file);
        return false;
    }
    return copy.finish(error);
}

// Copies one table; false with the reason of whichever side failed. `betweenPieces` (from a server into a
// file) runs every few thousand rows.
bool copyRows(const QSqlDatabase& from,
              const QSqlDatabase& to,
              const QString& table,
              const BookTransfer::Pause& betweenPieces,
              QString* error)
{
    // There are three ways. Server to file, and file to an unguarded server, go through COPY and
    // SQLite's own interface; any other pair reads with a query and writes through BatchInsert.
    if (isServer(from) && !isServer(to)) {
        return copyServerRowsToFile(from, to, table, betweenPieces, error);
    }
    // A server refuses COPY FROM into tables under row-level security (a guarded book): rows then go in
    // as inserts.
    if (!isServer(from) && isServer(to) && !ServerGuard::isGuarded(to)) {
        return copyFileRowsToServer(from, to, table, error);
    }
    QSqlQuery source(from);
    source.setForwardOnly(true);
    if (!source.exec(readAllStatement(from, table))) {
        *error = EngineError::describe(source.lastError());
        return false;
    }
    BatchInsert insert(to, table);
    while (source.next()) {
        if (!insert.add(source)) {
            *error = EngineError::describe(insert.error());
            return false;
        }
    }
    // A read that ends early shows up here, rather than only later as a mismatch in the totals.
    if (source.lastError().isValid()) {
        *error = EngineError::describe(source.lastError());
        return false;
    }
    // Writes the rows left over after the last full batch.
    if (!insert.flush()) {
        *error = EngineError::describe(insert.error());
        return false;
    }
    return true;
}

// The last number a table's counter handed out (0 when none).
bool readCounter(const QSqlDatabase& db, const QString& table, qint64* value, QSqlError* error)
{
    // On a server, the sequence of the id column is asked for its last value, which is NULL before
    // its first use. In a file, sqlite_sequence has no row for a table before its first insert.
    // coalesce turns both into 0.
    QSqlQuery query(db);
    const bool ok
        = isServer(db)
              ? query.prepare(
                  QStringLiteral("select coalesce(pg_sequence_last_value(pg_get_serial_sequence(?, 'id')), 0)"))
              : query.prepare(QStringLiteral("select coalesce(max(seq), 0) from sqlite_sequence where name = ?"));
    // pg_get_serial_sequence reads its argument as a possibly quoted identifier, so USER is passed
    // quoted to keep its case; sqlite_sequence stores the plain name.
    query.addBindValue(isServer(db) ? quotedTable(table) : table);
    if (!ok || !query.exec() || !query.next()) {
        *error = query.lastError();
        return false;
    }
    *value = query.value(0).toLongLong();
    return true;
}

// Makes the counter go on after `value` (and after every id the table holds).
bool writeCounter(const QSqlDatabase& db, const QString& table, qint64 value, QSqlError* error)
{
    QSqlQuery query(db);
    if (isServer(db)) {
        // setval goes to the greatest of the value, the largest copied id and 1, and is_called is
        // false only when both of the first two are 0. So an empty table without history hands out
        // 1 next; with value 50 and ids up to 40 the next id is 51; with value 0 and ids up to 40
        // it is 41.
        query.prepare(QStringLiteral("select setval(pg_get_serial_sequence(?, 'id'), "
                                     "greatest(?, (select coalesce(max(id), 0) from %1), 1), "
                                     "greatest(?, (select coalesce(max(id), 0) from %1)) > 0)")
                          .arg(quotedTable(table)));
        query.addBindValue(quotedTable(table));
        query.addBindValue(value);
        query.addBindValue(value);
    } else {
        // The inserts with their ids have set the counter to the largest id; it only ever goes up. An
        // empty table has no counter row yet.
        query.prepare(QStringLiteral("update sqlite_sequence set seq = max(seq, ?) where name = ?"));
        query.addBindValue(value);
        query.addBindValue(table);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
        // No row is updated when the table has no counter row yet, and a value of 0 needs none.
        if (query.numRowsAffected() > 0 || value == 0) {
            return true;
        }
        // For example, a source whose counter reached 30 but whose rows were all deleted: the
        // empty copy gets a counter row of 30, so its next id is 31.
        query.prepare(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"));
        query.addBindValue(table);
        query.addBindValue(value);
    }
    if (!query.exec()) {
        *error = query.lastError();
        return false;
    }
    return true;
}

// Copies every table with its counter and compares the totals of source and copy. `skipUsers` leaves the
// target's user table to the caller.
bool copyBook(const QSqlDatabase& from,
              const QSqlDatabase& to,
              bool skipUsers,
              QString* error,
              const BookTransfer::Pause& betweenPieces = {})
{
    // For each table: first the rows, then the counter (for tables with an id), then the totals of
    // both sides. The counter follows the rows because the server form of writeCounter also looks
    // at the largest copied id. The first failure or difference stops the copy.
    QSqlError engine;
    for (const QString& table : BookSchema::tableNames()) {
        if (skipUsers && table == QLatin1String("USER")) {
            continue;
        }
        qint64 counter = 0;
        Totals source;
        Totals copy;
        if (!copyRows(from, to, table, betweenPieces, error)) {
            return false;
        }
        if ((!isCatalogue(table)
             && (!readCounter(from, table, &counter, &engine) || !writeCounter(to, table, counter, &engine)))
            || !readTotals(from, table, &source, &engine) || !readTotals(to, table, &copy, &engine)) {
            *error = EngineError::describe(engine);
            return false;
        }
        *error = totalsDiffer(table, source, copy);
        // totalsDiffer is empty when the totals agree, so *error stays empty after a table that
        // matched.
        if (!error->isEmpty()) {
            return false;
        }
    }
    return true;
}

// The rows of counter table `table` of `from` in the order of its first column, with those of its columns
// `from` has (a book of an earlier version lacks some), quoted, in *columns.
bool readCounterRows(const QSqlDatabase& from,
                     const ReceiptStatements::CounterTable& table,
                     QStringList* columns,
                     QSqlQuery* rows,
                     QString* error)
{
    // A query that returns no rows still gives the column names, so only the listed columns that
    // the source actually has are selected and inserted.
    QSqlQuery probe(from);
    if (!probe.exec(QStringLiteral("select * from %1 where 1 = 0").arg(table.name))) {
        *error = EngineError::describe(probe.lastError());
        return false;
    }
    columns->clear();
    for (const QString& column : table.columns) {
        if (probe.record().indexOf(column) >= 0) {
            columns->append(QLatin1Char('"') + column + QLatin1Char('"'));
        }
    }
    rows->setForwardOnly(true);
    // order by 1 sorts by the first selected column.
    if (!rows->exec(QStringLiteral("select %1 from %2 order by 1").arg(columns->join(QLatin1Char(',')), table.name))) {
        *error = EngineError::describe(rows->lastError());
        return false;
    }
    return true;
}

// The counter's tables (receipts, shifts, cash moves) of `from` replace those of `to`: a copy of a book
// holds its receipts and Z reports as the eight tables hold its records. A book without them copies to
// a book without them. Only columns both sides know are copied (a book of an earlier version lacks some).
bool copyCounterTables(const QSqlDatabase& from, const QSqlDatabase& to, QString* error)
{
    bool sourceHas = false;
    bool sourceHasShifts = false;
    bool targetHas = false;
    *error = ReceiptStatements::hasReceiptTables(from, &sourceHas);
    if (error->isEmpty()) {
        *error = ReceiptStatements::hasShiftTables(from, &sourceHasShifts);
    }
    if (error->isEmpty()) {
        *error = ReceiptStatements::hasReceiptTables(to, &targetHas);
    }
    if (!error->isEmpty()) {
        return false;
    }
    // If neither side has receipt tables, nothing is touched. If only the target has them, they
    // are made sure of and emptied below, and nothing is copied into them.
    if (!sourceHas && !targetHas) {
        return true;
    }
    *error = ReceiptStatements::ensureTables(to);
    if (!error->isEmpty()) {
        return false;
    }
    const QList<ReceiptStatements::CounterTable> tables = ReceiptStatements::counterTables();
    for (const ReceiptStatements::CounterTable& table : tables) {
        // Every counter table of the target is emptied before any row goes in.
        QSqlQuery clear(to);
        if (!clear.exec(QStringLiteral("delete from ") + table.name)) {
            *error = EngineError::describe(clear.lastError());
            return false;
        }
    }
    QSqlError engine;
    for (const ReceiptStatements::CounterTable& table : tables) {
        // A source that has receipt tables but no shift tables leaves SHIFT and CASH_MOVE empty in
        // the target.
        const bool shiftTable = table.name == QLatin1String("SHIFT") || table.name == QLatin1String("CASH_MOVE");
        if (!sourceHas || (shiftTable && !sourceHasShifts)) {
            continue;
        }
        QStringList columns;
        QSqlQuery rows(from);
        if (!readCounterRows(from, table, &columns, &rows, error)) {
            return false;
        }
        QSqlQuery insert(to);
        // Prepared once per table with one placeholder per copied column; bindValue fills them by
        // position for each row.
        insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(table.name,
                                columns.join(QLatin1Char(',')),
                                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        qint64 copied = 0;
        while (rows.next()) {
            for (int column = 0; column < columns.size(); ++column) {
                insert.bindValue(column, rows.value(column));
            }
            if (!insert.exec()) {
                *error = EngineError::describe(insert.lastError());
                return false;
            }
            ++copied;
        }
        if (rows.lastError().isValid()) {
            *error = EngineError::describe(rows.lastError());
            return false;
        }
        qint64 counter = 0;
        // The counter is carried over as for the eight tables, but only where the table has an id.
        if (table.hasId
            && (!readCounter(from, table.name, &counter, &engine) || !writeCounter(to, table.name, counter, &engine))) {
            *error = EngineError::describe(engine);
            return false;
        }
        QVariant count;
        *error = queryFirstValue(to, {QStringLiteral("select count(*) from ") + table.name, {}}, &count);
        // The target's row count must equal the number of rows inserted; the first mismatch ends
        // the copy.
        if (error->isEmpty() && count.toLongLong() != copied) {
            *error = QStringLiteral("表 %1 的复制与原帐本不一致（%2 行，复制后 %3 行）。")
                         .arg(table.name)
                         .arg(copied)
                         .arg(count.toLongLong());
        }
        if (!error->isEmpty()) {
            return false;
        }
    }
    return true;
}

bool exec(QSqlDatabase& db, const QString& sql, QSqlError* error)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        *error = query.lastError();
        return false;
    }
    return true;
}

// All eight tables go in one list, so a single truncate empties them together.
QString allTables()
{
    QStringList tables;
    for (const QString& table : BookSchema::tableNames()) {
        tables.append(quotedTable(table));
    }
    return tables.join(QStringLiteral(", "));
}

// An empty database gets the tables; a book must hold nothing a user made. Empty when the upload may go
// on; otherwise why not.
QString prepareUploadTarget(QSqlDatabase& server, QSqlError* engine)
{
    // A schema without any table counts as a new database: the server book is created with
    // serverStatements and the upload may go on.
    QSqlQuery query(server);
    if (!query.exec(QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                   "current_schema()"))
        || !query.next()) {
        *engine = query.lastError();
        return EngineError::describe(*engine);
    }
    if (query.value(0).toLongLong() == 0) {
        for (const QString& statement : BookSchema::serverStatements()) {
            if (!exec(server, statement, engine)) {
                return EngineError::describe(*engine);
            }
        }
        return QString();
    }
    QString detail;
    int code = 0;
    // A schema that has tables must be a server book of the right layout; anything else is
    // refused.
    if (BookSchema::checkLayout(server, &detail, &code) != BookSchema::LayoutCheck::Matches) {
        return EngineError::notAServerBook(server.databaseName(), detail);
    }
    // A guarded book is made with its administrator, who has a password.
    const QString otherUsers = ServerGuard::isGuarded(server)
                                   ? QStringLiteral("(select greatest(count(*) - 1, 0) from \"USER\")")
                                   : QStringLiteral("(select count(*) from \"USER\" where username <> 'admin' or "
                                                    "coalesce(code, '') <> '')");
    // USER counts only users that are data. On a guarded book that is everyone but one; otherwise
    // it is anyone other than admin with an empty code. So an unguarded book holding only admin
    // without a password counts 0, and the same admin with a password counts 1.
    QStringList counts;
    for (const QString& table : BookSchema::tableNames()) {
        counts.append(table == QLatin1String("USER")
                          ? otherUsers
                          : QStringLiteral("(select count(*) from %1)").arg(quotedTable(table)));
    }
    // One select adds all the counts. For example, 3 BUY_IN rows and nothing else give 3, and the
    // upload is refused.
    if (!query.exec(QStringLiteral("select ") + counts.join(QStringLiteral(" + "))) || !query.next()) {
        *engine = query.lastError();
        return EngineError::describe(*engine);
    }
    if (query.value(0).toLongLong() != 0) {
        return QStringLiteral("服务器上的数据库“%1”里已经有帐本数据，上传不会覆盖它，什么都没有改动。\n"
                              "请在服务器上准备一个新的空帐本数据库后再上传。")
            .arg(server.databaseName());
    }
    return QString();
}

// The QVariants keep each value as it was read, NULL included, for writeUsers to insert again.
struct User {
    QVariant name;
    QVariant role;
    QVariant code;
};

bool readUsers(const QSqlDatabase& db, QList<User>* users, QSqlError* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Read in id order, so the users go back in the order they were made.
    if (!query.exec(QStringLiteral("select username, power, code from \"USER\" order by id"))) {
        *error = query.lastError();
        return false;
    }
    while (query.next()) {
        users->append({query.value(0), query.value(1), query.value(2)});
    }
    return true;
}

// Today's users go in after the copied counter, in their order, as a restored book file gets them.
bool writeUsers(const QSqlDatabase& db, const QList<User>& users, QSqlError* error)
{
    // No ids are given; the server's counter, already moved past the file's by writeCounter, hands
    // them out.
    QSqlQuery query(db);
    for (const User& user : users) {
        query.prepare(QStringLiteral("insert into \"USER\" (username, power, code) values (?, ?, ?)"));
        query.addBindValue(user.name);
        query.addBindValue(user.role);
        query.addBindValue(user.code);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
    }
    return true;
}

// Runs `work` on a connection of its own to the book file `path`.
template <typename Work>
bool withFile(const QString& path, bool readOnly, QString* error, Work work)
{
    // Uses a uniquely named connection that is closed and removed on every path; *error is set
    // here only when the file does not open.
    const QString name = QStringLiteral("transfer-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        // The handle lives in this block so it is gone before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
        db.setDatabaseName(path);
        if (db.open()) {
            ok = work(db);
            db.close();
        } else {
            *error = EngineError::describe(db.lastError());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

namespace BookTransfer
{
// Builds the new file through createBookFile, which refuses an existing path, then fills it on one
// connection in one transaction.
bool serverToFile(const QSqlDatabase& server, const QString& file, QString* error, const Pause& betweenPieces)
{
    QString detail;
    if (!BookSchema::createBookFile(file, &detail)) {
        *error = detail;
        return false;
    }
    return withFile(file, false, error, [&](QSqlDatabase& target) {
        QSqlDatabase source = server;
        QSqlError engine;
        // The new file is seen by nobody until it is complete and checked: no journal while it is written.
        // Its indexes are made again after the rows are in, by sorting once instead of growing with every
        // row; a large page cache holds the tables while they grow, and the sorts stay in memory instead of
        // going through temporary files.
        const QStringList indexes = BookSchema::indexStatements();
        // A negative cache_size is in KiB, so -262144 is 256 MiB. The admin that createBookFile
        // made is deleted, so the server's users come in with their own ids.
        bool ready = exec(target, QStringLiteral("PRAGMA journal_mode=OFF"), &engine)
                     && exec(target, QStringLiteral("PRAGMA cache_size=-262144"), &engine)
                     && exec(target, QStringLiteral("PRAGMA temp_store=MEMORY"), &engine) && target.transaction()
                     && exec(target, QStringLiteral("delete from \"USER\""), &engine);
        for (const QString& index : indexes) {
            // The third word of "CREATE INDEX name ON …" is the index name, for example
            // BUY_IN_date. Once a step fails, && skips the remaining drops.
            ready
                = ready && exec(target, QStringLiteral("DROP INDEX ") + index.section(QLatin1Char(' '), 2, 2), &engine);
        }
        if (!ready) {
            *error = EngineError::describe(engine.isValid() ? engine : target.lastError());
            target.rollback();
            return false;
        }
        // One snapshot of the server for every table, whatever other tills write meanwhile.
        if (!source.transaction()
            || !exec(source, QStringLiteral("set transaction isolation level repeatable read, read only"), &engine)) {
            *error = EngineError::describe(engine.isValid() ? engine : source.lastError());
            // Either failure ends both transactions. The isolation level is set right after BEGIN,
            // before any query, as the server requires.
            source.rollback();
            target.rollback();
            return false;
        }
        // The users are copied too, and copyCounterTables runs only when the eight tables were
        // copied and checked.
        const bool copied
            = copyBook(source, target, false, error, betweenPieces) && copyCounterTables(source, target, error);
        source.rollback(); // it only read
        if (!copied) {
            target.rollback();
            return false;
        }
        // The indexes are made again inside the same transaction, with a pause before each one.
        for (const QString& index : indexes) {
            if (betweenPieces) {
                betweenPieces();
            }
            if (!exec(target, index, &engine)) {
                *error = EngineError::describe(engine);
                target.rollback();
                return false;
            }
        }
        if (!target.commit()) {
            *error = EngineError::describe(target.lastError());
            return false;
        }
        return true;
    });
}

bool fileToServer(const QString& file,
                  const QSqlDatabase& server,
                  ServerTarget target,
                  QString* error,
                  QStringList* withoutPassword)
{
    // Opens the file read-only.
    return withFile(file, true, error, [&](QSqlDatabase& source) {
        QSqlDatabase db = server;
        QSqlError engine;
        // One read transaction on the file: every table as of the same moment.
        source.transaction();
        // The file's read transaction is rolled back by this guard on every return, since it only
        // reads.
        const auto endRead = qScopeGuard([&source] { source.rollback(); });
        if (!db.transaction()) {
            *error = EngineError::describe(db.lastError());
            return false;
        }
        // Every failure after the server's BEGIN goes through here, so the server is rolled back
        // and keeps its earlier state.
        auto fail = [&](const QString& why) {
            *error = why;
            db.rollback();
            return false;
        };
        QList<User> users;
        // An upload needs a new or empty server book. Any other target keeps today's users, which
        // are read before the truncate removes them.
        if (target == ServerTarget::Upload) {
            const QString refusal = prepareUploadTarget(db, &engine);
            if (!refusal.isEmpty()) {
                return fail(refusal);
            }
        } else if (!readUsers(db, &users, &engine)) {
            return fail(EngineError::describe(engine));
        }
        // Truncating takes the book for itself until the commit: no other till reads it half-copied. The
        // copy is announced to the other tills once, at its end, not row by row.
        if (!exec(db, BookChangeStatements::quietRows(BookEngine::Server).sql, &engine)
            || !exec(db, QStringLiteral("truncate ") + allTables(), &engine)) {
            return fail(EngineError::describe(engine));
        }
        // On a restore the USER table is left out of copyBook. Its counter is taken from the file,
        // and today's users are then written after it, so their ids follow the file's highest.
        const bool keepUsers = target == ServerTarget::Restore;
        if (!copyBook(source, db, keepUsers, error) || !copyCounterTables(source, db, error)) {
            return fail(*error);
        }
        if (keepUsers) {
            qint64 counter = 0;
            if (!readCounter(source, QStringLiteral("USER"), &counter, &engine)
                || !writeCounter(db, QStringLiteral("USER"), counter, &engine) || !writeUsers(db, users, &engine)) {
                return fail(EngineError::describe(engine));
            }
        }
        // On a guarded book the copied users are adopted, and those still without a password are
        // handed back when the caller asked for them.
        if (ServerGuard::isGuarded(db)) {
            QStringList missing;
            const QString refusal = ServerGuard::adoptCopiedUsers(db, &missing);
            if (!refusal.isEmpty()) {
                return fail(refusal);
            }
            if (withoutPassword) {
                *withoutPassword = missing;
            }
        }
        // A single announcement for the whole book, made before the commit.
        if (!exec(db, BookChangeStatements::announceWholeBook(BookEngine::Server).sql, &engine)) {
            return fail(EngineError::describe(engine));
        }
        if (!db.commit()) {
            return fail(EngineError::describe(db.lastError()));
        }
        return true;
    });
}

namespace
{
// One row of `rows` (its first `columns` values) as a line of COPY's text format: tab between values, \N
// for NULL, backslash, tab, newline and carriage return escaped.
QByteArray copyLine(const QSqlQuery& rows, int columns)
{
    // A double goes out with 17 significant digits, which reads back as the same double: 0.1
    // becomes 0.10000000000000001.
    QByteArray line;
    for (int column = 0; column < columns; ++column) {
        if (column > 0) {
            line += '\t';
        }
        const QVariant value = rows.value(column);
        if (value.isNull()) {
            line += "\\N";
        } else if (value.typeId() == QMetaType::Double) {
            line += QByteArray::number(value.toDouble(), 'g', 17);
        } else {
            // Escapes byte by byte over UTF-8. The bytes of multi-byte characters are never these
            // ASCII values, so they pass through unchanged.
            for (const char c : value.toString().toUtf8()) {
                switch (c) {
                case '\\':
                    line += "\\\\";
                    break;
                case '\t':
                    line += "\\t";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                case '\r':
                    line += "\\r";
                    break;
                default:
                    line += c;
                }
            }
        }
    }
    return line + '\n';
}

// The counter's tables of the book file `source` (when it has them) as statements and COPY blocks of
// the script, their counters set after their rows.
bool writeCounterTables(const QSqlDatabase& source, const std::function<bool(const QByteArray&)>& write, QString* error)
{
    // Writes nothing when the source has no receipt tables. Otherwise it writes the create
    // statements first, then for each table a COPY block, its end marker and, for tables with an
    // id, the setval that carries the counter.
    bool hasReceipts = false;
    bool hasShifts = false;
    *error = ReceiptStatements::hasReceiptTables(source, &hasReceipts);
    if (error->isEmpty()) {
        *error = ReceiptStatements::hasShiftTables(source, &hasShifts);
    }
    if (!error->isEmpty()) {
        return false;
    }
    if (!hasReceipts) {
        return true;
    }
    for (const QString& statement : ReceiptStatements::createStatements(BookEngine::Server)) {
        if (!write(statement.toUtf8() + ";\n")) {
            return false;
        }
    }
    QSqlError engine;
    for (const ReceiptStatements::CounterTable& table : ReceiptStatements::counterTables()) {
        // Without shift tables in the source, SHIFT and CASH_MOVE get no COPY block.
        if (!hasShifts && (table.name == QLatin1String("SHIFT") || table.name == QLatin1String("CASH_MOVE"))) {
            continue;
        }
        QStringList columns;
        QSqlQuery rows(source);
        if (!readCounterRows(source, table, &columns, &rows, error)) {
            return false;
        }
        if (!write(QStringLiteral("COPY %1 (%2) FROM stdin;\n")
                       .arg(table.name, columns.join(QLatin1Char(',')))
                       .toUtf8())) {
            return false;
        }
        while (rows.next()) {
            if (!write(copyLine(rows, int(columns.size())))) {
                return false;
            }
        }
        if (rows.lastError().isValid()) {
            *error = EngineError::describe(rows.lastError());
            return false;
        }
        QString tail = QStringLiteral("\\.\n");
        qint64 counter = 0;
        if (table.hasId) {
            if (!readCounter(source, table.name, &counter, &engine)) {
                *error = EngineError::describe(engine);
                return false;
            }
            // The same setval as writeCounter's server form, with the name written into the script
            // instead of being bound.
            tail += QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), greatest(%2, (select "
                                   "coalesce(max(id), 0) from %1), 1), greatest(%2, (select coalesce(max(id), 0) "
                                   "from %1)) > 0);\n")
                        .arg(table.name)
                        .arg(counter);
        }
        if (!write(tail.toUtf8())) {
            return false;
        }
    }
    return true;
}
} // namespace

// The script runs on the server in this order: a local setting, then the book's server schema,
// then for each of the eight tables a COPY block, its end marker, the setval of its counter and a
// check that raises an exception when the server's copy differs. The counter tables come last. A
// false from write stops the script at once.
bool writeServerScript(const QString& file, const std::function<bool(const QByteArray&)>& write, QString* error)
{
    return withFile(file, true, error, [&](QSqlDatabase& source) {
        // One read transaction on the file, rolled back by the guard, so every table is read as of
        // the same moment.
        source.transaction();
        const auto endRead = qScopeGuard([&source] { source.rollback(); });
        QSqlError engine;
        // set local lasts only until the end of the transaction the script runs in.
        if (!write("set local korvane.bulk = 'on';\n" + BookSchema::serverDdl().trimmed().toUtf8() + "\n")) {
            return false;
        }
        for (const QString& table : BookSchema::tableNames()) {
            QSqlQuery rows(source);
            rows.setForwardOnly(true);
            if (!rows.exec(readAllStatement(source, table))) {
                *error = EngineError::describe(rows.lastError());
                return false;
            }
            const int columns = int(BookSchema::columns(table).size());
            if (!write(
                    QStringLiteral("COPY %1 (%2) FROM stdin;\n").arg(quotedTable(table), columnList(table)).toUtf8())) {
                return false;
            }
            while (rows.next()) {
                if (!write(copyLine(rows, columns))) {
                    return false;
                }
            }
            if (rows.lastError().isValid()) {
                *error = EngineError::describe(rows.lastError());
                return false;
            }
            QString tail = QStringLiteral("\\.\n");
            qint64 counter = 0;
            Totals totals;
            // The counter and totals come from the same read transaction as the rows just written.
            if ((!isCatalogue(table) && !readCounter(source, table, &counter, &engine))
                || !readTotals(source, table, &totals, &engine)) {
                *error = EngineError::describe(engine);
                return false;
            }
            const QString name = quotedTable(table);
            if (!isCatalogue(table)) {
                tail += QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), greatest(%2, (select "
                                       "coalesce(max(id), 0) from %1), 1), greatest(%2, (select coalesce(max(id), 0) "
                                       "from %1)) > 0);\n")
                            .arg(name)
                            .arg(counter);
            }
            // For example, table2 with 3 rows whose ids sum to 6 gives (select count(*) from
            // table2) <> 3 or (select coalesce(sum(id), 0) from table2) <> 6.
            QString differs = QStringLiteral("(select count(*) from %1) <> %2").arg(name).arg(totals.rows);
            if (!isCatalogue(table)) {
                differs
                    += QStringLiteral(" or (select coalesce(sum(id), 0) from %1) <> %2").arg(name).arg(totals.idSum);
            }
            if (isRecordTable(table)) {
                // The same 1e-9 tolerance as closeEnough, measured against the file's sum; 17
                // digits write that sum exactly.
                const QString sum = QStringLiteral(" or abs((select coalesce(sum(%1), 0) from %2) - (%3)) > 1e-9 * "
                                                   "greatest(1, abs(%3))");
                differs += sum.arg(QStringLiteral("number"), name, QString::number(totals.numberSum, 'g', 17));
                differs += sum.arg(QStringLiteral("money"), name, QString::number(totals.moneySum, 'g', 17));
            }
            // The DO block raises an exception when any of the conditions holds, so the script
            // stops there with an error.
            tail += QStringLiteral("do $$ begin if %1 then raise exception 'the copy of table %2 differs from the book "
                                   "file'; end if; end $$;\n")
                        .arg(differs, table);
            if (!write(tail.toUtf8())) {
                return false;
            }
        }
        return writeCounterTables(source, write, error);
    });
}
} // namespace BookTransfer
