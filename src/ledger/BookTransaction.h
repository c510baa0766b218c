#pragma once

#include "ledger/Outcome.h"

#include <functional>

class QSqlDatabase;

namespace BookTransaction
{
// Runs `work` in one transaction on `db` and commits what it did when it returns Done; anything else is
// rolled back. A transaction another till's writes got in the way of (a deadlock or a serialisation
// failure on a server, a busy file) is rolled back whole and runs again from the start a few times
// before its failure is returned. *elapsedNs, when given, receives the time from the start of the last
// attempt to its commit.
Outcome run(const QSqlDatabase& db, const std::function<Outcome(QSqlDatabase&)>& work, qint64* elapsedNs = nullptr);
} // namespace BookTransaction
