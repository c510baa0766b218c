// Usage: korvane-mkbook PATH          a new, empty book (only the user admin, no password)
//        korvane-mkbook --demo PATH   a demo book: a year of a small shop, ending yesterday
//        korvane-mkbook --server-schema   prints the statements that make an empty book in a PostgreSQL
//                                         database (the tables, indexes and the user admin)
//        korvane-mkbook --server-copy BOOK   prints the statements that make the book file BOOK in an
//                                            empty PostgreSQL database, checked (for psql --single-transaction)
//        korvane-mkbook --server-guard   prints the statements that let the server guard the book in the
//                                        current database (for psql as a superuser)
//        korvane-mkbook --set-password USER --database DATABASE   sets the password of the book's user USER
//                                        to the line read from standard input (the server named by PGHOST,
//                                        PGPORT and PGUSER; only a SCRAM verifier and a hash leave here)
// Refuses to overwrite an existing file.
#include "SampleBook.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"
#include "db/EngineError.h"
#include "db/PasswordHash.h"
#include "db/ServerGuard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <cstdio>

namespace
{
// Sets the password of `user` in the guarded book `database` to the first line of standard input.
int setPassword(const QString& database, const QString& user)
{
    QTextStream input(stdin);
    const QString password = input.readLine();
    if (password.isEmpty()) {
        std::fprintf(stderr, "korvane-mkbook: a user of a server book needs a password\n");
        return 1;
    }
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("set-password"));
        db.setDatabaseName(database);
        if (!db.open()) {
            error = EngineError::describe(db.lastError());
        } else {
            const QString verifier = ServerGuard::scramVerifier(db, password, &error);
            if (!verifier.isEmpty()) {
                error = ServerGuard::setPassword(db, user, verifier, PasswordHash::hash(password));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("set-password"));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "korvane-mkbook: %s: %s\n", qPrintable(user), qPrintable(error));
        return 1;
    }
    return 0;
}
} // namespace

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
    const QCommandLineOption guardOption(
        QStringLiteral("server-guard"),
        QStringLiteral("Print the statements that let the server guard the book in the current database: a login "
                       "for each user, the rights of each role (for psql run by a superuser)."));
    const QCommandLineOption passwordOption(
        QStringLiteral("set-password"),
        QStringLiteral("Set the password of the user USER of a guarded server book to the line read from standard "
                       "input."),
        QStringLiteral("USER"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("The server book's database (with --set-password)."),
                                            QStringLiteral("DATABASE"));
    parser.addOptions({demoOption, schemaOption, copyOption, guardOption, passwordOption, databaseOption});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("The book file to make (never an existing file)."));
    parser.process(application);
    const QStringList paths = parser.positionalArguments();
    if (parser.isSet(guardOption) && paths.isEmpty()) {
        std::fputs(ServerGuard::guardScript().toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(passwordOption) && parser.isSet(databaseOption) && paths.isEmpty()) {
        return setPassword(parser.value(databaseOption), parser.value(passwordOption));
    }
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
