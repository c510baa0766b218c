#pragma once

#include "Floor.h"

#include <QString>

struct sqlite3;

// What SQLite itself needs for a statement: prepare, bind, step through every row reading every
// column, finalize. Nothing is kept. The benchmark prints our figures beside these.
class SqliteFloor : public Floor
{
public:
    explicit SqliteFloor(const QString& bookFile);
    ~SqliteFloor() override;
    SqliteFloor(const SqliteFloor&) = delete;
    SqliteFloor& operator=(const SqliteFloor&) = delete;

    // Seconds for one run of the statement; `rows` receives the row count.
    double read(const ListQuery& statement, qint64* rows = nullptr) override;
    // Seconds for statements that write, run as one transaction with the book's durability settings.
    double write(const QList<ListQuery>& statements) override;
    double open() override;

private:
    QString m_bookFile;
    sqlite3* m_db = nullptr;
};
