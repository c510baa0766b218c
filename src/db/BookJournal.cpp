/*
 * Reads at most the first byte of the journal beside a book to call it absent, dead or live;
 * hasLiveJournal and removeDeadJournal both rest on that one reading, and a journal that cannot be
 * opened or read counts as live, so it is never deleted.
 */
#include "db/BookJournal.h"

#include <QFile>
#include <QFileInfo>

namespace
{
enum class Journal { None, Dead, Live };

// As SQLite decides it: a journal is hot when its first byte is not zero.
Journal journalState(const QString& journal)
{
    QFile file(journal);
    if (!file.exists()) {
        return Journal::None;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Journal::Live;
    }
    char first = 0;
    const qint64 read = file.read(&first, 1);
    if (read < 0) {
        return Journal::Live;
    }
    // An empty journal counts as dead, just like one whose first byte is zero.
    return read == 0 || first == 0 ? Journal::Dead : Journal::Live;
}
} // namespace

namespace BookJournal
{
QString journalOf(const QString& bookFile)
{
    return bookFile + QStringLiteral("-journal");
}

bool hasLiveJournal(const QString& bookFile)
{
    return journalState(journalOf(bookFile)) == Journal::Live;
}

bool removeDeadJournal(const QString& bookFile)
{
    const QString journal = journalOf(bookFile);
    switch (journalState(journal)) {
    case Journal::None:
        return true;
    case Journal::Dead:
        return QFile::remove(journal) || !QFileInfo::exists(journal);
    case Journal::Live:
        break;
    }
    return false;
}
} // namespace BookJournal
