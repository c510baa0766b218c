#pragma once

#include "ledger/Outcome.h"

class BookConnection;

// Steps that write a whole book.
namespace BookOperations
{
// Replaces what book `bookName` holds by the backup `backupFile`, keeping the book's users. A server
// book is restored in one transaction over `db`, which must be open on it; a book file is replaced on
// disk after `db` is closed (no connection may hold it). *trashedPath receives where the old contents
// went. Failed: `reason` is the message to show, in Chinese.
Outcome restore(BookConnection& db, const QString& bookName, const QString& backupFile, QString* trashedPath);
} // namespace BookOperations
