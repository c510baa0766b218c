#pragma once

#include <QString>

// The rollback journal beside a book ("<book>-journal"). SQLite rolls a hot journal back into the book on
// the next open; a journal whose first byte is zero (or that is empty) is dead: SQLite ignores it and
// never removes it. A book with a hot journal must not be separated from it; a dead one is ours to clear.
namespace BookJournal
{
QString journalOf(const QString& bookFile);
// A journal is there and is not known to be dead (a hot one, or one that cannot be read).
bool hasLiveJournal(const QString& bookFile);
// Removes a dead journal. No connection may be writing the book (the caller holds its reserved lock,
// or nothing has the book open). False when a journal is there and is not dead.
bool removeDeadJournal(const QString& bookFile);
} // namespace BookJournal
