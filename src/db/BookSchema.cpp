/*
 * Keeps the SQLite schema text of a book and uses it in two ways: createBookFile runs it statement
 * by statement into a new file that holds one admin user, and checkLayout compares an open
 * database's columns with the layout the same text produces in a private in-memory database. Both
 * readers split the text at semicolons, so a semicolon may only end a statement. The expected
 * layout is built once per process and compared in upper case, so differences in case never count.
 */
#include "db/BookSchema.h"

#include "db/ListQuery.h"

#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace BookSchema
{
// Counters are AUTOINCREMENT so that a number, once handed out, is never handed out again.
// The covering indexes on (name, number, money) let stock and profit group without touching the
// table; a plain index on name alone would make those statements slower than a scan.
QString ddl()
{
    return QStringLiteral(R"SQL(
CREATE TABLE BUY_IN (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "date" TEXT,
    name TEXT,
    number REAL,
    money REAL,
    paid TEXT,
    person TEXT,
    remark TEXT,
    "user" TEXT,
    standby TEXT
);
CREATE TABLE SALE_OUT (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "date" TEXT,
    name TEXT,
    number REAL,
    money REAL,
    paid TEXT,
    person TEXT,
    remark TEXT,
    "user" TEXT,
    standby TEXT
);
CREATE TABLE ADDRESS (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    items TEXT,
    name TEXT,
    sex TEXT,
    company TEXT,
    mobilephone TEXT,
    telephone TEXT,
    QQ TEXT,
    E_mail TEXT,
    address TEXT,
    other TEXT,
    remark TEXT
);
CREATE TABLE ADDRESS_ITEMS (items TEXT);
CREATE TABLE GOODS_ITEMS (items TEXT);
CREATE TABLE REMARK_ITEMS (items TEXT);
CREATE TABLE table2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    row1 TEXT,
    row2 TEXT,
    row3 TEXT,
    row4 TEXT
);
CREATE TABLE "USER" (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    userName TEXT,
    power TEXT,
    code TEXT
);
CREATE INDEX BUY_IN_name_number_money ON BUY_IN (name, number, money);
CREATE INDEX BUY_IN_date ON BUY_IN ("date");
CREATE INDEX SALE_OUT_name_number_money ON SALE_OUT (name, number, money);
CREATE INDEX SALE_OUT_date ON SALE_OUT ("date");
CREATE INDEX table2_row1 ON table2 (row1);
CREATE INDEX ADDRESS_name ON ADDRESS (name);
)SQL");
}

QStringList tableNames()
{
    // checkLayout walks the tables in this order, so a book with several differences reports the
    // first table listed here.
    return {QStringLiteral("BUY_IN"),
            QStringLiteral("SALE_OUT"),
            QStringLiteral("ADDRESS"),
            QStringLiteral("ADDRESS_ITEMS"),
            QStringLiteral("GOODS_ITEMS"),
            QStringLiteral("REMARK_ITEMS"),
            QStringLiteral("table2"),
            QStringLiteral("USER")};
}

namespace
{
using TableColumns = QHash<QString, QStringList>; // upper-case table name -> upper-case column names

// Reads every table's columns in their order; false with the engine's error when the read fails.
bool readColumns(const QSqlDatabase& db, TableColumns* tables, QString* error, int* code)
{
    // Returns one row per column, ordered by table and then by column position, so each table's
    // list is appended in its column order; *tables is added to and never cleared.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select m.name, p.name from sqlite_master m, pragma_table_info(m.name) p "
                                   "where m.type = 'table' order by m.name, p.cid"))) {
        *error = query.lastError().text();
        *code = query.lastError().nativeErrorCode().toInt();
        return false;
    }
    while (query.next()) {
        (*tables)[query.value(0).toString().toUpper()].append(query.value(1).toString().toUpper());
    }
    return true;
}

// The layout the schema text makes, read once from an in-memory database built from it.
const TableColumns& expectedColumns()
{
    // Built once, on the first check. The UUID keeps the connection name from clashing with any
    // book's connection. If the in-memory database does not open, the layout stays empty and every
    // book then differs.
    static const TableColumns columns = [] {
        TableColumns result;
        const QString name = QStringLiteral("schema-layout-") + QUuid::createUuid().toString();
        {
            // The handle is declared inside a block so it is gone before removeDatabase runs on
            // its connection name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                for (const QString& statement : ddl().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    if (!statement.trimmed().isEmpty()) {
                        execStatement(db, {statement, {}});
                    }
                }
                QString error;
                int code = 0;
                readColumns(db, &result, &error, &code);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }();
    return columns;
}
} // namespace

// Only the eight schema tables are examined, and any other table in the book is ignored. Column
// order counts: a BUY_IN with the right columns in a different order differs.
LayoutCheck checkLayout(const QSqlDatabase& db, QString* detail, int* engineCode)
{
    TableColumns found;
    if (!readColumns(db, &found, detail, engineCode)) {
        return LayoutCheck::EngineFailed;
    }
    const TableColumns& expected = expectedColumns();
    for (const QString& table : tableNames()) {
        const QStringList& want = expected.value(table.toUpper());
        const auto it = found.constFind(table.toUpper());
        if (it == found.constEnd()) {
            *detail = QStringLiteral("缺少数据表 %1").arg(table);
            return LayoutCheck::Differs;
        }
        // The lists are compared whole, so a missing, an extra or a moved column each counts as a
        // difference.
        if (*it != want) {
            *detail = QStringLiteral("数据表 %1 的列为 (%2)，应为 (%3)")
                          .arg(table, it->join(QStringLiteral(", ")), want.join(QStringLiteral(", ")));
            return LayoutCheck::Differs;
        }
    }
    return LayoutCheck::Matches;
}

// Refuses an existing path, then builds the schema and the admin row in one transaction. On any
// failure the file is removed again, so no half-made book is left under that name.
bool createBookFile(const QString& path, QString* error)
{
    if (QFile::exists(path)) {
        if (error) {
            *error = QStringLiteral("file exists");
        }
        return false;
    }
    const QString connectionName = QStringLiteral("create-book-") + QUuid::createUuid().toString();
    bool ok = true;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            ok = false;
            failure = db.lastError().text();
        } else {
            db.transaction();
            const QStringList statements = ddl().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString& statement : statements) {
                // Pieces that are empty after trimming, such as the text after the last semicolon,
                // are skipped. The first statement that fails stops the loop with its error.
                if (statement.trimmed().isEmpty()) {
                    continue;
                }
                failure = execStatement(db, {statement, {}});
                if (!failure.isEmpty()) {
                    ok = false;
                    break;
                }
            }
            // The admin row goes in with an empty code, inside the same transaction as the tables.
            if (ok) {
                failure
                    = execStatement(db,
                                    {QStringLiteral("insert into \"USER\" (userName, power, code) values (?, ?, ?)"),
                                     {QStringLiteral("admin"), QStringLiteral("管理员"), QString(QLatin1String(""))}});
                ok = failure.isEmpty();
            }
            if (ok) {
                ok = db.commit();
            } else {
                db.rollback();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (!ok) {
        QFile::remove(path);
        if (error) {
            *error = failure;
        }
    }
    return ok;
}
} // namespace BookSchema
