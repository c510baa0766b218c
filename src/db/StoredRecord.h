#pragma once

#include "db/ListStatements.h"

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

// The fields whose shown form differs between the two, one line each: "数量：10.00 → 20.00".
QStringList changedFields(const StoredRecord& seen, const StoredRecord& now);

// What another till changed, in Chinese, one line per field: "数量：10.00 → 20.00"; or that it deleted
// the record.
QString describeRecordChange(const StoredRecord& seen, const StoredRecord& now);
