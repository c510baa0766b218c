// Usage: korvane-mkbook PATH          a new, empty book (only the user admin, no password)
//        korvane-mkbook --demo PATH   a demo book: a year of a small shop, ending yesterday
//        korvane-mkbook --server-schema   prints the statements that make an empty book in a PostgreSQL
//                                         database (the tables, indexes and the user admin)
//        korvane-mkbook --server-copy BOOK   prints the statements that make the book file BOOK in an
//                                            empty PostgreSQL database, checked (for psql --single-transaction)
// Refuses to overwrite an existing file.
#include "SampleBook.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args.at(1) == QStringLiteral("--server-schema")) {
        const QString script
            = BookSchema::serverDdl().trimmed()
              + QStringLiteral("\ninsert into \"USER\" (userName, power, code) values ('admin', '管理员', '');\n");
        std::fputs(script.toUtf8().constData(), stdout);
        return 0;
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("--server-copy")) {
        QString error;
        const bool written = BookTransfer::writeServerScript(
            args.at(2),
            [](const QByteArray& text) {
                return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
            },
            &error);
        if (!written || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "korvane-mkbook: %s: %s\n", qPrintable(args.at(2)), qPrintable(error));
            return 1;
        }
        return 0;
    }
    const bool demo = args.size() == 3 && args.at(1) == QStringLiteral("--demo");
    if (args.size() != 2 && !demo) {
        std::fprintf(stderr, "usage: korvane-mkbook [--demo] PATH | --server-schema | --server-copy BOOK\n");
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
