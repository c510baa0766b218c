#pragma once

#include "db/ListStatements.h"
#include "db/TermStatements.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// A purchase or sale exactly as the book holds it, read to make sure that a change is made over the
// record the user saw: another till may have changed or deleted it meanwhile.
struct StoredRecord {
    bool exists = false;
    // "date", name, number, money, paid, person, remark, "user", standby (the unit price)
    QVariantList values;

    bool sameAs(const StoredRecord& other) const;
    // The fields as the record dialogs show them.
    QString date() const;
    QString name() const;
    QString number() const;
    QString unitPrice() const; // as the list shows it: two decimals
    QString money() const;
    QString paid() const;
    QString person() const;
    QString remark() const;
    QString user() const;
};

// Reads record `id` of `table`. Inside a transaction on a server the row stays locked until it ends, so
// nobody changes it between this read and the caller's write. The engine's error text, empty on success.
QString readStoredRecord(const QSqlDatabase& db, RecordTable table, qint64 id, StoredRecord* record);
// Records `ids` of `table` in one statement, without locks; a record not found is absent from *records.
QString readStoredRecords(const QSqlDatabase& db,
                          RecordTable table,
                          const QList<qint64>& ids,
                          QHash<qint64, StoredRecord>* records);

// The fields whose shown form differs between the two, one line each: "数量：10.00 → 20.00".
QStringList changedFields(const StoredRecord& seen, const StoredRecord& now);

// What another till changed, in Chinese, one line per field: "数量：10.00 → 20.00"; or that it deleted
// the record.
QString describeRecordChange(const StoredRecord& seen, const StoredRecord& now);

// A contact's eleven fields (group to remark) as stored; `exists` false when there is no contact `id`.
// Locked as readStoredRecord locks a record. The engine's error text, empty on success.
QString readStoredContact(const QSqlDatabase& db, qint64 id, bool* exists, QStringList* fields);
// What another till did to a contact this till saw as `seen`, in Chinese; empty when it is as seen.
QString describeContactChange(const QStringList& seen, bool exists, const QStringList& now);

// A common-term entry as stored: whether `entry` still exists in `category` and, for a product, its
// text, purchase price, sale price and contact. The engine's error text, empty on success.
QString readStoredEntry(const QSqlDatabase& db,
                        TermStatements::Category category,
                        const QString& entry,
                        bool* exists,
                        QStringList* current);
// What another till did to an entry this till saw as `seen` (text, and for a product its prices and
// contact), in Chinese; empty when it is as seen.
QString describeEntryChange(TermStatements::Category category,
                            const QStringList& seen,
                            bool exists,
                            const QStringList& current);
