#pragma once

#include <QString>

// What an operation on a book did: done; refused by one of the shop's rules (nothing written, unless the
// operation says otherwise); or failed, with the engine's reason explained in Chinese.
struct Outcome {
    enum Kind {
        Done,
        Refused,
        Failed,
    };
    // The rule that refused.
    enum Rule {
        NoRule,
        NotPurchased, // a sale of a product the book never bought
        StockShort, // a sale the stock does not cover
        ChangedMeanwhile, // another till changed or deleted what the user saw
        NameTaken, // the name (user, contact, entry) is another's
        NoSuchReceipt, // a return against a receipt the book does not have
        BeyondSold, // a return of more than the receipt sold less what was returned already
        ShiftOpen, // a shift opened on a till that has one open
        NoOpenShift, // cash moved or a shift closed on a till without an open shift
        PasswordNeeded, // a user of a book the server guards without a password (the server takes none)
        RowsRefused, // rows of an import break the rules above (the operation lists them)
        Cancelled, // the user stopped a long operation before it was done
    };

    Kind kind = Done;
    Rule rule = NoRule;
    QString reason; // Failed: the engine's error as EngineError explains it

    bool done() const { return kind == Done; }
    bool refused(Rule which) const { return kind == Refused && rule == which; }
    bool failed() const { return kind == Failed; }

    static Outcome success() { return {}; }
    static Outcome refusal(Rule which) { return {Refused, which, {}}; }
    // An empty text is success: the engine helpers return their error text, empty when all went well.
    static Outcome fromError(const QString& error)
    {
        return error.isEmpty() ? Outcome{} : Outcome{Failed, NoRule, error};
    }
};
