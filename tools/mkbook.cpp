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

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(LEDGER_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes the book files of Korvane店铺帐本."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("A demo book: a year of a small shop, ending yesterday."));
    const QCommandLineOption schemaOption(
        QStringLiteral("server-schema"),
        QStringLiteral("Print the statements that make an empty book in a PostgreSQL database."));
    const QCommandLineOption copyOption(
        QStringLiteral("server-copy"),
        QStringLiteral("Print the statements that copy the book file BOOK into an empty PostgreSQL database, "
                       "checked (for psql --single-transaction)."),
        QStringLiteral("BOOK"));
    parser.addOptions({demoOption, schemaOption, copyOption});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("The book file to make (never an existing file)."));
    parser.process(application);
    const QStringList paths = parser.positionalArguments();
    if (parser.isSet(schemaOption) && paths.isEmpty() && !parser.isSet(demoOption) && !parser.isSet(copyOption)) {
        const QString script
            = BookSchema::serverDdl().trimmed()
              + QStringLiteral("\ninsert into \"USER\" (userName, power, code) values ('admin', '管理员', '');\n");
        std::fputs(script.toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(copyOption) && paths.isEmpty() && !parser.isSet(demoOption) && !parser.isSet(schemaOption)) {
        const QString book = parser.value(copyOption);
        QString error;
        const bool written = BookTransfer::writeServerScript(
            book,
            [](const QByteArray& text) {
                return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size());
            },
            &error);
        if (!written || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "korvane-mkbook: %s: %s\n", qPrintable(book), qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (paths.size() != 1 || parser.isSet(schemaOption) || parser.isSet(copyOption)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    const QString path = paths.first();
    QString error;
    bool ok = false;
    if (parser.isSet(demoOption)) {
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
