#pragma once

#include "ledger/ImportOperations.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fields a column of an import file can fill, for each kind of import.
enum class ImportField {
    None, // the column is not read
    // products
    Code,
    ProductName,
    BuyPrice,
    SalePrice,
    Supplier,
    // contacts, in the address book's order
    Group,
    ContactName,
    Sex,
    Company,
    Mobile,
    Phone,
    Qq,
    Email,
    Address,
    Other,
    ContactRemark,
    // purchases and sales
    Date,
    Product,
    Number,
    UnitPrice,
    Money,
    Paid,
    Person,
    Remark,
    User,
};

namespace ImportFields
{
// What the import brings in, as the dialog names it: "商品目录", "通讯录", "进货记录", "销售记录".
QString kindTitle(ImportBatch::Kind kind);
// The fields of a kind, in the order the dialog offers them (None not among them).
QList<ImportField> fieldsOf(ImportBatch::Kind kind);
// The field's name as the dialog shows it ("不导入" for None).
QString title(ImportField field);
// Fields without which no row can be taken.
bool required(ImportField field);

// The field a column title names for this kind: the program's own list titles first, then the words
// other spreadsheets use; None when it names none.
ImportField fieldForTitle(ImportBatch::Kind kind, const QString& title);
// Each column's field guessed from the titles (a field at most once, the first column naming it).
QList<ImportField> guess(ImportBatch::Kind kind, const QStringList& titles);
// The row (index into `rows`) that holds the column titles: the first that names two fields or more;
// -1 when none does.
int findTitleRow(ImportBatch::Kind kind, const QList<QStringList>& rows);
// The kind a file's first rows look like (the program's own titles tell purchases from sales).
ImportBatch::Kind guessKind(const QList<QStringList>& rows, ImportBatch::Kind fallback);
} // namespace ImportFields
