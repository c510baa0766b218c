#pragma once

#include "Floor.h"

#include <QString>

struct pg_conn;

// What a PostgreSQL server and libpq need for a statement: sent with its values as parameters, every row
// stepped through in single-row mode (as a list fill streams them) and every column read.
class PgFloor : public Floor
{
public:
    // `connection` is a libpq connection string.
    explicit PgFloor(const QString& connection);
    ~PgFloor() override;
    PgFloor(const PgFloor&) = delete;
    PgFloor& operator=(const PgFloor&) = delete;

    double read(const ListQuery& statement, qint64* rows = nullptr) override;
    double write(const QList<ListQuery>& statements) override;
    double open() override;
    // Seconds to read `select` with COPY … TO STDOUT, every line taken and nothing done with it; with `lines`,
    // the lines are kept there (the floor of a copy into another database).
    double copyOut(const QByteArray& select, QByteArray* lines = nullptr);
    // Seconds to load COPY text lines into `table` (`columns`) of the database `connection` names.
    static double
    copyIn(const QString& connection, const QByteArray& table, const QByteArray& columns, const QByteArray& lines);

private:
    void run(const ListQuery& statement, qint64* rows);

    QByteArray m_connection;
    pg_conn* m_db = nullptr;
};
