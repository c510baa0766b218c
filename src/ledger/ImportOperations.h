#pragma once

#include "db/RecordStatements.h"
#include "ledger/CatalogOperations.h"
#include "ledger/Outcome.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

// What an import writes: rows read from a file and checked, each with the row of the file it came from.
struct ImportBatch {
    enum Kind {
        Products,
        Contacts,
        Purchases,
        Sales,
    };
    struct Product {
        qint64 row = 0;
        QString code; // empty: the entry is the name alone
        CatalogOperations::Entry entry; // entry (code--name or name), content (the name), prices, contact
    };
    struct Contact {
        qint64 row = 0;
        QStringList fields; // the eleven, group to remark
    };
    // Which of a product's prices and contact, and which of a contact's eleven fields, the file gives:
    // an existing one that is changed keeps what the file does not give.
    bool givesBuyPrice = true;
    bool givesSalePrice = true;
    bool givesProductContact = true;
    QList<bool> givesContactField = QList<bool>(11, true);
    struct Record {
        qint64 row = 0;
        RecordValues values;
    };

    Kind kind = Purchases;
    QList<Product> products;
    QList<Contact> contacts;
    QList<Record> records;
    // A product (by its code, else its name) or contact (by name) the book has already: changed to the
    // row, or left as it is.
    bool updateExisting = false;
    // Contact groups the book does not have are made; otherwise their contacts are refused.
    bool makeGroups = false;

    qint64 size() const;
};

// A row that cannot be taken and why, in Chinese.
struct ImportProblem {
    qint64 row = 0;
    QString reason;
};

// What an import did. Refused with RowsRefused when rows break the shop's rules (`problems` lists them;
// nothing written), with Cancelled when the user stopped it (nothing written).
struct ImportOutcome : Outcome {
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    QStringList groupsMade;
    QList<ImportProblem> problems;
};

// The stock of the products a run of sales takes from, following each sale: a sale of a product never
// purchased, or beyond its stock, is refused with its reason and takes nothing. The import's preview
// and its transaction both follow the sales of a file with it.
class SaleTally
{
public:
    // Whether the product was ever purchased and its stock now.
    void setProduct(const QString& name, bool purchased, double balance);
    bool knows(const QString& name) const { return m_products.contains(name); }
    // Takes the sale's quantity; the reason in Chinese (empty when taken) otherwise.
    QString take(const QString& name, double number);

private:
    struct Stock {
        bool purchased = false;
        double balance = 0;
    };
    QHash<QString, Stock> m_products;
};

namespace ImportOperations
{
// Rows done of all; false stops the import.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Writes the batch in one transaction on `db`, through the rules of the book's operations: a sale must
// be covered by the stock, a purchase's product joins the catalogue, a contact's or entry's name stays
// unique. All or nothing: a refused row, a failure or a cancel leaves the book as it was. On a server
// book the other tills hear of it once, as a change of the whole book.
ImportOutcome run(const QSqlDatabase& db, const ImportBatch& batch, const Progress& progress = {});
} // namespace ImportOperations
