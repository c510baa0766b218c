/*
 * Times SQLite's C API alone, as the floor beside the program's figures, on one connection to the
 * book file with synchronous set to FULL. prepared() compiles a statement and binds its values.
 * read() steps through every row, touching every column, and write() steps each statement inside
 * one BEGIN/COMMIT. open() times a separate connection running one catalogue query.
 */
#include "SqliteFloor.h"

#include <QElapsedTimer>
#include <QVariant>
#include <sqlite3.h>

namespace
{
sqlite3_stmt* prepared(sqlite3* db, const ListQuery& statement)
{
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    // A statement that fails to prepare ends the process. Bind positions are 1-based, so value i
    // goes to i + 1.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
        qFatal("floor: %s: %s", sql.constData(), sqlite3_errmsg(db));
    }
    for (int i = 0; i < statement.values.size(); ++i) {
        const QVariant& v = statement.values.at(i);
        // Int and LongLong bind as 64-bit integers and Double as a double. Anything else binds as
        // the UTF-8 text of its string form, and SQLITE_TRANSIENT makes SQLite copy it before
        // `text` goes out of scope.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(s, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    return s;
}
} // namespace

SqliteFloor::SqliteFloor(const QString& bookFile)
    : m_bookFile(bookFile)
{
    // No create flag is passed, so the book file must already exist.
    sqlite3_open_v2(bookFile.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

SqliteFloor::~SqliteFloor()
{
    sqlite3_close(m_db);
}

double SqliteFloor::read(const ListQuery& statement, qint64* rows)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* s = prepared(m_db, statement);
    qint64 count = 0;
    // Writing every column value into a volatile keeps the reads from being optimized away.
    volatile double sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(s);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                sink = sink + double(sqlite3_column_int64(s, c));
                break;
            case SQLITE_FLOAT:
                sink = sink + sqlite3_column_double(s, c);
                break;
            case SQLITE_TEXT:
                sink = sink + double(sqlite3_column_bytes(s, c)) + double(*sqlite3_column_text(s, c));
                break;
            default:
                break;
            }
        }
        ++count;
    }
    sqlite3_finalize(s);
    if (rows) {
        *rows = count;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double SqliteFloor::write(const QList<ListQuery>& statements)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    for (const ListQuery& statement : statements) {
        sqlite3_stmt* s = prepared(m_db, statement);
        // Rows are stepped through and discarded, so statements that return rows, such as the
        // stock tests, run to completion.
        while (sqlite3_step(s) == SQLITE_ROW) { }
        sqlite3_finalize(s);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return double(timer.nsecsElapsed()) / 1e9;
}

double SqliteFloor::open()
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    // A separate connection is used, so the held one stays as it is.
    sqlite3_open_v2(m_bookFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return double(timer.nsecsElapsed()) / 1e9;
}
