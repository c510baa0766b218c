/*
 * Reads a record, contact or catalogue entry as it stands now on the engine, and describes in
 * Chinese how it differs from what was shown before, or that it was deleted on another computer.
 * Records keep their raw column values in StoredRecord, compared by sameAs and shown through
 * formatting accessors. Contacts and entries are kept as lists of text. Each read clears its
 * outputs first and treats a missing row as no error, reporting absence through exists instead.
 */
#include "db/StoredRecord.h"

#include "config/Numbers.h"
#include "db/ContactStatements.h"
#include "db/DateText.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/ListQuery.h"
#include "db/RecordStatements.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{
// Index of each value in StoredRecord::values. It follows the column order of lockedRecord's
// result, and of recordsWithIds after its leading id.
enum Field { Date, Name, Number, Money, Paid, Person, Remark, User, UnitPrice, FieldCount };

QString text(const StoredRecord& record, int field)
{
    return record.values.value(field).toString();
}

// Number and Money pass through whole cents before formatting, so changedFields compares the same
// text a user would read.
QString decimal(const StoredRecord& record, int field)
{
    return formatWholeCents(toWholeCents(record.values.value(field).toDouble()));
}
} // namespace

// Two missing records with no values are equal. Example: a Number read back as int 3 and one read
// as double 3.0 compare equal, while a null and an empty string differ because nullness is tested
// first.
bool StoredRecord::sameAs(const StoredRecord& other) const
{
    if (exists != other.exists || values.size() != other.values.size()) {
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Numbers compare by value: an engine may hand the same number back as integer or double.
        const QVariant& mine = values.at(i);
        const QVariant& theirs = other.values.at(i);
        if (mine.isNull() != theirs.isNull()) {
            return false;
        }
        const bool numeric = i == Number || i == Money;
        if (numeric ? mine.toDouble() != theirs.toDouble() : mine.toString() != theirs.toString()) {
            return false;
        }
    }
    return true;
}

QString StoredRecord::date() const
{
    return text(*this, Date);
}
QString StoredRecord::name() const
{
    return text(*this, Name);
}
QString StoredRecord::number() const
{
    return decimal(*this, Number);
}
QString StoredRecord::unitPrice() const
{
    // The unit price is read as text and only its leading number is kept, then passed through
    // whole cents like the other amounts.
    return formatWholeCents(toWholeCents(leadingDecimal(text(*this, UnitPrice))));
}
QString StoredRecord::money() const
{
    return decimal(*this, Money);
}
QString StoredRecord::paid() const
{
    return text(*this, Paid);
}
QString StoredRecord::person() const
{
    return text(*this, Person);
}
QString StoredRecord::remark() const
{
    return text(*this, Remark);
}
QString StoredRecord::user() const
{
    return text(*this, User);
}

// Clears *record first, so a row that no longer exists leaves exists false and returns an empty
// string: a deleted row is a result, not an error.
QString readStoredRecord(const QSqlDatabase& db, RecordTable table, qint64 id, StoredRecord* record)
{
    *record = StoredRecord();
    const ListQuery statement = RecordStatements::lockedRecord(Dialect::engineOf(db), table, id);
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return EngineError::describe(query.lastError());
    }
    if (!query.next()) {
        // next() is false both at the end of the result and on a fetch failure; lastError tells
        // the two apart.
        return query.lastError().isValid() ? EngineError::describe(query.lastError()) : QString();
    }
    record->exists = true;
    for (int field = 0; field < FieldCount; ++field) {
        record->values.append(query.value(field));
    }
    return QString();
}

// Returns at once, with no query, for an empty id list. Column 0 carries the id that keys the
// hash, so the fields are read from column 1 on; ids with no row stay absent from the hash.
QString readStoredRecords(const QSqlDatabase& db,
                          RecordTable table,
                          const QList<qint64>& ids,
                          QHash<qint64, StoredRecord>* records)
{
    records->clear();
    if (ids.isEmpty()) {
        return QString();
    }
    QSqlQuery query;
    if (!runQuery(db, RecordStatements::recordsWithIds(table, ids), &query)) {
        return EngineError::describe(query.lastError());
    }
    while (query.next()) {
        StoredRecord& record = (*records)[query.value(0).toLongLong()];
        record.exists = true;
        for (int field = 0; field < FieldCount; ++field) {
            record.values.append(query.value(field + 1));
        }
    }
    return query.lastError().isValid() ? EngineError::describe(query.lastError()) : QString();
}

QStringList changedFields(const StoredRecord& seen, const StoredRecord& now)
{
    struct Shown {
        const char* title;
        QString before;
        QString after;
    };
    // Both dates are turned into their display form, so the line shows what the form shows. The
    // unit price sits between quantity and total here, unlike in the enum order.
    const Shown fields[] = {
        {"日期", DateText::displayFromStored(seen.date()), DateText::displayFromStored(now.date())},
        {"商品名称", seen.name(), now.name()},
        {"数量", seen.number(), now.number()},
        {"单价", seen.unitPrice(), now.unitPrice()},
        {"总金额", seen.money(), now.money()},
        {"付否", seen.paid(), now.paid()},
        {"联系人", seen.person(), now.person()},
        {"备注", seen.remark(), now.remark()},
        {"记录人", seen.user(), now.user()},
    };
    QStringList lines;
    for (const Shown& field : fields) {
        if (field.before != field.after) {
            lines.append(QStringLiteral("%1：%2 → %3").arg(QString::fromUtf8(field.title), field.before, field.after));
        }
    }
    return lines;
}

// When nothing differs, the header line is still returned on its own, while describeContactChange
// returns an empty string in that case.
QString describeRecordChange(const StoredRecord& seen, const StoredRecord& now)
{
    if (!now.exists) {
        return QStringLiteral("这条记录已在另一台电脑上被删除。");
    }
    return (QStringList{QStringLiteral("这条记录已在另一台电脑上被修改：")} + changedFields(seen, now))
        .join(QLatin1Char('\n'));
}

QString readStoredContact(const QSqlDatabase& db, qint64 id, bool* exists, QStringList* fields)
{
    *exists = false;
    fields->clear();
    QSqlQuery query;
    if (!runQuery(db, ContactStatements::lockedContact(Dialect::engineOf(db), id), &query)) {
        return EngineError::describe(query.lastError());
    }
    if (!query.next()) {
        return query.lastError().isValid() ? EngineError::describe(query.lastError()) : QString();
    }
    *exists = true;
    // Eleven text fields, in the same order as the titles in describeContactChange.
    for (int field = 0; field < 11; ++field) {
        fields->append(query.value(field).toString());
    }
    return QString();
}

QString describeContactChange(const QStringList& seen, bool exists, const QStringList& now)
{
    if (!exists) {
        return QStringLiteral("此联系人已在另一台电脑上被删除。");
    }
    static const char* const titles[]
        = {"分组", "姓名", "性别", "单位", "手机", "电话", "Q Q", "邮箱", "通信地址", "其他", "备注"};
    QStringList lines;
    // Stops at 11 or at the end of the current list. seen.value(i) yields an empty string where
    // seen is shorter, so a field missing before shows as empty.
    for (qsizetype i = 0; i < now.size() && i < 11; ++i) {
        if (seen.value(i) != now.at(i)) {
            lines.append(QStringLiteral("%1：%2 → %3").arg(QString::fromUtf8(titles[i]), seen.value(i), now.at(i)));
        }
    }
    return lines.isEmpty() ? QString()
                           : QStringLiteral("此联系人已在另一台电脑上被修改：\n") + lines.join(QLatin1Char('\n'));
}

QString readStoredEntry(const QSqlDatabase& db,
                        TermStatements::Category category,
                        const QString& entry,
                        bool* exists,
                        QStringList* current)
{
    *exists = false;
    current->clear();
    const bool product = category == TermStatements::Products;
    QSqlQuery query;
    if (!runQuery(db,
                  product ? TermStatements::productEntryWithPrices(entry) : TermStatements::nameEntry(category, entry),
                  &query)) {
        return EngineError::describe(query.lastError());
    }
    *exists = query.next();
    // Only products keep their four columns; for other categories, whether the entry still exists
    // is all that is read.
    for (int column = 0; *exists && product && column < 4; ++column) {
        current->append(query.value(column).toString());
    }
    return query.lastError().isValid() ? EngineError::describe(query.lastError()) : QString();
}

QString
describeEntryChange(TermStatements::Category category, const QStringList& seen, bool exists, const QStringList& current)
{
    if (!exists) {
        return QStringLiteral("“%1”已在另一台电脑上被修改或删除。").arg(seen.value(0));
    }
    if (category != TermStatements::Products) {
        return QString();
    }
    static const char* const titles[] = {"商品名称", "进货价", "销售价", "联系人"};
    QStringList lines;
    // Starts at 1 because index 0 is the entry's name; the entry was found by that name, and it is
    // shown in the header instead.
    for (int i = 1; i < 4; ++i) {
        if (seen.value(i) != current.value(i)) {
            lines.append(
                QStringLiteral("%1：%2 → %3").arg(QString::fromUtf8(titles[i]), seen.value(i), current.value(i)));
        }
    }
    return lines.isEmpty()
               ? QString()
               : QStringLiteral("“%1”已在另一台电脑上被修改：\n").arg(seen.value(0)) + lines.join(QLatin1Char('\n'));
}
