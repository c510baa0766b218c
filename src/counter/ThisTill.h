#pragma once

#include "ledger/CheckoutOperations.h"

#include <QString>

// The till this computer is, and what the counter's steps record of it.
namespace ThisTill
{
// The till's name: this computer's host name.
QString name();
// A sale, refund, cash move or close made here now by the user logged in.
CounterSale now();
} // namespace ThisTill
