/*
 * Tests retail barcode check digits: only strings of 8, 12 or 13 digits are checked, and every
 * other string passes.
 */
#include "config/Barcode.h"

#include <algorithm>

namespace Barcode
{
bool hasCheckDigitForm(const QString& code)
{
    const qsizetype length = code.size();
    return (length == 8 || length == 12 || length == 13) && std::all_of(code.begin(), code.end(), [](QChar c) {
               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
           });
}

bool checkDigitHolds(const QString& code)
{
    if (!hasCheckDigitForm(code)) {
        return true;
    }
    int sum = 0;
    // From the digit left of the check digit leftwards: weights 3, 1, 3, …
    for (qsizetype i = code.size() - 2, weight = 3; i >= 0; --i, weight = 4 - weight) {
        sum += int(weight) * code.at(i).digitValue();
    }
    // For 12345670 the sum is 21+6+15+4+9+2+3 = 60, so the check digit is (10 − 0) % 10 = 0; the
    // outer % 10 turns 10 into 0.
    return (10 - sum % 10) % 10 == code.back().digitValue();
}
} // namespace Barcode
