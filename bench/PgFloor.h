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

private:
    void run(const ListQuery& statement, qint64* rows);

    QByteArray m_connection;
    pg_conn* m_db = nullptr;
};
