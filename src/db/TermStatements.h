#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"

// The catalogue of common terms: products (GOODS_ITEMS, with their prices and usual contact in table2,
// keyed by the name without its code), contact groups (ADDRESS_ITEMS) and remarks (REMARK_ITEMS).
namespace TermStatements
{
enum Category {
    Products = 0,
    Groups = 1,
    Remarks = 2,
};

// The product entries in table order, each with the purchase price, sale price and contact of the first
// table2 row of its name (NULL when there is none).
ListQuery productsWithPrices();
// The product entry `entry` with its prices and contact, as productsWithPrices reads each; no row when the
// catalogue has no such entry.
ListQuery productEntryWithPrices(const QString& entry);
// Groups or remarks in table order.
ListQuery names(Category category);

// A new product: its entry and its table2 row.
ListQuery insertProductEntry(const QString& entry);
ListQuery insertProductPrices(const QString& name, const QString& buy, const QString& sell, const QString& contact);
// A changed product: the entry by its old text, the prices by the old name; a product that had no table2
// row gets one.
ListQuery updateProductEntry(const QString& entry, const QString& oldEntry);
ListQuery updateProductPrices(const QString& name,
                              const QString& buy,
                              const QString& sell,
                              const QString& contact,
                              const QString& oldName);
ListQuery addMissingProductPrices(const QString& name, const QString& buy, const QString& sell, const QString& contact);
ListQuery deleteProductEntry(const QString& entry);
ListQuery deleteProductPrices(const QString& name);
// One row when another product entry than `ownEntry` names the product `name` (with or without a code).
ListQuery otherEntryNaming(const QString& name, const QString& ownEntry);

// One row when group or remark `text` is in its list.
ListQuery nameEntry(Category category, const QString& text);
// Taken in a save of a group or remark before it is looked for again: on a server, two tills saving
// entries of the same list wait for each other, so an entry is never there twice. Empty on a file book.
// (Product entries take the product's lock that purchases take, RecordStatements::lockProduct.)
ListQuery lockNames(BookEngine engine, Category category);

ListQuery insertName(Category category, const QString& text);
ListQuery updateName(Category category, const QString& text, const QString& oldText);
ListQuery deleteName(Category category, const QString& text);
} // namespace TermStatements
