#include "db/RowCursor.h"

#include "config/Numbers.h"
#include "db/Dialect.h"
#include "db/EngineError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <sqlite3.h>

namespace
{
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}
} // namespace

RowCursor::RowCursor(const QSqlDatabase& db, const ListQuery& statement)
{
    if (Dialect::engineOf(db) == BookEngine::Server) {
        auto query = std::make_unique<QSqlQuery>();
        if (!runQuery(db, statement, query.get())) {
            m_error = EngineError::describe(query->lastError());
            return;
        }
        m_query = std::move(query);
        return;
    }
    sqlite3* handle = handleOf(db);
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

RowCursor::~RowCursor()
{
    sqlite3_finalize(m_statement);
}

bool RowCursor::next()
{
    if (m_query) {
        m_texts.assign(size_t(m_query->record().count()), QByteArray());
        if (m_query->next()) {
            for (size_t i = 0; i < m_texts.size(); ++i) {
                const QVariant value = m_query->value(int(i));
                if (!value.isNull()) {
                    m_texts[i] = value.typeId() == QMetaType::Bool ? QByteArray(value.toBool() ? "1" : "0")
                                                                   : value.toString().toUtf8();
                }
            }
            return true;
        }
        if (m_query->lastError().isValid()) {
            m_error = EngineError::describe(m_query->lastError());
        }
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

QByteArrayView RowCursor::utf8(int column) const
{
    if (m_query) {
        return size_t(column) < m_texts.size() ? QByteArrayView(m_texts[size_t(column)]) : QByteArrayView();
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

QString RowCursor::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

double RowCursor::number(int column) const
{
    if (m_query) {
        return leadingDecimal(utf8(column));
    }
    // A text cell counts by its leading number, as a NULL counts as 0.
    return sqlite3_column_double(m_statement, column);
}

qint64 RowCursor::integer(int column) const
{
    if (m_query) {
        bool whole = false;
        const QByteArray text = size_t(column) < m_texts.size() ? m_texts[size_t(column)] : QByteArray();
        const qint64 value = text.toLongLong(&whole);
        return whole ? value : qint64(leadingDecimal(QByteArrayView(text)));
    }
    return sqlite3_column_int64(m_statement, column);
}
