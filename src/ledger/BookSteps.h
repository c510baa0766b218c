#pragma once

#include "ledger/CatalogOperations.h"
#include "ledger/Outcome.h"

class QSqlDatabase;

// Steps that several operations take inside their own transaction (a purchase, the catalogue, an import).
namespace BookSteps
{
// Under the product's lock: `entry` joins the catalogue when no entry names its product (*added), and the
// product's purchase price becomes `price`.
Outcome rememberPurchasedProduct(QSqlDatabase& db, const QString& entry, const QString& price, bool* added);
// A product entry and its row of prices: added (`oldEntry` null), or changed from `oldEntry`.
Outcome writeProduct(QSqlDatabase& db, const CatalogOperations::Entry& entry, const QString& oldEntry);
} // namespace BookSteps
