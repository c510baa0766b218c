#pragma once

#include "db/ListQuery.h"

#include <QList>

// What the engine itself needs for a statement, without the program around it: the benchmark prints
// our figures beside these.
class Floor
{
public:
    virtual ~Floor() = default;
    // Seconds for one run of the statement, stepping through every row and reading every column;
    // `rows` receives the row count.
    virtual double read(const ListQuery& statement, qint64* rows = nullptr) = 0;
    // Seconds for statements that write, run as one transaction.
    virtual double write(const QList<ListQuery>& statements) = 0;
    // Seconds to connect and run one trivial statement.
    virtual double open() = 0;
};
