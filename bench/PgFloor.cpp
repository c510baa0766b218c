/*
 * Times a PostgreSQL server through libpq alone: these are the floors the benchmark prints beside
 * the program's own figures. Each statement is rewritten into the server's dialect with numbered
 * placeholders, and its values are sent as text parameters. run() streams the result one row per
 * PGresult and reads every column. read() and write() time run() on the connection the constructor
 * opens, and write() brackets its statements with begin and commit. open() and copyIn() time
 * connections of their own, while copyOut() uses the held connection.
 */
#include "PgFloor.h"

#include "db/Dialect.h"

#include <QElapsedTimer>
#include <QVariant>
#include <libpq-fe.h>
#include <vector>

namespace
{
// The statement in the server's spelling, "?" placeholders numbered as libpq wants them.
QByteArray serverText(const ListQuery& statement)
{
    // Each '?' character gets the next number, wherever it stands, so "a = ? and b = ?" becomes "a
    // = $1 and b = $2".
    const QString sql = Dialect::forEngine(statement.sql, BookEngine::Server);
    QString numbered;
    int next = 0;
    for (QChar c : sql) {
        if (c == QLatin1Char('?')) {
            numbered += QLatin1Char('$') + QString::number(++next);
        } else {
            numbered += c;
        }
    }
    return numbered.toUtf8();
}

QByteArray parameterText(const QVariant& value)
{
    // Doubles go with 17 significant digits, enough for the server to parse back the same double;
    // every other value is sent as its QVariant text.
    if (value.typeId() == QMetaType::Double) {
        return QByteArray::number(value.toDouble(), 'g', 17);
    }
    return value.toString().toUtf8();
}
} // namespace

PgFloor::PgFloor(const QString& connection)
    : m_connection(connection.toUtf8())
{
    m_db = PQconnectdb(m_connection.constData());
    if (PQstatus(m_db) != CONNECTION_OK) {
        qFatal("floor: %s", PQerrorMessage(m_db));
    }
}

PgFloor::~PgFloor()
{
    PQfinish(m_db);
}

void PgFloor::run(const ListQuery& statement, qint64* rows)
{
    const QByteArray sql = serverText(statement);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const QVariant& value : statement.values) {
        texts.push_back(parameterText(value));
    }
    for (const QByteArray& text : texts) {
        values.push_back(text.constData());
    }
    // Null types and formats let the server infer each parameter's type from text, and results
    // come back as text.
    if (!PQsendQueryParams(m_db, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        qFatal("floor: %s", PQerrorMessage(m_db));
    }
    // This must follow the send and come before the first PQgetResult. Each row then arrives as
    // its own PGRES_SINGLE_TUPLE result, and a final zero-row PGRES_TUPLES_OK ends the set.
    PQsetSingleRowMode(m_db);
    qint64 count = 0;
    std::size_t bytes = 0;
    // Draining until PQgetResult returns null is what frees the connection for the next query.
    while (PGresult* result = PQgetResult(m_db)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            ++count;
            for (int column = 0; column < PQnfields(result); ++column) {
                // Taking each value's length and first byte makes every column be read.
                bytes += std::size_t(PQgetlength(result, 0, column)) + (PQgetvalue(result, 0, column)[0] != 0);
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // Any error status ends the process, so a timing never covers a failed statement.
            qFatal("floor: %s: %s", sql.constData(), PQresultErrorMessage(result));
        }
        PQclear(result);
    }
    if (rows) {
        *rows = count;
    }
}

double PgFloor::read(const ListQuery& statement, qint64* rows)
{
    QElapsedTimer timer;
    timer.start();
    run(statement, rows);
    return double(timer.nsecsElapsed()) / 1e9;
}

double PgFloor::write(const QList<ListQuery>& statements)
{
    QElapsedTimer timer;
    timer.start();
    // Begin and commit go through run() with no values, so they are inside the timed span.
    run({QStringLiteral("begin"), {}}, nullptr);
    for (const ListQuery& statement : statements) {
        run(statement, nullptr);
    }
    run({QStringLiteral("commit"), {}}, nullptr);
    return double(timer.nsecsElapsed()) / 1e9;
}

double PgFloor::open()
{
    QElapsedTimer timer;
    timer.start();
    // A fresh connection is opened, used once and closed; the held connection is not touched.
    PGconn* db = PQconnectdb(m_connection.constData());
    PQclear(PQexec(db, "select 1"));
    PQfinish(db);
    return double(timer.nsecsElapsed()) / 1e9;
}

double PgFloor::copyOut(const QByteArray& select, QByteArray* lines)
{
    QElapsedTimer timer;
    timer.start();
    // The command's own result is cleared, then the copy lines are read in blocking mode.
    PQclear(PQexec(m_db, "COPY (" + select + ") TO STDOUT"));
    char* line = nullptr;
    int length = 0;
    // PQgetCopyData returns -1 at the end of the copy and -2 on error, and both stop the loop; the
    // remaining results are then drained.
    while ((length = PQgetCopyData(m_db, &line, 0)) >= 0) {
        if (lines) {
            lines->append(line, length);
        }
        PQfreemem(line);
    }
    while (PGresult* result = PQgetResult(m_db)) {
        PQclear(result);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double
PgFloor::copyIn(const QString& connection, const QByteArray& table, const QByteArray& columns, const QByteArray& lines)
{
    PGconn* db = PQconnectdb(connection.toUtf8().constData());
    // As every copy of a whole book does: the rows are announced to other tills once, not one by one.
    PQclear(PQexec(db, "select set_config('korvane.bulk', 'on', false)"));
    // The connection and the setting above are made before the timer starts, so only the COPY is
    // timed.
    QElapsedTimer timer;
    timer.start();
    PQclear(PQexec(db, "COPY " + table + " (" + columns + ") FROM STDIN"));
    // Data goes in pieces of at most 1 MiB: a 2.5 MiB buffer is sent as 1 MiB, 1 MiB and 0.5 MiB.
    for (qsizetype at = 0; at < lines.size(); at += 1 << 20) {
        const qsizetype piece = std::min<qsizetype>(1 << 20, lines.size() - at);
        PQputCopyData(db, lines.constData() + at, int(piece));
    }
    PQputCopyEnd(db, nullptr);
    while (PGresult* result = PQgetResult(db)) {
        PQclear(result);
    }
    // The time is read before PQfinish, so closing is not counted.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    PQfinish(db);
    return seconds;
}
