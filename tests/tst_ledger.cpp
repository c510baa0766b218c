// The shop's rules at the operations layer, without a window: each suite runs once on a book file and
// once on a server book (KORVANE_TEST_ENGINE=server).
#include "LedgerFixture.h"
#include "TestServerCluster.h"

#include "db/BookDatabase.h"
#include "db/EngineError.h"
#include "db/PasswordHash.h"
#include "db/RecordStatements.h"
#include "db/StoredRecord.h"
#include "ledger/CatalogOperations.h"
#include "ledger/CheckoutOperations.h"
#include "ledger/RecordOperations.h"
#include "ledger/ShiftOperations.h"
#include "ledger/UserOperations.h"

#include "config/Fen.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <numeric>
#include <thread>

namespace
{
RecordValues values(const QString& name, double number, double money, const QString& paid = QStringLiteral("已付"))
{
    RecordValues record;
    record.date = QStringLiteral("2026-03-01 09:00:00");
    record.name = name;
    record.number = number;
    record.money = money;
    record.paid = paid;
    record.user = QStringLiteral("admin");
    record.unitPrice = QStringLiteral("2.50");
    return record;
}

// A book of the test's engine with a connection the operations use.
struct Book {
    int count(const QString& sql, const QVariantList& bound = {}) { return fixture.scalar(sql, bound).toInt(); }
    StoredRecord stored(RecordTable table, qint64 id)
    {
        StoredRecord record;
        const QString error = readStoredRecord(db, table, id, &record);
        if (!error.isEmpty()) {
            qFatal("%s", qPrintable(error));
        }
        return record;
    }
    qint64 lastId(const QString& table) { return fixture.scalar("select max(id) from " + table).toLongLong(); }

    LedgerFixture fixture;
    OpenedBook opened;
    QSqlDatabase& db = opened.db;
};
} // namespace

Q_DECLARE_METATYPE(Outcome::Rule)

class TestLedger : public QObject
{
    Q_OBJECT
private slots:
    void statementsKeepTheirValues();
    void salesKeepTheStock_data();
    void salesKeepTheStock();
    void modifiedSaleCountsItsOwnQuantityBack_data();
    void modifiedSaleCountsItsOwnQuantityBack();
    void purchasesFillTheCatalogue();
    void changesOnlyOverWhatWasSeen_data();
    void changesOnlyOverWhatWasSeen();
    void paidToggleMovesTheUnpaidTotal();
    void namesStayUnique_data();
    void namesStayUnique();
    void usersAndPasswords();
    void conflictsAreRetried_data();
    void conflictsAreRetried();
    void basketAddsUpToTheFen_data();
    void basketAddsUpToTheFen();
    void checkoutSavesTheWholeBasket();
    void checkoutIsAllOrNothing();
    void competingBasketsNeverSellPartly();
    void returnsStayWithinTheSale();
    void shiftFiguresInFen_data();
    void shiftFiguresInFen();
    void zReportIsKeptAsClosed();
    void tillsClosingAtOnceGetTheirOwnNumbers();
};

// What the statement helpers send and read back is the same on both engines (on a server they send each
// statement once with its values as parameters): a null text is NULL, an empty one empty, a double the
// same double, and a first value typed as the engine's driver types it.
void TestLedger::statementsKeepTheirValues()
{
    Book book;
    qint64 id = 0;
    QCOMPARE(
        execInsert(book.db,
                   {"insert into BUY_IN (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {"2026-12-14 10:00:00", "可乐", 0.1, 1e-7 + 2.675, "已付", QString(""), QString(), "admin", "2.5"}},
                   &id),
        QString());
    QVERIFY(id > 0);
    QVariant value;
    QCOMPARE(queryFirstValue(book.db, {"select count(*) from BUY_IN where remark is null and person = ''", {}}, &value),
             QString());
    QCOMPARE(value.toLongLong(), qint64(1));
    QCOMPARE(queryFirstValue(book.db, {"select number from BUY_IN where id = ?", {id}}, &value), QString());
    QCOMPARE(value.toDouble(), 0.1);
    QCOMPARE(queryFirstValue(book.db, {"select money from BUY_IN where id = ?", {id}}, &value), QString());
    QCOMPARE(value.toDouble(), 1e-7 + 2.675);
    QCOMPARE(queryFirstValue(book.db, {"select remark from BUY_IN where id = ?", {id}}, &value), QString());
    QCOMPARE(value, QVariant(QString())); // a row with an empty value still counts as found
    QCOMPARE(queryFirstValue(book.db, {"select remark from BUY_IN where id = ?", {id + 1}}, &value), QString());
    QVERIFY(!value.isValid()); // no row
    QCOMPARE(execStatement(book.db, {"update BUY_IN set remark = ? where id = ?", {"赠品", id}}), QString());
    QCOMPARE(queryFirstValue(book.db, {"select remark from BUY_IN where id = ?", {id}}, &value), QString());
    QCOMPARE(value.toString(), QString("赠品"));
    // A failed statement is explained, and the connection goes on.
    QVERIFY(!execStatement(book.db, {"insert into NO_SUCH_TABLE values (?)", {1}}).isEmpty());
    QCOMPARE(queryFirstValue(book.db, {"select count(*) from BUY_IN", {}}, &value), QString());
    QCOMPARE(value.toLongLong(), qint64(1));
}

void TestLedger::salesKeepTheStock_data()
{
    QTest::addColumn<QList<double>>("purchased");
    QTest::addColumn<double>("sold");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Outcome::Rule>("rule");
    QTest::newRow("never purchased") << QList<double>{} << 1.0 << int(Outcome::Refused) << Outcome::NotPurchased;
    QTest::newRow("the whole stock") << QList<double>{2, 3} << 5.0 << int(Outcome::Done) << Outcome::NoRule;
    QTest::newRow("a cent beyond") << QList<double>{2, 3} << 5.01 << int(Outcome::Refused) << Outcome::StockShort;
    // 0.1 + 0.2 is not 0.3 in binary: the stock is compared in cents.
    QTest::newRow("fractions") << QList<double>{0.1, 0.2} << 0.3 << int(Outcome::Done) << Outcome::NoRule;
}

// A sale the stock does not cover, or of a product never bought, writes no record; the sale price typed
// is remembered when only the stock refused.
void TestLedger::salesKeepTheStock()
{
    QFETCH(QList<double>, purchased);
    QFETCH(double, sold);
    QFETCH(int, kind);
    QFETCH(Outcome::Rule, rule);
    Book book;
    for (const double number : purchased) {
        QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", number, number * 2), "A01--可乐").done());
    }
    RecordValues sale = values("可乐", sold, sold * 3);
    sale.unitPrice = "3.80";
    const RecordOutcome outcome = RecordOperations::addSale(book.db, sale);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.rule, rule);
    QCOMPARE(book.count("select count(*) from SALE_OUT"), outcome.done() ? 1 : 0);
    if (outcome.done()) {
        QCOMPARE(outcome.newId, book.lastId("SALE_OUT"));
    }
    const QString price = book.fixture.scalar("select row3 from table2 where row1 = '可乐'").toString();
    QCOMPARE(price, rule == Outcome::NotPurchased ? QString() : QString("3.80"));
}

void TestLedger::modifiedSaleCountsItsOwnQuantityBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("saved");
    QTest::newRow("same quantity") << "可乐" << 5.0 << true;
    QTest::newRow("one more") << "可乐" << 6.0 << false;
    QTest::newRow("fewer") << "可乐" << 1.0 << true;
    // The old quantity does not count into another product's stock.
    QTest::newRow("another product") << "咖啡" << 5.0 << false;
    QTest::newRow("another product, its stock") << "咖啡" << 1.0 << true;
}

void TestLedger::modifiedSaleCountsItsOwnQuantityBack()
{
    QFETCH(QString, name);
    QFETCH(double, number);
    QFETCH(bool, saved);
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 5, 10), "可乐").done());
    QVERIFY(RecordOperations::addPurchase(book.db, values("咖啡", 1, 8), "咖啡").done());
    const RecordOutcome sale = RecordOperations::addSale(book.db, values("可乐", 5, 15));
    QVERIFY(sale.done());
    const StoredRecord opened = book.stored(RecordTable::Sales, sale.newId);
    const RecordOutcome outcome
        = RecordOperations::modifySale(book.db, sale.newId, opened, values(name, number, 1), ListQuery());
    QCOMPARE(outcome.done(), saved);
    QCOMPARE(outcome.refused(Outcome::StockShort), !saved);
    const StoredRecord now = book.stored(RecordTable::Sales, sale.newId);
    QCOMPARE(now.name(), saved ? name : QString("可乐"));
    QCOMPARE(now.number().toDouble(), saved ? number : 5.0);
}

// A purchase's product joins the catalogue once, under its code, and its price is remembered.
void TestLedger::purchasesFillTheCatalogue()
{
    Book book;
    RecordOutcome outcome = RecordOperations::addPurchase(book.db, values("盐", 2, 5), "B7--盐");
    QVERIFY(outcome.done());
    QVERIFY(outcome.productAdded);
    RecordValues again = values("盐", 1, 3);
    again.unitPrice = "3.00";
    outcome = RecordOperations::addPurchase(book.db, again, "盐");
    QVERIFY(outcome.done());
    QVERIFY(!outcome.productAdded);
    QCOMPARE(book.fixture.texts("select items from GOODS_ITEMS"), QStringList{"B7--盐"});
    QCOMPARE(book.fixture.scalar("select row2 from table2 where row1 = '盐'").toString(), QString("3.00"));
    QCOMPARE(book.count("select count(*) from BUY_IN"), 2);

    // Only the catalogue: a new product joins it, no record is written.
    outcome = RecordOperations::rememberProduct(book.db, "C1--糖", "4.00");
    QVERIFY(outcome.productAdded);
    QCOMPARE(book.count("select count(*) from BUY_IN"), 2);
    QCOMPARE(book.fixture.scalar("select row2 from table2 where row1 = '糖'").toString(), QString("4.00"));
}

void TestLedger::changesOnlyOverWhatWasSeen_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("deletedMeanwhile");
    for (const char* operation : {"modify", "delete", "paid"}) {
        QTest::addRow("%s after a change", operation) << QString(operation) << false;
        QTest::addRow("%s after a delete", operation) << QString(operation) << true;
    }
}

// Another till changed or deleted the record since the user saw it: nothing is written, and the outcome
// carries the record as it is now.
void TestLedger::changesOnlyOverWhatWasSeen()
{
    QFETCH(QString, operation);
    QFETCH(bool, deletedMeanwhile);
    Book book;
    const RecordOutcome added = RecordOperations::addPurchase(book.db, values("盐", 10, 25), "盐");
    const qint64 id = added.newId;
    const StoredRecord seen = book.stored(RecordTable::Purchases, id);
    if (deletedMeanwhile) {
        book.fixture.exec("delete from BUY_IN where id = ?", {id});
    } else {
        book.fixture.exec("update BUY_IN set number = 20 where id = ?", {id});
    }
    const QString before = book.fixture.bookContents();
    RecordOutcome outcome;
    if (operation == "modify") {
        outcome = RecordOperations::modifyPurchase(book.db, id, seen, values("盐", 10, 30), "盐", ListQuery());
    } else if (operation == "delete") {
        outcome = RecordOperations::deleteRecord(book.db, RecordTable::Purchases, id, seen, ListQuery());
    } else {
        outcome = RecordOperations::setPaid(book.db, RecordTable::Purchases, id, seen, "未付", ListQuery());
    }
    QVERIFY(outcome.refused(Outcome::ChangedMeanwhile));
    QCOMPARE(outcome.current.exists, !deletedMeanwhile);
    if (!deletedMeanwhile) {
        QCOMPARE(changedFields(seen, outcome.current), QStringList{"数量：10.00 → 20.00"});
    }
    QCOMPARE(book.fixture.bookContents(), before);
}

// Each toggle says what the record counted before and after, so the window's unpaid total follows it.
void TestLedger::paidToggleMovesTheUnpaidTotal()
{
    Book book;
    const qint64 id = RecordOperations::addPurchase(book.db, values("盐", 2, 5), "盐").newId;
    for (const QString& paid : {QString("未付"), QString("已付")}) {
        const RecordOutcome outcome = RecordOperations::setPaid(
            book.db, RecordTable::Purchases, id, book.stored(RecordTable::Purchases, id), paid, ListQuery());
        QVERIFY(outcome.done());
        QCOMPARE(outcome.before.unpaid, paid == "已付");
        QCOMPARE(outcome.after.unpaid, paid == "未付");
        QCOMPARE(outcome.after.money, outcome.before.money);
        QCOMPARE(book.fixture.scalar("select paid from BUY_IN where id = ?", {id}).toString(), paid);
    }
    const RecordOutcome deleted = RecordOperations::deleteRecord(
        book.db, RecordTable::Purchases, id, book.stored(RecordTable::Purchases, id), ListQuery());
    QVERIFY(deleted.done());
    QVERIFY(deleted.before.inTable);
    QCOMPARE(book.count("select count(*) from BUY_IN"), 0);
}

void TestLedger::namesStayUnique_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("user") << "user";
    QTest::newRow("contact") << "contact";
    QTest::newRow("remark") << "remark";
    QTest::newRow("product by its name") << "product";
}

// A second entry of a name that exists is refused and writes nothing.
void TestLedger::namesStayUnique()
{
    QFETCH(QString, kind);
    Book book;
    const auto add = [&](const QString& name, const QString& variant) -> Outcome {
        if (kind == "user") {
            return UserOperations::addUser(book.db, name, "普通用户", QString());
        }
        if (kind == "contact") {
            QStringList contact(11);
            contact[1] = name;
            contact[2] = variant;
            return CatalogOperations::addContact(book.db, contact);
        }
        if (kind == "remark") {
            return CatalogOperations::addEntry(book.db, TermStatements::Remarks, {name, name, {}, {}, {}});
        }
        // A product is one whatever its code.
        return CatalogOperations::addEntry(
            book.db, TermStatements::Products, {variant + "--" + name, name, "1", "2", QString()});
    };
    const QString before = book.fixture.bookContents();
    QVERIFY(add("王五", "A").done());
    const QString once = book.fixture.bookContents();
    QVERIFY(once != before);
    QVERIFY(add("王五", "B").refused(Outcome::NameTaken));
    QCOMPARE(book.fixture.bookContents(), once);
    QVERIFY(add("赵六", "C").done());
}

// Users take the smallest free id; a password is kept as its hash, and a modify changes it only when one is
// given (an empty one: no password).
void TestLedger::usersAndPasswords()
{
    Book book;
    QVERIFY(UserOperations::addUser(book.db, "甲", "普通用户", "code-a").done());
    QVERIFY(UserOperations::addUser(book.db, "乙", "销售员", QString()).done());
    const qint64 first = book.fixture.scalar("select id from \"USER\" where userName = '甲'").toLongLong();
    QVERIFY(UserOperations::deleteUser(book.db, first).done());
    QVERIFY(UserOperations::addUser(book.db, "丙", "普通用户", QString()).done());
    QCOMPARE(book.fixture.scalar("select id from \"USER\" where userName = '丙'").toLongLong(), first);

    const qint64 second = book.fixture.scalar("select id from \"USER\" where userName = '乙'").toLongLong();
    QVERIFY(UserOperations::changePassword(book.db, "乙", "code-b").done());
    QVERIFY(UserOperations::modifyUser(book.db, second, "乙二", "普通用户", std::nullopt).done());
    QVERIFY(PasswordHash::matches(book.fixture.scalar("select code from \"USER\" where id = ?", {second}).toString(),
                                  "code-b"));
    QVERIFY(UserOperations::modifyUser(book.db, second, "乙二", "管理员", QString()).done());
    QCOMPARE(book.fixture.scalar("select code from \"USER\" where id = ?", {second}).toString(), QString());
    QCOMPARE(book.fixture.scalar("select power from \"USER\" where id = ?", {second}).toString(), QString("管理员"));
}

void TestLedger::conflictsAreRetried_data()
{
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<bool>("saved");
    QTest::newRow("once") << 1 << true;
    QTest::newRow("twice") << 2 << true;
    QTest::newRow("every time") << 1000 << false;
}

// A transaction that meets another till's writes in a deadlock (the server's SQLSTATE 40P01, raised here
// by a trigger for the first inserts) runs again from the start and writes its record once; a conflict
// that does not go away fails after three attempts with the explanation in Chinese, nothing saved.
void TestLedger::conflictsAreRetried()
{
    if (!LedgerFixture::onServer()) {
        QSKIP("deadlocks are the server's");
    }
    QFETCH(int, conflicts);
    QFETCH(bool, saved);
    Book book;
    const QStringList trigger = {
        "create sequence conflicts",
        QString("create function conflict_first() returns trigger language plpgsql as $$ begin "
                "if nextval('conflicts') <= %1 then "
                "raise exception 'deadlock detected' using errcode = '40P01'; end if; return new; end $$")
            .arg(conflicts),
        "create trigger conflict_first before insert on BUY_IN for each row execute function conflict_first()",
    };
    for (const QString& statement : trigger) {
        QSqlQuery query(book.db);
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    const RecordOutcome outcome = RecordOperations::addPurchase(book.db, values("盐", 2, 6), "盐");
    QCOMPARE(outcome.done(), saved);
    QCOMPARE(book.count("select count(*) from BUY_IN"), saved ? 1 : 0);
    QCOMPARE(book.count("select count(*) from GOODS_ITEMS"), saved ? 1 : 0);
    QCOMPARE(book.count("select last_value from conflicts"), saved ? conflicts + 1 : 3);
    if (!saved) {
        QVERIFY(EngineError::isWriteConflict(outcome.reason));
        QVERIFY2(outcome.reason.startsWith("另一台电脑正在同时修改同样的记录，刚才的操作没有完成。\n请再试一次。"),
                 qPrintable(outcome.reason));
    }
}

void TestLedger::basketAddsUpToTheFen_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QList<qint64>>("quantities"); // hundredths
    QTest::addColumn<qint64>("lineDiscount"); // on the first line
    QTest::addColumn<QString>("discount"); // "10%" or an amount
    QTest::addColumn<qint64>("total");
    QTest::newRow("tenths three times") << QStringList{"0.10", "0.10", "0.10"} << QList<qint64>{300, 100, 100}
                                        << qint64(0) << "0" << qint64(50);
    QTest::newRow("a third off") << QStringList{"19.99", "0.01", "5.55"} << QList<qint64>{300, 700, 100} << qint64(0)
                                 << "33.33%" << qint64(4373);
    QTest::newRow("fractions of a unit") << QStringList{"12.35", "7.77"} << QList<qint64>{33, 125} << qint64(3)
                                         << "0.07" << qint64(1369);
    QTest::newRow("more than the sum") << QStringList{"1.00"} << QList<qint64>{100} << qint64(0) << "5.00" << qint64(0);
    QTest::newRow("everything off") << QStringList{"2.50", "3.50"} << QList<qint64>{100, 100} << qint64(0) << "100%"
                                    << qint64(0);
}

// Lines, discounts and total in whole fen: the records' amounts add up to the receipt's total exactly.
void TestLedger::basketAddsUpToTheFen()
{
    QFETCH(QStringList, prices);
    QFETCH(QList<qint64>, quantities);
    QFETCH(qint64, lineDiscount);
    QFETCH(QString, discount);
    QFETCH(qint64, total);
    Basket basket;
    for (int i = 0; i < prices.size(); ++i) {
        basket.lines.append({QString::number(i), QString::number(i), quantities.at(i), *Fen::parse(prices.at(i)), 0});
    }
    basket.lines[0].discount = lineDiscount;
    if (discount.endsWith('%')) {
        basket.setDiscountPercent(*Fen::parse(discount.chopped(1)));
    } else {
        basket.setDiscountAmount(*Fen::parse(discount));
    }
    QCOMPARE(basket.total(), total);
    const QList<qint64> amounts = basket.recordAmounts();
    QCOMPARE(std::accumulate(amounts.begin(), amounts.end(), qint64(0)), total);
    for (int i = 0; i < amounts.size(); ++i) {
        QVERIFY(amounts.at(i) >= 0 && amounts.at(i) <= basket.lines.at(i).amount());
    }
}

namespace
{
Basket basketOf(const QList<std::pair<QString, int>>& lines)
{
    Basket basket;
    for (const auto& [name, units] : lines) {
        for (int unit = 0; unit < units; ++unit) {
            basket.addOne(name, name, 350);
        }
    }
    return basket;
}
} // namespace

// Every line becomes a sale record of the receipt, numbered one after another; the same product scanned
// again is one line.
void TestLedger::checkoutSavesTheWholeBasket()
{
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 10, 20), "A01--可乐").done());
    QVERIFY(RecordOperations::addPurchase(book.db, values("咖啡", 10, 50), "咖啡").done());
    Basket basket = basketOf({{"可乐", 2}, {"咖啡", 1}, {"可乐", 1}});
    QCOMPARE(basket.lines.size(), 2);
    QCOMPARE(basket.lines.first().quantity, qint64(300));
    basket.setDiscountAmount(100);
    basket.customer = "王五";
    const CounterSale sale{"2026-12-13 10:00:00", "admin", "一号台"};
    const CheckoutOutcome first = CheckoutOperations::checkout(book.db, basket, {2000, 0, 0}, sale);
    QVERIFY2(first.done(), qPrintable(first.reason));
    QCOMPARE(first.receiptNumber, qint64(1));
    QCOMPARE(first.change, qint64(2000 - 1300));
    QCOMPARE(first.recordIds.size(), 2);
    QCOMPARE(book.fixture.texts("select money from SALE_OUT order by id"), (QStringList{"9.75", "3.25"}));
    QCOMPARE(book.fixture.texts("select person from SALE_OUT order by id"), (QStringList{"王五", "王五"}));
    QCOMPARE(book.count("select total from RECEIPT where number = 1"), 1300);
    QCOMPARE(book.count("select count(*) from RECEIPT_LINE"), 2);

    const CheckoutOutcome second = CheckoutOperations::checkout(book.db, basketOf({{"咖啡", 1}}), {0, 0, 350}, sale);
    QVERIFY(second.done());
    QCOMPARE(second.receiptNumber, qint64(2));
    QCOMPARE(second.change, qint64(0));
}

// A line the stock does not cover refuses the whole basket, naming that line; nothing is saved.
void TestLedger::checkoutIsAllOrNothing()
{
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 2, 4), "可乐").done());
    QVERIFY(RecordOperations::addPurchase(book.db, values("咖啡", 1, 5), "咖啡").done());
    const QString before = book.fixture.bookContents();
    const CheckoutOutcome outcome = CheckoutOperations::checkout(
        book.db, basketOf({{"咖啡", 1}, {"可乐", 3}, {"茶", 1}}), {5000, 0, 0}, {"2026-12-13 10:00:00", "admin", ""});
    QVERIFY(outcome.refused(Outcome::StockShort));
    QCOMPARE(outcome.shortLines, (QList<int>{1, 2})); // 可乐 beyond its stock, 茶 never bought
    QCOMPARE(book.fixture.bookContents(), before); // and no receipt: its tables were never made
}

// Two tills sell the last units of the same products at once, their baskets in opposite orders: one
// basket is sold whole, the other refused whole, and neither waits for the other for ever.
void TestLedger::competingBasketsNeverSellPartly()
{
    if (!LedgerFixture::onServer()) {
        QSKIP("tills share a server book");
    }
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 3, 6), "可乐").done());
    QVERIFY(RecordOperations::addPurchase(book.db, values("咖啡", 3, 9), "咖啡").done());
    for (int round = 0; round < 10; ++round) {
        CheckoutOutcome outcomes[2];
        const Basket baskets[2] = {basketOf({{"可乐", 3}, {"咖啡", 3}}), basketOf({{"咖啡", 3}, {"可乐", 3}})};
        std::thread tills[2];
        for (int till = 0; till < 2; ++till) {
            tills[till] = std::thread([&, till] {
                const QString name = QString("till-%1-%2").arg(round).arg(till);
                {
                    QSqlDatabase db = book.fixture.openBook(name);
                    outcomes[till] = CheckoutOperations::checkout(
                        db, baskets[till], {3000, 0, 0}, {"2026-12-13 10:00:00", "admin", name});
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        tills[0].join();
        tills[1].join();
        QCOMPARE(int(outcomes[0].done()) + int(outcomes[1].done()), round == 0 ? 1 : 0);
        for (const CheckoutOutcome& outcome : outcomes) {
            QVERIFY2(outcome.done() || outcome.refused(Outcome::StockShort), qPrintable(outcome.reason));
        }
        QCOMPARE(book.count("select count(*) from SALE_OUT"), 2);
        QCOMPARE(book.count("select count(*) from RECEIPT"), 1);
    }
}

// Returns against a receipt take back at most what it sold less what was returned already; all of a line
// returned in parts refunds exactly its amount, and the stock comes back.
void TestLedger::returnsStayWithinTheSale()
{
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 10, 20), "可乐").done());
    Basket basket = basketOf({{"可乐", 3}});
    basket.setDiscountAmount(50); // 10.50 less 0.50: 10.00 for three
    const CounterSale sale{"2026-12-13 10:00:00", "admin", "一号台"};
    const CheckoutOutcome sold = CheckoutOperations::checkout(book.db, basket, {1000, 0, 0}, sale);
    QVERIFY(sold.done());
    const auto stock = [&] {
        QVariant balance;
        queryFirstValue(book.db, RecordStatements::stockBalance("可乐"), &balance);
        return balance.toDouble();
    };
    QCOMPARE(stock(), 7.0);

    QVERIFY(CheckoutOperations::refund(book.db, 99, {100}, sale).refused(Outcome::NoSuchReceipt));
    RefundOutcome back = CheckoutOperations::refund(book.db, sold.receiptNumber, {100}, sale);
    QVERIFY2(back.done(), qPrintable(back.reason));
    QCOMPARE(back.refunded, qint64(333));
    QCOMPARE(back.receiptNumber, sold.receiptNumber + 1);
    QCOMPARE(stock(), 8.0);
    back = CheckoutOperations::refund(book.db, sold.receiptNumber, {300}, sale);
    QVERIFY(back.refused(Outcome::BeyondSold));
    QCOMPARE(back.beyondLines, QList<int>{0});
    QVERIFY(CheckoutOperations::refund(book.db, sold.receiptNumber, {0}, sale).refused(Outcome::BeyondSold));
    back = CheckoutOperations::refund(book.db, sold.receiptNumber, {200}, sale);
    QVERIFY(back.done());
    QCOMPARE(back.refunded, qint64(667)); // 3.33 + 6.67: the line's 10.00 exactly
    QCOMPARE(stock(), 10.0);
    QVERIFY(CheckoutOperations::refund(book.db, sold.receiptNumber, {1}, sale).refused(Outcome::BeyondSold));
    // A refund's own receipt is no sale to return against.
    QVERIFY(CheckoutOperations::refund(book.db, back.receiptNumber, {100}, sale).refused(Outcome::NoSuchReceipt));

    ReceiptContents receipt;
    QVERIFY(CheckoutOperations::readReceipt(book.db, sold.receiptNumber, &receipt).isEmpty());
    QCOMPARE(receipt.lines.size(), 1);
    QCOMPARE(receipt.lines.first().returnable(), qint64(0));
    QCOMPARE(book.count("select count(*) from SALE_OUT where number < 0"), 2);
    QCOMPARE(book.fixture.scalar("select sum(money) from SALE_OUT").toDouble(), 0.0);
}

namespace
{
const QString FirstTill = QStringLiteral("一号台");

// Runs the events of a shift on till 一号台: "sale UNITS CASH CARD SCAN [DISCOUNT]" sells UNITS of 可乐 at
// 3.50 (less DISCOUNT fen), "refund UNITS" takes UNITS back from the last sale, "in FEN" and "out FEN"
// put money into or take it from the drawer.
void runShift(Book& book, const QStringList& events)
{
    const CounterSale sale{"2026-12-13 10:00:00", "admin", FirstTill};
    qint64 lastReceipt = 0;
    for (const QString& event : events) {
        const QStringList w = event.split(' ');
        if (w[0] == "sale") {
            Basket basket = basketOf({{"可乐", w[1].toInt()}});
            basket.setDiscountAmount(w.value(5, "0").toLongLong());
            const CheckoutOutcome sold = CheckoutOperations::checkout(
                book.db, basket, {w[2].toLongLong(), w[3].toLongLong(), w[4].toLongLong()}, sale);
            QVERIFY2(sold.done(), qPrintable(event + sold.reason));
            lastReceipt = sold.receiptNumber;
        } else if (w[0] == "refund") {
            const RefundMethod method = w.value(2) == "scan"   ? RefundMethod::Scan
                                        : w.value(2) == "card" ? RefundMethod::Card
                                        : w.value(2) == "cash" ? RefundMethod::Cash
                                                               : RefundMethod::AsPaid;
            QVERIFY(CheckoutOperations::refund(book.db, lastReceipt, {w[1].toLongLong() * 100}, sale, method).done());
        } else {
            const qint64 amount = w[1].toLongLong() * (w[0] == "in" ? 1 : -1);
            QVERIFY(ShiftOperations::moveCash(book.db, FirstTill, "admin", sale.date, amount, "找零备用").done());
        }
    }
}
} // namespace

void TestLedger::shiftFiguresInFen_data()
{
    QTest::addColumn<qint64>("openingFloat");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("counted");
    // sales, discounts, refunds, cash sales, cash refunds, card, scan, card refunds,
    // scan refunds, expected cash, difference
    QTest::addColumn<QList<qint64>>("figures");
    QTest::newRow("float only") << qint64(10000) << QStringList{} << qint64(10000)
                                << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0, 10000, 0};
    QTest::newRow("cash with change, short by a jiao")
        << qint64(5000) << QStringList{"sale 3 2000 0 0", "sale 1 350 0 0"} << qint64(6390)
        << QList<qint64>{1400, 0, 0, 1400, 0, 0, 0, 0, 0, 6400, -10};
    QTest::newRow("card and scan stay out of the drawer")
        << qint64(0) << QStringList{"sale 2 0 700 0", "sale 2 0 0 700", "sale 2 100 600 0"} << qint64(100)
        << QList<qint64>{2100, 0, 0, 100, 0, 1300, 700, 0, 0, 100, 0};
    QTest::newRow("discount and a return in part")
        << qint64(2000) << QStringList{"sale 3 1000 0 0 50", "refund 1"} << qint64(2700)
        << QList<qint64>{1000, 50, 333, 1000, 333, 0, 0, 0, 0, 2667, 33};
    QTest::newRow("cash in and out") << qint64(1000) << QStringList{"in 2000", "sale 1 500 0 0", "out 2500"}
                                     << qint64(850) << QList<qint64>{350, 0, 0, 350, 0, 0, 0, 0, 0, 850, 0};
    // A return goes back the way the sale was paid, or as the cashier chose for a mixed one.
    QTest::newRow("a card sale's return goes back to the card")
        << qint64(1000) << QStringList{"sale 1 0 350 0", "refund 1"} << qint64(1000)
        << QList<qint64>{350, 0, 350, 0, 0, 350, 0, 350, 0, 1000, 0};
    QTest::newRow("a mixed sale's return by 扫码")
        << qint64(0) << QStringList{"sale 2 100 600 0", "refund 1 scan"} << qint64(100)
        << QList<qint64>{700, 0, 350, 100, 0, 600, 0, 0, 350, 100, 0};
}

// A shift's X and Z figures from its receipts and cash moves, to the fen: expected cash = float + cash
// sales - cash refunds + cash in - cash out, and the counted cash's difference from it.
void TestLedger::shiftFiguresInFen()
{
    QFETCH(qint64, openingFloat);
    QFETCH(QStringList, events);
    QFETCH(qint64, counted);
    QFETCH(QList<qint64>, figures);
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 100, 200), "可乐").done());
    QVERIFY(ShiftOperations::openShift(book.db, FirstTill, "admin", "2026-12-13 08:00:00", openingFloat).done());
    QVERIFY(
        ShiftOperations::openShift(book.db, FirstTill, "admin", "2026-12-13 08:00:00", 0).refused(Outcome::ShiftOpen));
    runShift(book, events);
    ShiftReport x;
    QVERIFY(ShiftOperations::readXReport(book.db, FirstTill, "2026-12-13 12:00:00", &x).isEmpty());
    const ShiftCloseOutcome z
        = ShiftOperations::closeShift(book.db, FirstTill, "admin", "2026-12-13 20:00:00", counted, QString());
    QVERIFY2(z.done(), qPrintable(z.reason));
    for (const ShiftReport& report : {x, z.report}) {
        const QList<qint64> shown{report.sales,
                                  report.discounts,
                                  report.refunds,
                                  report.cashSales,
                                  report.cashRefunds,
                                  report.card,
                                  report.scan,
                                  report.cardRefunds,
                                  report.scanRefunds,
                                  report.expectedCash(),
                                  counted - report.expectedCash()};
        QCOMPARE(shown, figures);
    }
    QCOMPARE(z.report.difference(), figures.last());
    // The receipts' figures are the records' amounts in the sale list.
    qint64 recorded = 0;
    QVERIFY(ShiftOperations::recordTotal(book.db, z.report.shift, &recorded).isEmpty());
    QCOMPARE(recorded, z.report.netSales());
}

// A Z report is kept as it was closed: later sales, a return against its receipt and a corrected record
// belong to the next shift or change the records only; the stored report reads back the same.
void TestLedger::zReportIsKeptAsClosed()
{
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 100, 200), "可乐").done());
    QVERIFY(ShiftOperations::closeShift(book.db, FirstTill, "admin", "2026-12-13 20:00:00", 0, QString())
                .refused(Outcome::NoOpenShift));
    runShift(book, {"sale 2 1000 0 0", "sale 1 0 350 0"}); // the first sale opens the shift, no float
    const ShiftCloseOutcome z = ShiftOperations::closeShift(
        book.db, FirstTill, "张三", "2026-12-13 20:00:00", 650, QStringLiteral("5元×1，1元×1，5角×1"));
    QVERIFY(z.done());
    QCOMPARE(z.report.zNumber, qint64(1));
    QCOMPARE(z.report.receipts, qint64(2));
    QCOMPARE(z.report.cashiers.size(), 1);
    QCOMPARE(z.report.cashiers.first().sales, qint64(1050));

    runShift(book, {"sale 1 350 0 0"});
    QVERIFY(CheckoutOperations::refund(book.db, 1, {100}, {"2026-12-14 09:00:00", "admin", FirstTill}).done());
    const qint64 soldFirst = book.fixture.scalar("select min(id) from SALE_OUT").toLongLong();
    const RecordValues corrected = values("可乐", 2, 6);
    QVERIFY(RecordOperations::modifySale(
                book.db, soldFirst, book.stored(RecordTable::Sales, soldFirst), corrected, ListQuery())
                .done());

    ShiftReport kept;
    QVERIFY(ShiftOperations::readZReport(book.db, 1, &kept).isEmpty());
    QVERIFY(kept.found);
    QCOMPARE(kept.sales, z.report.sales);
    QCOMPARE(kept.countedCash, qint64(650));
    QCOMPARE(kept.countedNotes, QString("5元×1，1元×1，5角×1"));
    QCOMPARE(kept.difference(), z.report.difference());
    // The figures the close showed are stored with it: a reprint years later computes nothing.
    const QJsonObject stored
        = QJsonDocument::fromJson(book.fixture.scalar("select report from SHIFT where z_number = 1").toByteArray())
              .object();
    QCOMPARE(stored.value("expectedCash").toInteger(), z.report.expectedCash());
    QCOMPARE(stored.value("difference").toInteger(), qint64(-50)); // 6.50 counted, 7.00 of cash sales
    QVERIFY(kept.expectedAtClose.has_value());
    QCOMPARE(kept.closedBy, QString("张三"));
    ShiftReport next;
    QVERIFY(ShiftOperations::readXReport(book.db, FirstTill, "2026-12-14 10:00:00", &next).isEmpty());
    QCOMPARE(next.receipts, qint64(1));
    QCOMPARE(next.refunds, qint64(350)); // the return against the closed shift's receipt is this shift's
    QCOMPARE(next.expectedCash(), qint64(0));
    QList<ShiftReport> listed;
    QVERIFY(ShiftOperations::closedReports(book.db, QDate(2026, 12, 13), QDate(2026, 12, 13), &listed).isEmpty());
    QCOMPARE(listed.size(), 1);
    QVERIFY(ShiftOperations::closedReports(book.db, QDate(2026, 12, 14), QDate(2026, 12, 14), &listed).isEmpty());
    QCOMPARE(listed.size(), 0);
}

// Tills closing their shifts at the same moment on a shared book each get a Z number of their own;
// neither close touches the other's shift.
void TestLedger::tillsClosingAtOnceGetTheirOwnNumbers()
{
    if (!LedgerFixture::onServer()) {
        QSKIP("tills share a server book");
    }
    Book book;
    QVERIFY(RecordOperations::addPurchase(book.db, values("可乐", 100, 200), "可乐").done());
    for (int round = 0; round < 5; ++round) {
        ShiftCloseOutcome outcomes[2];
        std::thread tills[2];
        for (int till = 0; till < 2; ++till) {
            tills[till] = std::thread([&, till] {
                const QString name = QString("till-%1-%2").arg(round).arg(till);
                {
                    QSqlDatabase db = book.fixture.openBook(name);
                    const CounterSale sale{"2026-12-13 10:00:00", "admin", name};
                    CheckoutOperations::checkout(db, basketOf({{"可乐", 1}}), {350, 0, 0}, sale);
                    outcomes[till] = ShiftOperations::closeShift(db, name, "admin", sale.date, 350, QString());
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        tills[0].join();
        tills[1].join();
        QVERIFY2(outcomes[0].done() && outcomes[1].done(), qPrintable(outcomes[0].reason + outcomes[1].reason));
        QCOMPARE(outcomes[0].report.zNumber + outcomes[1].report.zNumber, qint64(4 * round + 3));
        QVERIFY(outcomes[0].report.zNumber != outcomes[1].report.zNumber);
        for (const ShiftCloseOutcome& outcome : outcomes) {
            QCOMPARE(outcome.report.receipts, qint64(1));
            QCOMPARE(outcome.report.difference(), qint64(0));
        }
    }
    QCOMPARE(book.count("select count(*) from SHIFT where closed is null"), 0);
}

QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
