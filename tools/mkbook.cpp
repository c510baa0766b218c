// Usage: korvane-mkbook PATH          a new, empty book (only the user admin, no password)
//        korvane-mkbook --demo PATH   a demo book: a year of a small shop, ending yesterday
// Refuses to overwrite an existing file.
#include "SampleBook.h"
#include "db/BookSchema.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool demo = args.size() == 3 && args.at(1) == QStringLiteral("--demo");
    if (args.size() != 2 && !demo) {
        std::fprintf(stderr, "usage: korvane-mkbook [--demo] PATH\n");
        return 2;
    }
    const QString path = args.last();
    QString error;
    bool ok = false;
    if (demo) {
        SampleBookPlan plan;
        plan.purchases = 1000;
        plan.sales = 3000;
        plan.products = 40;
        plan.contacts = 30;
        plan.years = 1;
        plan.lastDay = QDate::currentDate().addDays(-1); // nothing lies after the moment the book is made
        ok = SampleBook::generate(path, plan, &error);
    } else {
        ok = BookSchema::createBookFile(path, &error);
    }
    if (!ok) {
        std::fprintf(stderr, "korvane-mkbook: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    return 0;
}
