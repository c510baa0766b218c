// Several tills on one server book: real program processes (korvane-tilldriver) saving at the same time
// against a book on the test server.
#include "LedgerFixture.h"
#include "TestServerCluster.h"
#include "config/GbkText.h"
#include "db/BookSchema.h"
#include "db/ListQuery.h"
#include "db/RecordStatements.h"
#include "db/ServerBook.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QTest>
#include <memory>

namespace
{
// A shop's server book in database `database` with admin and, when given, one purchase; each till gets
// a working folder of its own naming the book.
struct Shop {
    Shop(const QString& name, int tills)
        : database(name)
    {
        QString error;
        if (!testServer().start(&error)) {
            qFatal("no test server: %s", qPrintable(error));
        }
        {
            QSqlDatabase db = testServer().freshDatabase(name);
            runScript(db, BookSchema::serverDdl());
            runScript(db, "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '')");
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        for (int till = 0; till < tills; ++till) {
            const QString dir = fixture.file(QString("till%1").arg(till));
            QDir().mkpath(dir + "/data");
            GbkText::writeLineFile(dir + "/DatabaseSet.ini", {GbkText::encode("总店")});
            GbkText::writeLineFile(dir + "/set.ini", {"0", "admin", "3", "0", "0", "0"});
            QDir::setCurrent(dir);
            ServerBook::write("总店", {testServer().host(), 5432, name, testServer().user()}, &error);
            dirs.append(dir);
        }
        QDir::setCurrent(fixture.path());
    }
    ~Shop()
    {
        QSqlDatabase::removeDatabase("shop");
        testServer().dropDatabase(database);
    }
    QSqlDatabase book()
    {
        if (QSqlDatabase::contains("shop")) {
            return QSqlDatabase::database("shop");
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "shop");
        db.setHostName(testServer().host());
        db.setUserName(testServer().user());
        db.setDatabaseName(database);
        db.open();
        return db;
    }
    QVariant value(const ListQuery& statement)
    {
        QVariant result;
        const QString error = queryFirstValue(book(), statement, &result);
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
        }
        return result;
    }
    // Starts one driver per till with the given arguments and waits for all; their output lines.
    QList<QStringList> runTills(const QList<QStringList>& arguments)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int till = 0; till < arguments.size(); ++till) {
            auto process = std::make_unique<QProcess>();
            process->setWorkingDirectory(dirs.at(till));
            process->start(LEDGER_TILLDRIVER, arguments.at(till));
            processes.push_back(std::move(process));
        }
        QList<QStringList> output;
        for (auto& process : processes) {
            process->waitForFinished(240000);
            if (process->exitCode() != 0) {
                qWarning("till: %s", process->readAllStandardError().constData());
            }
            output.append(QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));
        }
        return output;
    }

    QString database;
    LedgerFixture fixture{false};
    QStringList dirs;
};

int linesStarting(const QList<QStringList>& output, const QString& word)
{
    int count = 0;
    for (const QStringList& lines : output) {
        for (const QString& line : lines) {
            count += line.startsWith(word + ' ') ? 1 : 0;
        }
    }
    return count;
}
} // namespace

class TestTills : public QObject
{
    Q_OBJECT
private slots:
    void salesNeverTakeStockBelowZero();
    void concurrentAddsLoseNothing();
};

// Three tills sell the same product, one unit at a time, more than the stock holds: exactly the stock is
// sold, the rest refused, and the stock ends at zero.
void TestTills::salesNeverTakeStockBelowZero()
{
    Shop shop("tills_sales", 3);
    QVERIFY(execStatement(shop.book(),
                          {"insert into BUY_IN (\"date\", name, number, money, paid, \"user\") values "
                           "('2026-01-05 09:00:00', '可乐', 40, 80, '已付', 'admin')",
                           {}})
                .isEmpty());
    const auto output = shop.runTills({{"sell", "可乐", "20"}, {"sell", "可乐", "20"}, {"sell", "可乐", "20"}});
    QCOMPARE(linesStarting(output, "sold") + linesStarting(output, "refused"), 60);
    QCOMPARE(linesStarting(output, "sold"), 40);
    QCOMPARE(shop.value({"select count(*) from SALE_OUT", {}}).toInt(), 40);
    QCOMPARE(shop.value(RecordStatements::stockBalance("可乐")).toDouble(), 0.0);
}

// Two tills add purchases at the same time: every record is there once, with an id of its own.
void TestTills::concurrentAddsLoseNothing()
{
    Shop shop("tills_adds", 2);
    const auto output = shop.runTills({{"buy", "甲", "40"}, {"buy", "乙", "40"}});
    QCOMPARE(linesStarting(output, "bought"), 80);
    QCOMPARE(shop.value({"select count(*) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(distinct id) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(distinct name) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(*) from GOODS_ITEMS", {}}).toInt(), 80);
}

QTEST_MAIN(TestTills)
#include "tst_tills.moc"
