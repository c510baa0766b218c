#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"

#include <QDateTime>
#include <QStringList>

// The three moments of the purchase and sale display ranges, fixed when the main window is made.
struct DisplayDates {
    QDateTime now;
    QDateTime monthAgo; // now minus the day count of the previous month, at 00:00:00
    QDateTime lastMonth; // the same day and time in the previous month (clamped to its last day)

    static DisplayDates from(const QDateTime& now);
    QString nowText() const; // "%d-%d-%d %d:%d:%d"
    QString monthAgoText() const; // "%d-%d-%d 00:00:00"
    QString lastMonthText() const; // "%d-%d-%d %d:%d:%d"
};

enum DisplayRange {
    RangeToday = 0,
    RangeLatest20 = 1,
    RangeWithinMonth = 2,
    RangeLastMonth = 3,
    RangeThisMonth = 4,
    RangeAll = 5,
};

enum class RecordTable {
    Purchases, // BUY_IN
    Sales, // SALE_OUT
};

namespace ListStatements
{
// The display ranges' names, in the order of DisplayRange, as the range choices read them.
QStringList displayRangeNames();

QString tableName(RecordTable table);

// The purchase or sale list of one display range, ordered by date.
ListQuery recordList(RecordTable table, int range, const DisplayDates& dates);
// Stock per product: name, in_number, out_number, balance, average_cost. With hideZero only
// products whose balance is above zero.
// Without amounts: the purchases' money is not read and average_cost is 0 (a salesperson's list).
ListQuery stockList(bool hideZero, bool withAmounts = true);
// Profit per product that has both purchases and sales:
// name, average_cost, out_number, out_money, Cost, profit.
ListQuery profitList();
ListQuery contactList();

// count, quantity total, money total and unpaid money total of the rows a record list statement
// selects, the totals in whole cents (each value rounded half away from zero).
ListQuery recordSums(const ListQuery& list);
// The returns among the rows of a record list statement: those with a negative quantity (a statement
// for recordSums).
ListQuery returnsOf(const ListQuery& list);
// One page of a record list statement's rows, in its order: `count` rows from row `first` (from 0).
ListQuery pageOf(const ListQuery& list, qint64 first, int count);
// Record count and money total in whole cents of a whole table.
ListQuery countAndMoney(RecordTable table, bool withMoney = true); // without: 0 for the money

// One record's quantity and money in whole cents and whether it is unpaid.
ListQuery recordCents(RecordTable table, qint64 id);
// One row when the list statement `list` selects record `id`. A statement that is not a plain filter of
// rows (one that limits how many rows it gives) cannot answer for one record: the result is then empty.
ListQuery listMember(const ListQuery& list, qint64 id);
// The ones of records `ids` (at least one) the list's statement selects: id; empty like listMember.
ListQuery listMembers(const ListQuery& list, const QList<qint64>& ids);
// recordCents of records `ids` (at least one): id, number and money in cents, unpaid.
ListQuery recordCentsOf(RecordTable table, const QList<qint64>& ids);
// The row of record `id` exactly as `list` gives it ("select *" of the statement restricted to the id);
// empty, like listMember, for a statement that limits its rows.
ListQuery listRow(const ListQuery& list, qint64 id);
} // namespace ListStatements

namespace UserStatements
{
ListQuery allUserNames();
// The names of every user of the open book `db`, in the order of the login list; the engine's error text
// on failure, empty on success.
QString readSortedNames(const QSqlDatabase& db, QStringList* names);
ListQuery userByName(const QString& userName); // userName, power, code
// The role of the user named so: what a user of a book the server guards may read of himself (never code).
ListQuery roleOf(const QString& userName);
ListQuery nameOf(qint64 id);
ListQuery updateCode(const QString& userName, const QString& code);

// id, userName, power of every user, by id.
ListQuery usersById();
// One row when some user has exactly this name.
ListQuery nameTaken(const QString& userName);
// The smallest positive id no user has.
// Taken first in the transaction that adds a user: on a server, tills adding users at the same time do it
// one after the other, so the name check and the smallest free id stay true until the insert. Empty on a
// file book.
ListQuery lockUsersForAdding(BookEngine engine);
ListQuery smallestFreeId();
ListQuery insertUser(qint64 id, const QString& userName, const QString& role, const QString& code);
ListQuery updateUser(qint64 id, const QString& userName, const QString& role);
ListQuery updateUserAndCode(qint64 id, const QString& userName, const QString& role, const QString& code);
ListQuery deleteUser(qint64 id);
} // namespace UserStatements
