/*
 * Runs a unit of work in a transaction and commits it only when the work is Done. A failure caused
 * by another writer is rolled back and the work is run again, up to three attempts in all.
 */
#include "ledger/BookTransaction.h"

#include "db/BookDatabase.h"
#include "db/EngineError.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

namespace BookTransaction
{
Outcome run(const QSqlDatabase& db, const std::function<Outcome(QSqlDatabase&)>& work, qint64* elapsedNs)
{
    // Copied so the work receives a non-const handle on the same connection.
    QSqlDatabase database = db;
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        if (!database.transaction()) {
            return Outcome::fromError(EngineError::describe(database.lastError()));
        }
        Outcome outcome = work(database);
        // A refused commit turns a Done result into a failure, so it is rolled back below.
        if (outcome.done() && !database.commit()) {
            outcome = Outcome::fromError(EngineError::describe(database.lastError()));
        }
        if (outcome.done()) {
            if (elapsedNs) {
                *elapsedNs = timer.nsecsElapsed();
            }
            return outcome;
        }
        // Both refusals and failures land here and undo every write of this attempt.
        database.rollback();
        // Only write conflicts are retried; after the third attempt the conflict itself is
        // returned.
        if (outcome.failed() && EngineError::isWriteConflict(outcome.reason) && attempt < attempts) {
            QThread::msleep(10 + QRandomGenerator::global()->bounded(40)); // let the other till finish first
            continue;
        }
        return outcome;
    }
}
} // namespace BookTransaction
