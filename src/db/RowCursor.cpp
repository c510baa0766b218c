#include "db/RowCursor.h"

#include "config/Numbers.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/EngineHandles.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace
{
// The server's boolean type.
constexpr unsigned BooleanType = 16;

// The statement in the server's spelling with its "?" placeholders numbered as libpq wants them ($1, $2,
// …); a "?" inside a quoted text stays as it is.
QByteArray numberedPlaceholders(const QString& sql)
{
    QString text;
    text.reserve(sql.size() + 16);
    int next = 0;
    bool quoted = false;
    for (QChar c : sql) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        }
        if (c == QLatin1Char('?') && !quoted) {
            text += QLatin1Char('$') + QString::number(++next);
        } else {
            text += c;
        }
    }
    return text.toUtf8();
}

// A value as the text the server reads for a parameter; a null value, or a null text, is sent as NULL
// (as Qt's driver sends them). A double goes in its shortest form that reads back as the same double.
bool parameterText(const QVariant& value, QByteArray* text)
{
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull())) {
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
        *text = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::Bool:
        *text = value.toBool() ? "true" : "false";
        break;
    default:
        *text = value.toString().toUtf8();
        break;
    }
    return true;
}

// The cursor whose rows a server connection is sending now: one statement at a time per connection.
QHash<pg_conn*, RowCursor*>& readingCursors()
{
    static QHash<pg_conn*, RowCursor*> cursors;
    return cursors;
}

} // namespace

bool RowCursor::serverConnectionFree(const QSqlDatabase& db)
{
    pg_conn* server = EngineHandles::serverHandle(db);
    return server && (PQtransactionStatus(server) != PQTRANS_ACTIVE || readingCursors().contains(server));
}

RowCursor::RowCursor(const QSqlDatabase& db, const ListQuery& statement)
{
    if (Dialect::engineOf(db) == BookEngine::Server) {
        pg_conn* server = EngineHandles::serverHandle(db);
        if (!server) {
            m_error = EngineError::bookNotOpen();
            return;
        }
        startOnServer(server, statement);
        return;
    }
    sqlite3* handle = EngineHandles::fileHandle(db);
    if (!handle) {
        m_error = EngineError::bookNotOpen();
        return;
    }
    const QByteArray sql = statement.sql.toUtf8();
    const int prepared = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &m_statement, nullptr);
    if (prepared != SQLITE_OK) {
        m_error = EngineError::describe(prepared, QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    for (int i = 0; i < statement.values.size(); ++i) {
        const QVariant& value = statement.values.at(i);
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
            break;
        default:
            // As Qt's driver does: an empty variant or a null string binds NULL.
            if (!value.isValid() || value.isNull()
                || (value.typeId() == QMetaType::QString && value.toString().isNull())) {
                rc = sqlite3_bind_null(m_statement, i + 1);
            } else {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        if (rc != SQLITE_OK) {
            m_error = EngineError::describe(rc, QString::fromUtf8(sqlite3_errmsg(handle)));
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            return;
        }
    }
}

void RowCursor::startOnServer(pg_conn* server, const ListQuery& statement)
{
    const QByteArray sql = numberedPlaceholders(Dialect::forEngine(statement.sql, BookEngine::Server));
    std::vector<QByteArray> texts(size_t(statement.values.size()));
    std::vector<const char*> values(texts.size(), nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (parameterText(statement.values.at(qsizetype(i)), &texts[i])) {
            values[i] = texts[i].constData();
        }
    }
    // A cursor still reading on the same connection (a record looked up while another's row is in hand)
    // takes the rest of its rows into memory first.
    if (RowCursor* reading = readingCursors().value(server)) {
        reading->keepRestOfRows();
    }
    if (!PQsendQueryParams(server, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
        m_error = EngineError::describeServer(server, nullptr);
        return;
    }
    PQsetSingleRowMode(server);
    m_server = server;
    m_onServer = true;
    readingCursors().insert(server, this);
}

void RowCursor::keepRestOfRows()
{
    while (PGresult* rest = PQgetResult(m_server)) {
        const ExecStatusType status = PQresultStatus(rest);
        if (status == PGRES_SINGLE_TUPLE) {
            m_keptRows.push_back(rest);
            continue;
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            m_keptError = EngineError::describeServer(m_server, rest);
        }
        PQclear(rest);
    }
    readingCursors().remove(m_server);
    m_server = nullptr;
    m_serverDone = true;
}

// Reads what the server still sends, so that the connection is free for the next statement. A reader
// that stopped early (one row of a key search, a list the user left) usually leaves a few rows, read
// faster than a cancel request travels; a long rest is cancelled.
void RowCursor::finishOnServer()
{
    PQclear(m_row);
    m_row = nullptr;
    for (pg_result* kept : m_keptRows) {
        PQclear(kept);
    }
    m_keptRows.clear();
    if (!m_server) {
        return;
    }
    readingCursors().remove(m_server);
    int drained = 0;
    bool cancelled = m_serverDone;
    while (PGresult* rest = PQgetResult(m_server)) {
        PQclear(rest);
        if (!cancelled && ++drained > 1000) {
            if (PGcancel* cancel = PQgetCancel(m_server)) {
                char reason[256];
                PQcancel(cancel, reason, int(sizeof reason));
                PQfreeCancel(cancel);
            }
            cancelled = true;
        }
    }
    m_server = nullptr;
}

RowCursor::~RowCursor()
{
    sqlite3_finalize(m_statement);
    finishOnServer();
}

bool RowCursor::next()
{
    if (m_onServer && !m_server) { // the rest of the rows were kept in memory
        PQclear(m_row);
        m_row = nullptr;
        if (m_keptRows.empty()) {
            m_error = m_keptError;
            return false;
        }
        m_row = m_keptRows.front();
        m_keptRows.pop_front();
        noteBooleanColumns();
        return true;
    }
    if (m_server) {
        PQclear(m_row);
        m_row = PQgetResult(m_server);
        const ExecStatusType status = m_row ? PQresultStatus(m_row) : PGRES_TUPLES_OK;
        if (status == PGRES_SINGLE_TUPLE) {
            noteBooleanColumns();
            return true;
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            m_error = EngineError::describeServer(m_server, m_row);
        }
        m_serverDone = true;
        finishOnServer();
        return false;
    }
    if (!m_statement) {
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        m_error = EngineError::describe(rc, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    }
    return false;
}

void RowCursor::noteBooleanColumns()
{
    if (m_booleans.empty()) {
        m_booleans.resize(size_t(PQnfields(m_row)));
        for (size_t i = 0; i < m_booleans.size(); ++i) {
            m_booleans[i] = PQftype(m_row, int(i)) == BooleanType;
        }
    }
}

QByteArrayView RowCursor::utf8(int column) const
{
    if (m_row) {
        if (column >= PQnfields(m_row) || PQgetisnull(m_row, 0, column)) {
            return QByteArrayView();
        }
        const char* bytes = PQgetvalue(m_row, 0, column);
        if (m_booleans[size_t(column)]) {
            return bytes[0] == 't' ? QByteArrayView("1") : QByteArrayView("0");
        }
        return QByteArrayView(bytes, PQgetlength(m_row, 0, column));
    }
    if (!m_statement) {
        return QByteArrayView();
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

QVariant RowCursor::value(int column) const
{
    if (!m_row) {
        return QVariant();
    }
    if (column >= PQnfields(m_row) || PQgetisnull(m_row, 0, column)) {
        return QVariant();
    }
    // Typed as Qt's driver types them, so that a value reads the same whichever way it came.
    const QString text = QString::fromUtf8(PQgetvalue(m_row, 0, column), PQgetlength(m_row, 0, column));
    switch (PQftype(m_row, column)) {
    case BooleanType:
        return text == QLatin1String("t");
    case 20: // int8
        return text.toLongLong();
    case 21: // int2
    case 23: // int4
        return text.toInt();
    case 700: // float4
    case 701: // float8
    case 1700: // numeric
        return text.toDouble();
    case 1082: // date
        return QDate::fromString(text, Qt::ISODate);
    case 1083: // time
        return QTime::fromString(text, Qt::ISODate);
    case 1114: // timestamp
    case 1184: // timestamptz
        return QDateTime::fromString(text, Qt::ISODate);
    default:
        return text;
    }
}

QString RowCursor::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

double RowCursor::number(int column) const
{
    if (!m_statement) {
        return leadingDecimal(utf8(column));
    }
    // A text cell counts by its leading number, as a NULL counts as 0.
    return sqlite3_column_double(m_statement, column);
}

qint64 RowCursor::integer(int column) const
{
    if (!m_statement) {
        bool whole = false;
        const QByteArrayView text = utf8(column);
        const qint64 value = text.toLongLong(&whole);
        return whole ? value : qint64(leadingDecimal(text));
    }
    return sqlite3_column_int64(m_statement, column);
}
