#pragma once

#include <QString>

// Retail barcodes: EAN-13, EAN-8 and UPC-A carry a check digit in their last place.
namespace Barcode
{
// Whether `code` has the form of one of them: 8, 12 or 13 digits.
bool hasCheckDigitForm(const QString& code);
// Whether the last digit of such a code is the check digit of the others (weights 3 and 1 from the
// right). Codes of another form have no check digit and pass.
bool checkDigitHolds(const QString& code);
} // namespace Barcode
