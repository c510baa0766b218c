/*
 * Builds a sample book file from a plan: the schema file is made first, then one transaction fills
 * it with users, contact groups, contacts, remark choices, a product catalogue, a time-ordered run
 * of purchases and sales, and each product's last-day prices. A Mersenne Twister seeded from the
 * plan drives every random choice, so one seed always draws the same sequence. Prices come from
 * costCents and saleCents, which depend only on the product index and the day. Writer wraps the
 * sqlite handle; each statement is prepared, stepped once per row and finalized. A per-product
 * stock tally keeps sales from taking more than is on hand.
 */
#include "SampleBook.h"

#include "db/BookSchema.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace
{
// Forty goods combined with the ten sizes below give productName 400 names before it starts adding
// a number.
const char* const kGoods[]
    = {"可乐", "雪碧",   "矿泉水", "方便面", "薯片",   "牛奶",   "饼干", "面包", "啤酒",   "果汁",
       "酸奶", "咖啡",   "绿茶",   "巧克力", "口香糖", "火腿肠", "鸡蛋", "大米", "食用油", "酱油",
       "香醋", "洗发水", "牙膏",   "香皂",   "纸巾",   "电池",   "挂面", "白糖", "食盐",   "瓜子",
       "花生", "蛋糕",   "冰淇淋", "豆浆",   "橙汁",   "红茶",   "奶茶", "饺子", "汤圆",   "榨菜"};
const char* const kSizes[] = {"", "小瓶", "大瓶", "500ml", "1L", "家庭装", "经济装", "礼盒", "袋装", "箱装"};
// With fourteen surnames and fourteen given names, contacts get 196 names before an index is
// appended.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴", "徐", "孙", "马", "朱"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明"};
const char* const kGroups[] = {"供应商", "批发客户", "零售客户", "朋友", "物流"};
// The three empty entries make an empty note three picks in ten; they are skipped when
// REMARK_ITEMS is filled.
const char* const kRemarks[] = {"", "", "", "批发", "零售", "赠品", "节日促销", "月结", "现金", "微信支付"};
// Purchases are entered by the users who may enter them (admin, 张三); sales by all three.
const char* const kUsers[] = {"admin", "张三", "李四"};
// Purchases pick only among the first two entries of kUsers.
constexpr int kPurchasingUsers = 2;
const QByteArray kGift = QByteArray("赠品");

int baseCostCents(int product)
{
    // Example: product 1 gives 150 + 7919 % 4850 = 150 + 3069 = 3219 cents.
    return 150 + (product * 7919) % 4850; // 1.50 to 49.99
}

// What a product costs on a day: its base cost moving a few per cent over the seasons, each product in
// its own phase.
int costCents(int product, qint64 julianDay)
{
    const double phase = double(product % 12) / 12.0;
    // The season swings between -1 and 1 over a year of days, so the cost moves by at most 6 %
    // either way, never below 10 cents.
    const double season = std::sin(2.0 * M_PI * (double(julianDay) / 365.25 + phase));
    return std::max(10, int(std::lround(baseCostCents(product) * (1.0 + 0.06 * season))));
}

// Margins differ by product: 15 % to 59 % over cost.
int saleCents(int product, qint64 julianDay)
{
    // The markup runs 115 to 159 per cent; product 1 gets 115 + 37 = 152, so a cost of 3219 sells
    // at 3219 * 152 / 100 = 4892 cents, truncated.
    return costCents(product, julianDay) * (115 + (product * 37) % 45) / 100;
}

QByteArray centsText(int cents)
{
    // Example: 4892 becomes "48.92".
    return QByteArray::number(cents / 100.0, 'f', 2);
}

class Writer
{
public:
    explicit Writer(sqlite3* db)
        : m_db(db)
    {
    }
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        // The caller owns the statement and must finalize it.
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }
    static void bindText(sqlite3_stmt* s, int i, const QByteArray& text)
    {
        // SQLITE_TRANSIENT makes sqlite copy the bytes, so temporary QByteArrays may end right
        // after binding.
        sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    bool step(sqlite3_stmt* s)
    {
        // Each insert must finish with SQLITE_DONE; the reset lets the same statement be bound and
        // stepped for the next row.
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3* m_db;
};
} // namespace

namespace SampleBook
{
QString productName(int index)
{
    const int goods = int(std::size(kGoods));
    const int sizes = int(std::size(kSizes));
    // Example: index 41 gives 雪碧小瓶; index 400 wraps to 可乐 and, being past 400 names, becomes 可乐2号.
    QString name = QString::fromUtf8(kGoods[index % goods]) + QString::fromUtf8(kSizes[(index / goods) % sizes]);
    if (index >= goods * sizes) {
        name += QString::number(index / (goods * sizes) + 1) + QStringLiteral("号");
    }
    return name;
}

bool generate(const QString& path, const SampleBookPlan& plan, QString* error)
{
    if (!BookSchema::createBookFile(path, error)) {
        return false;
    }
    sqlite3* db = nullptr;
    // Opened without the create flag, so the file must already exist from createBookFile.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1").arg(path);
        sqlite3_close(db);
        return false;
    }
    Writer w(db);
    std::mt19937 rng(plan.seed);
    // pick(n) returns 0 to n - 1 by modulo.
    auto pick = [&rng](int n) { return int(rng() % quint32(n)); };
    // A journal in memory and no syncs speed up the bulk insert; the journal mode is set back to
    // DELETE before closing.
    w.exec("PRAGMA journal_mode = MEMORY");
    w.exec("PRAGMA synchronous = OFF");
    w.exec("BEGIN");
    bool ok = true;

    // Users: the template's admin plus a normal user and a salesperson, all without password.
    sqlite3_stmt* user = w.prepare("insert into \"USER\" (userName, power, code) values (?, ?, '')");
    for (const auto& [name, role] : {std::pair{"张三", "普通用户"}, std::pair{"李四", "销售员"}}) {
        Writer::bindText(user, 1, QByteArray(name));
        Writer::bindText(user, 2, QByteArray(role));
        // Once ok is false the && skips every later step, so the first failure stops further
        // writes.
        ok = ok && w.step(user);
    }
    sqlite3_finalize(user);

    sqlite3_stmt* group = w.prepare("insert into ADDRESS_ITEMS (items) values (?)");
    for (const char* g : kGroups) {
        Writer::bindText(group, 1, QByteArray(g));
        ok = ok && w.step(group);
    }
    sqlite3_finalize(group);

    std::vector<QByteArray> contacts;
    sqlite3_stmt* contact = w.prepare("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, "
                                      "E_mail, address, other, remark) values (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '')");
    for (int i = 0; i < plan.contacts; ++i) {
        QString name = QString::fromUtf8(kSurnames[i % std::size(kSurnames)])
                       + QString::fromUtf8(kGiven[(i / std::size(kSurnames)) % std::size(kGiven)]);
        if (i >= int(std::size(kSurnames) * std::size(kGiven))) {
            name += QString::number(i);
        }
        contacts.push_back(name.toUtf8());
        Writer::bindText(contact, 1, QByteArray(kGroups[pick(int(std::size(kGroups)))]));
        Writer::bindText(contact, 2, contacts.back());
        Writer::bindText(contact, 3, QByteArray(pick(2) ? "男" : "女"));
        Writer::bindText(contact, 4, (name + QStringLiteral("商行")).toUtf8());
        Writer::bindText(contact, 5, QByteArray::number(13800000000LL + i * 7919));
        Writer::bindText(contact, 6, QByteArray("0755-") + QByteArray::number(2000000 + i * 37));
        Writer::bindText(contact, 7, QByteArray::number(100000 + i * 13));
        Writer::bindText(contact, 8, QByteArray("shop") + QByteArray::number(i) + "@example.cn");
        Writer::bindText(contact, 9, QStringLiteral("深圳市福田区%1号").arg(i + 1).toUtf8());
        ok = ok && w.step(contact);
    }
    sqlite3_finalize(contact);

    sqlite3_stmt* remark = w.prepare("insert into REMARK_ITEMS (items) values (?)");
    for (const char* r : kRemarks) {
        if (*r) {
            Writer::bindText(remark, 1, QByteArray(r));
            ok = ok && w.step(remark);
        }
    }
    sqlite3_finalize(remark);

    // Products: every third one carries a code in the catalogue.
    std::vector<QByteArray> names;
    sqlite3_stmt* goods = w.prepare("insert into GOODS_ITEMS (items) values (?)");
    for (int i = 0; i < plan.products; ++i) {
        const QString name = productName(i);
        names.push_back(name.toUtf8());
        // Every third product, index 0 onward, gets a code such as A0001--可乐; the records use the
        // plain name kept in names.
        const QString entry
            = i % 3 == 0 ? QStringLiteral("A%1--%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(name) : name;
        Writer::bindText(goods, 1, entry.toUtf8());
        ok = ok && w.step(goods);
    }
    sqlite3_finalize(goods);

    // Records in time order over the years before lastDay, during opening hours. Purchases and sales
    // are written as the day goes by, each later than the one before, so a sale only takes what is in
    // stock at that moment and the stock never goes below zero.
    const qint64 firstDay = plan.lastDay.addYears(-plan.years).addDays(1).toJulianDay();
    const qint64 days = plan.lastDay.toJulianDay() - firstDay + 1;
    // Records are spread evenly: with count 3 over 11 days they fall on days 0, 5 and 10; a single
    // record falls on firstDay.
    auto dayOf = [&](qint64 i, qint64 count) { return firstDay + (count > 1 ? i * (days - 1) / (count - 1) : 0); };
    auto drawProduct = [&] {
        // A few products sell most: square the draw towards the front of the catalogue.
        const double draw = double(rng()) / double(rng.max());
        // Squaring a draw in [0, 1] crowds it toward 0: with 100 products, half the draws land on
        // index 24 or below.
        return int(draw * draw * (plan.products - 1));
    };
    const char* columns = " (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Indexed by sale: 0 writes purchases, 1 writes sales.
    sqlite3_stmt* inserts[2] = {w.prepare((QByteArray("insert into BUY_IN") + columns).constData()),
                                w.prepare((QByteArray("insert into SALE_OUT") + columns).constData())};
    std::vector<qint64> stock(size_t(plan.products), 0);
    qint64 next[2] = {0, 0};
    const qint64 counts[2] = {plan.purchases, plan.sales};
    // The clock of the day: it opens at 8:00 and moves on by a random step with every record, so that
    // a day's records spread over about thirteen hours.
    const double perDay = double(counts[0] + counts[1]) / double(days);
    // Example: 20 records a day give 46800 / 21 = 2228 seconds; steps of 1 + pick(2 * meanStep)
    // average about that, filling some thirteen hours.
    const int meanStep = std::max(2, int(13 * 3600 / (perDay + 1)));
    qint64 clockDay = -1;
    int clock = 0;
    while (ok && (next[0] < counts[0] || next[1] < counts[1])) {
        // The purchases of a day come before its sales.
        const int sale = next[0] >= counts[0]
                             ? 1
                             : (next[1] < counts[1] && dayOf(next[1], counts[1]) < dayOf(next[0], counts[0]) ? 1 : 0);
        const qint64 day = dayOf(next[sale], counts[sale]);
        ++next[sale];
        if (day != clockDay) {
            clockDay = day;
            clock = 8 * 3600 + pick(meanStep);
        } else {
            // Capped at 23:59:59 so a day's records never cross midnight.
            clock = std::min(clock + 1 + pick(2 * meanStep), 24 * 3600 - 1);
        }
        const QDate date = QDate::fromJulianDay(day);
        char stamp[32];
        std::snprintf(stamp,
                      sizeof stamp,
                      "%04d-%02d-%02d %02d:%02d:%02d",
                      date.year(),
                      date.month(),
                      date.day(),
                      clock / 3600,
                      clock / 60 % 60,
                      clock % 60);
        int product = drawProduct();
        // Sales take 1 to 10, purchases 5 to 30; one record in fifty becomes a return of 1 to 3.
        qint64 number = sale ? 1 + pick(10) : 5 + pick(26);
        if (pick(50) == 0) {
            number = -1 - pick(3); // a return
        }
        if (sale && number > 0) {
            // Up to eight fresh draws, then a cyclic scan forward, look for a product in stock;
            // the sale is then cut to what is on hand.
            for (int tries = 0; tries < 8 && stock[size_t(product)] <= 0; ++tries) {
                product = drawProduct();
            }
            for (int step = 1; step < plan.products && stock[size_t(product)] <= 0; ++step) {
                product = (product + 1) % plan.products;
            }
            // Nothing at all in stock: the customer brings one back instead.
            number = stock[size_t(product)] > 0 ? std::min(number, stock[size_t(product)]) : -1;
        } else if (!sale && number < 0 && stock[size_t(product)] < -number) {
            // Example: with 1 on hand a purchase return of -3 turns into a purchase of 3.
            number = -number; // only what is on the shelf goes back to the supplier
        }
        // A sale return has a negative number, so subtracting it puts stock back.
        stock[size_t(product)] += sale ? -number : number;
        const QByteArray note(kRemarks[pick(int(std::size(kRemarks)))]);
        // A gift costs nothing and brings nothing.
        const int cents = note == kGift ? 0 : sale ? saleCents(product, day) : costCents(product, day);
        // Negative numbers give negative money; example 3 units at 4892 cents give 146.76.
        const double money = double(number) * cents / 100.0;
        sqlite3_stmt* insert = inserts[sale];
        sqlite3_bind_text(insert, 1, stamp, -1, SQLITE_TRANSIENT);
        Writer::bindText(insert, 2, names[size_t(product)]);
        sqlite3_bind_double(insert, 3, double(number));
        sqlite3_bind_double(insert, 4, money);
        Writer::bindText(insert, 5, QByteArray(pick(12) == 0 ? "未付" : "已付"));
        Writer::bindText(
            insert, 6, contacts.empty() || pick(3) == 0 ? QByteArray() : contacts[size_t(pick(int(contacts.size())))]);
        Writer::bindText(insert, 7, note);
        Writer::bindText(insert, 8, QByteArray(kUsers[pick(sale ? int(std::size(kUsers)) : kPurchasingUsers)]));
        // The standby column holds the unit price used, 0.00 for a gift.
        Writer::bindText(insert, 9, centsText(cents));
        // Assigned rather than and-ed: the loop condition already stops on the first failed
        // insert.
        ok = w.step(insert);
    }
    sqlite3_finalize(inserts[0]);
    sqlite3_finalize(inserts[1]);

    // table2 remembers each product's prices of the last day and a supplier.
    sqlite3_stmt* prices = w.prepare("insert into table2 (row1, row2, row3, row4) values (?, ?, ?, ?)");
    const qint64 lastDay = plan.lastDay.toJulianDay();
    for (int i = 0; ok && i < plan.products; ++i) {
        Writer::bindText(prices, 1, names[size_t(i)]);
        Writer::bindText(prices, 2, centsText(costCents(i, lastDay)));
        Writer::bindText(prices, 3, centsText(saleCents(i, lastDay)));
        // Suppliers cycle through the contacts by product index.
        Writer::bindText(prices, 4, contacts.empty() ? QByteArray() : contacts[size_t(i) % contacts.size()]);
        ok = w.step(prices);
    }
    sqlite3_finalize(prices);
    // The transaction is committed only when every insert succeeded; otherwise sqlite's last error
    // text is returned.
    if (ok) {
        ok = w.exec("COMMIT");
    }
    if (!ok) {
        *error = w.error();
    }
    w.exec("PRAGMA journal_mode = DELETE");
    sqlite3_close(db);
    return ok;
}
} // namespace SampleBook
