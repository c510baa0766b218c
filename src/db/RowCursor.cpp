#include "db/RowCursor.h"

#include "db/EngineError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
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
    // A text cell counts by its leading number, as a NULL counts as 0.
    return sqlite3_column_double(m_statement, column);
}

qint64 RowCursor::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}
