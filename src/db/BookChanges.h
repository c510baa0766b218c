#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"
#include "db/RecordTotals.h"

#include <QObject>
#include <QSqlDriver>
#include <QString>
#include <array>

class QTimer;

// A change another copy of the program made to a server book, as the server announced it.
struct BookChange {
    enum Kind {
        Insert,
        Update,
        Delete,
        Emptied, // a table was emptied
        WholeBook, // a whole book was copied in (restore, upload): everything may differ
    };
    Kind kind = WholeBook;
    QString table; // one of BookSchema::tableNames(); empty for WholeBook
    qint64 id = 0; // the record's id (tables with ids)
    // For a purchase or sale: what it counted before and after the change (list membership unknown).
    RecordShare before;
    RecordShare after;

    // Reads an announcement of a book without a change log; false when it is not one of this program's.
    static bool parse(const QString& payload, QString* origin, BookChange* change);
    // A row of a book's change log: its table, kind (INSERT, UPDATE, DELETE, TRUNCATE, BULK), id, and the
    // record's quantity, amount and unpaid mark in cents before and after.
    static BookChange fromLog(const QString& table, const QString& kind, qint64 id, const std::array<qint64, 6>& cents);
};
Q_DECLARE_METATYPE(BookChange)

// A write of many rows to a server book (a copy, an import) tells the other tills once, as a change of the
// whole book, instead of row by row: quietRows() at the start of its transaction, announceWholeBook()
// before its commit. Both are empty on a book file.
namespace BookChangeStatements
{
ListQuery quietRows(BookEngine engine);
ListQuery announceWholeBook(BookEngine engine);
} // namespace BookChangeStatements

// Listens, on a connection of its own, to what other copies of the program change in the server book
// `bookName` (PostgreSQL LISTEN/NOTIFY), and reports each change of another copy; its own are ignored.
// A connection the server dropped is made again every few seconds, and then everything is reported as
// changed, since announcements may have been missed meanwhile.
class BookChangeListener : public QObject
{
    Q_OBJECT
public:
    explicit BookChangeListener(const QString& bookName, QObject* parent = nullptr);
    ~BookChangeListener() override;
    bool isListening() const;

signals:
    void changed(const BookChange& change);

private:
    bool listen();
    void stopListening();
    void onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);
    void checkConnection();
    // Reports what the change log holds since it was last read.
    void readLog();

    QString m_bookName;
    QString m_connectionName;
    QTimer* m_watch = nullptr;
    bool m_logged = false; // the book has a change log: announcements only ring
    bool m_guarded = false;
    qint64 m_lastSeen = 0; // the log's last entry read
};
