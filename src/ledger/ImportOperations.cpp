/*
 * Imports a batch of products, contacts, purchases or sales inside one BookTransaction.
 * ImportOperations::run creates an ImportRun, which first runs the engine's quietRows statement,
 * then dispatches on the batch kind. It turns any per-row problems into a RowsRefused refusal of
 * the whole batch and, only on success, runs announceWholeBook. The per-kind imports keep
 * in-memory copies of what the book holds (catalogue maps, contact names, a SaleTally of stock)
 * and update them as they write, so later rows of the same file see earlier ones. Progress is
 * reported through goOn, which can also cancel the import.
 */
#include "ledger/ImportOperations.h"

#include "config/Numbers.h"
#include "db/BookChanges.h"
#include "db/BookDatabase.h"
#include "db/ContactStatements.h"
#include "db/Dialect.h"
#include "db/StoredRecord.h"
#include "db/TermStatements.h"
#include "ledger/BookSteps.h"
#include "ledger/BookTransaction.h"

#include <QSet>
#include <QSqlDatabase>

// Purchases and Sales both count their records.
qint64 ImportBatch::size() const
{
    switch (kind) {
    case Products:
        return products.size();
    case Contacts:
        return contacts.size();
    default:
        return records.size();
    }
}

void SaleTally::setProduct(const QString& name, bool purchased, double balance)
{
    // insert replaces an earlier entry for the same name.
    m_products.insert(name, {purchased, balance});
}

// Returns the refusal text, or an empty string when the sale fits. The balance is lowered only on
// success, so a refused row uses no stock.
QString SaleTally::take(const QString& name, double number)
{
    Stock& stock = m_products[name];
    if (!stock.purchased) {
        return QStringLiteral("商品“%1”没有进货记录，不能销售").arg(name);
    }
    // Sums of two-decimal quantities carry binary noise; compare in cents.
    if (roundedToCents(stock.balance - number) < 0) {
        return QStringLiteral("库存不足：商品“%1”只剩 %2，不够销售 %3")
            .arg(name, formatCents(stock.balance), formatCents(number));
    }
    stock.balance -= number;
    return QString();
}

namespace
{
// The work of one import inside its transaction.
class ImportRun
{
public:
    ImportRun(QSqlDatabase& db,
              const ImportBatch& batch,
              const ImportOperations::Progress& progress,
              RepeatedStatement& writes)
        : m_db(db)
        , m_batch(batch)
        , m_progress(progress)
        , m_engine(Dialect::engineOf(db))
        , m_writes(writes)
    {
    }

    // m_result is stored first because refuse() appends to it. A batch with any refused row fails
    // as RowsRefused even when every step succeeded.
    Outcome run(ImportOutcome* result)
    {
        m_result = result;
        Outcome step = exec(BookChangeStatements::quietRows(m_engine));
        if (step.done()) {
            switch (m_batch.kind) {
            case ImportBatch::Products:
                step = importProducts();
                break;
            case ImportBatch::Contacts:
                step = importContacts();
                break;
            case ImportBatch::Purchases:
                step = importPurchases();
                break;
            case ImportBatch::Sales:
                step = importSales();
                break;
            }
        }
        if (step.done() && !m_result->problems.isEmpty()) {
            step = Outcome::refusal(Outcome::RowsRefused);
        }
        return step.done() ? exec(BookChangeStatements::announceWholeBook(m_engine)) : step;
    }

private:
    Outcome exec(const ListQuery& statement)
    {
        // An empty statement means the engine needs nothing run, and counts as success.
        return Outcome::fromError(statement.sql.isEmpty() ? QString() : execStatement(m_db, statement));
    }

    Outcome lock(const ListQuery& statement) { return Outcome::fromError(holdLock(m_db, statement)); }

    // Reports progress now and then; false when the user stopped the import.
    bool goOn(qint64 done)
    {
        // The callback is only consulted when `done` is a multiple of 256 or equals the batch
        // size. Its false return is what cancels the import.
        if (!m_progress || (done % 256 != 0 && done != m_batch.size())) {
            return true;
        }
        return m_progress(done, m_batch.size());
    }

    void refuse(qint64 row, const QString& reason) { m_result->problems.append({row, reason}); }

    Outcome readRows(const ListQuery& statement, int columns, const std::function<void(const QStringList&)>& take)
    {
        return Outcome::fromError(queryRows(m_db, statement, columns, take));
    }

    Outcome importProducts();
    Outcome importContacts();
    Outcome importPurchases();
    Outcome importSales();

    QSqlDatabase& m_db;
    const ImportBatch& m_batch;
    const ImportOperations::Progress& m_progress;
    BookEngine m_engine;
    RepeatedStatement& m_writes;
    ImportOutcome* m_result = nullptr;
};

// The text before the first "--", for example "A1" for "A1--Tea"; empty when there is no "--".
QString codeOf(const QString& entry)
{
    const qsizetype dashes = entry.indexOf(QStringLiteral("--"));
    return dashes < 0 ? QString() : entry.left(dashes);
}

// The catalogue is read once into three maps (entry text to its four columns: entry, buy price,
// sale price, contact; name to entry; code to entry). The maps are kept in step with each write. A
// row is matched by code first, then by name.
Outcome ImportRun::importProducts()
{
    // The catalogue as it is now: each entry with its prices and contact, found by name and by code.
    QHash<QString, QStringList> entries;
    QHash<QString, QString> byName;
    QHash<QString, QString> byCode;
    const auto remember = [&](const QStringList& entry) {
        entries.insert(entry.at(0), entry);
        byName.insert(stripProductCode(entry.at(0)), entry.at(0));
        const QString code = codeOf(entry.at(0));
        if (!code.isEmpty()) {
            byCode.insert(code, entry.at(0));
        }
    };
    const auto forget = [&](const QString& entry) {
        entries.remove(entry);
        byName.remove(stripProductCode(entry));
        byCode.remove(codeOf(entry));
    };
    Outcome step = readRows(TermStatements::productsWithPrices(), 4, remember);
    qint64 done = 0;
    for (const ImportBatch::Product& product : m_batch.products) {
        if (!step.done()) {
            return step;
        }
        if (!goOn(done++)) {
            return Outcome::refusal(Outcome::Cancelled);
        }
        CatalogOperations::Entry entry = product.entry;
        // A lock failure is kept in `step`: the writes below are skipped, and the loop returns it
        // at the start of the next row or at the end.
        step = lock(RecordStatements::lockProduct(m_engine, entry.content));
        QString existing = product.code.isEmpty() ? QString() : byCode.value(product.code);
        if (existing.isNull()) {
            existing = byName.value(entry.content);
        }
        if (existing.isNull()) {
            step = step.done() ? BookSteps::writeProduct(m_db, entry, QString()) : step;
            remember({entry.entry, entry.buyPrice, entry.salePrice, entry.contact});
            ++m_result->added;
            continue;
        }
        if (!m_batch.updateExisting) {
            ++m_result->skipped;
            continue;
        }
        // When updating, the new name must not already belong to a different entry. For example, a
        // row matched by code to "A1--Tea" but named "Coffee", while "B2--Coffee" exists, is
        // refused.
        const QString other = byName.value(entry.content);
        if (!other.isNull() && other != existing) {
            refuse(product.row, QStringLiteral("商品名称“%1”已是另一个商品（%2）的名称").arg(entry.content, other));
            continue;
        }
        const QStringList now = entries.value(existing);
        // Columns the file does not give keep the catalogue's current values.
        entry.buyPrice = m_batch.givesBuyPrice ? entry.buyPrice : now.at(1);
        entry.salePrice = m_batch.givesSalePrice ? entry.salePrice : now.at(2);
        entry.contact = m_batch.givesProductContact ? entry.contact : now.at(3);
        step = step.done() ? BookSteps::writeProduct(m_db, entry, existing) : step;
        // The entry is forgotten before it is remembered because its text, and so its name and
        // code keys, may change.
        forget(existing);
        remember({entry.entry, entry.buyPrice, entry.salePrice, entry.contact});
        ++m_result->updated;
    }
    return step;
}

Outcome ImportRun::importContacts()
{
    // For duplicate names in the book, only the first id read is kept.
    QHash<QString, qint64> byName;
    QSet<QString> groups;
    Outcome step = readRows(ContactStatements::idsAndNames(), 2, [&](const QStringList& row) {
        if (!byName.contains(row.at(1))) {
            byName.insert(row.at(1), row.at(0).toLongLong());
        }
    });
    if (step.done()) {
        step
            = readRows(ContactStatements::groupEntries(), 1, [&](const QStringList& row) { groups.insert(row.at(0)); });
    }
    // The groups' name lock is taken once, before any row, and only when missing groups may be
    // created.
    if (step.done() && m_batch.makeGroups) {
        step = lock(TermStatements::lockNames(m_engine, TermStatements::Groups));
    }
    qint64 done = 0;
    for (const ImportBatch::Contact& contact : m_batch.contacts) {
        if (!step.done()) {
            return step;
        }
        if (!goOn(done++)) {
            return Outcome::refusal(Outcome::Cancelled);
        }
        // The first field is the group and the second the name. An empty group needs no check.
        const QString group = contact.fields.at(0);
        if (!group.isEmpty() && !groups.contains(group)) {
            if (!m_batch.makeGroups) {
                refuse(contact.row, QStringLiteral("分组“%1”不存在").arg(group));
                continue;
            }
            step = Outcome::fromError(m_writes.exec(TermStatements::insertName(TermStatements::Groups, group)));
            groups.insert(group);
            m_result->groupsMade.append(group);
        }
        const QString name = contact.fields.at(1);
        step = step.done() ? lock(ContactStatements::lockName(m_engine, name)) : step;
        const auto found = byName.constFind(name);
        if (found == byName.constEnd()) {
            qint64 id = 0;
            step = step.done()
                       ? Outcome::fromError(m_writes.exec(ContactStatements::insertContact(contact.fields), &id))
                       : step;
            // Recording the new id makes a later row with the same name update this contact
            // instead of adding another.
            byName.insert(name, id);
            ++m_result->added;
            continue;
        }
        if (!m_batch.updateExisting) {
            ++m_result->skipped;
            continue;
        }
        QStringList fields = contact.fields;
        // Fields the file does not give are taken from the stored contact. Fields past the end of
        // givesContactField count as given.
        if (m_batch.givesContactField.contains(false) && step.done()) {
            bool exists = false;
            QStringList now;
            step = Outcome::fromError(readStoredContact(m_db, *found, &exists, &now));
            for (int f = 0; exists && f < fields.size(); ++f) {
                if (!m_batch.givesContactField.value(f, true)) {
                    fields[f] = now.at(f);
                }
            }
        }
        step = step.done() ? Outcome::fromError(m_writes.exec(ContactStatements::updateContact(*found, fields))) : step;
        ++m_result->updated;
    }
    return step;
}

// Purchases need no stock test, so each record is written straight away.
Outcome ImportRun::importPurchases()
{
    // Each product joins the catalogue once, with the unit price of its last purchase in the file, as
    // entering the purchases one by one would leave it.
    QList<QString> products;
    QHash<QString, QString> lastPrice;
    qint64 done = 0;
    for (const ImportBatch::Record& record : m_batch.records) {
        if (!goOn(done++)) {
            return Outcome::refusal(Outcome::Cancelled);
        }
        qint64 id = 0;
        const Outcome step = Outcome::fromError(
            m_writes.exec(RecordStatements::insertRecord(RecordTable::Purchases, record.values), &id));
        if (!step.done()) {
            return step;
        }
        if (!lastPrice.contains(record.values.name)) {
            products.append(record.values.name);
        }
        lastPrice.insert(record.values.name, record.values.unitPrice);
        ++m_result->added;
    }
    // Products are added in the order they first appear, each with its last unit price from the
    // file.
    for (const QString& name : products) {
        bool added = false;
        const Outcome step = BookSteps::rememberPurchasedProduct(m_db, name, lastPrice.value(name), &added);
        if (!step.done()) {
            return step;
        }
    }
    return Outcome::success();
}

// Runs in two passes. The first locks each product the first time it appears, reads whether it has
// a purchase and its balance, and runs every row through the tally. The second writes the records
// only when no row was refused.
Outcome ImportRun::importSales()
{
    // Every sale is tested against the stock first, under the locks of its product, which every till's
    // sale of it takes: the rows the stock does not cover are all listed before anything is written.
    SaleTally tally;
    QList<QString> products;
    QHash<QString, QString> lastPrice;
    for (const ImportBatch::Record& record : m_batch.records) {
        const QString& name = record.values.name;
        if (!tally.knows(name)) {
            Outcome step = lock(RecordStatements::lockProduct(m_engine, name));
            QVariant purchased;
            QVariant balance;
            if (step.done()) {
                step = Outcome::fromError(
                    queryFirstValue(m_db, RecordStatements::anyRecordOf(RecordTable::Purchases, name), &purchased));
            }
            if (step.done()) {
                step = Outcome::fromError(queryFirstValue(m_db, RecordStatements::stockBalance(name), &balance));
            }
            if (!step.done()) {
                return step;
            }
            // An invalid value means the purchase query returned no row, so the product was never
            // purchased.
            tally.setProduct(name, purchased.isValid(), leadingDecimal(balance.toString()));
            products.append(name);
        }
        const QString refusal = tally.take(name, record.values.number);
        if (!refusal.isEmpty()) {
            refuse(record.row, refusal);
        }
        lastPrice.insert(name, record.values.unitPrice);
    }
    if (!m_result->problems.isEmpty()) {
        return Outcome::success(); // refused as a whole by run()
    }
    qint64 done = 0;
    for (const ImportBatch::Record& record : m_batch.records) {
        if (!goOn(done++)) {
            return Outcome::refusal(Outcome::Cancelled);
        }
        qint64 id = 0;
        const Outcome step
            = Outcome::fromError(m_writes.exec(RecordStatements::insertRecord(RecordTable::Sales, record.values), &id));
        if (!step.done()) {
            return step;
        }
        ++m_result->added;
    }
    for (const QString& name : products) {
        // Each sold product's remembered sale price becomes the unit price of its last row in the
        // file.
        const Outcome step = exec(RecordStatements::setSalePrice(name, lastPrice.value(name)));
        if (!step.done()) {
            return step;
        }
    }
    return Outcome::success();
}
} // namespace

namespace ImportOperations
{
// The counts are reset inside the lambda for each run of it and zeroed when the transaction did
// not end done. `problems` is kept, so a RowsRefused result still lists the refused rows.
ImportOutcome run(const QSqlDatabase& db, const ImportBatch& batch, const Progress& progress)
{
    ImportOutcome result;
    // The prepared writes outlive the transaction: a server frees them only once it has been rolled back.
    RepeatedStatement writes(db);
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) {
        result = ImportOutcome();
        return ImportRun(database, batch, progress, writes).run(&result);
    });
    result.kind = outcome.kind;
    result.rule = outcome.rule;
    result.reason = outcome.reason;
    if (!outcome.done()) {
        result.added = result.updated = result.skipped = 0;
        result.groupsMade.clear();
    }
    return result;
}
} // namespace ImportOperations
