// korvane-bench: makes a big synthetic book and times what the window does with it, beside what SQLite
// itself needs for the same statements. Prints one table; asserts nothing.
//
//   korvane-bench [--records N] [--products M] [--contacts K] [--repeat R] [--dir DIR]
//                 [--server HOST [--server-port P] [--server-user USER] [--server-database NAME]]
//
// N purchases and N sales (default 1,000,000) over M products (default 2,000). With --dir the book is
// kept in DIR/data/bench.sto and reused by the next run with the same DIR. With --server the same book is
// uploaded once into a database of that PostgreSQL server (default korvane_bench, kept for the next run)
// and everything is timed on it as a server book, beside libpq stepping through the same statements.
#include "PgFloor.h"
#include "SampleBook.h"
#include "SqliteFloor.h"

#include "charts/CChartPanel.h"
#include "charts/CTChart.h"
#include "charts/ChartData.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/MessageBox.h"
#include "counter/CCheckoutDlg.h"
#include "counter/CPaymentDlg.h"
#include "db/AutoBackup.h"
#include "db/BackgroundYield.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookSchema.h"
#include "db/Dialect.h"
#include "db/ListStatements.h"
#include "db/RecordStatements.h"
#include "db/ServerBook.h"
#include "export/ExportWriters.h"
#include "export/ListExport.h"
#include "export/ListPrint.h"
#include "import/ImportPlanner.h"
#include "import/WorkbookReader.h"
#include "ledger/RecordOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "queries/CQueryProfitDlg.h"
#include "queries/CQueryPurchaseDlg.h"
#include "queries/CQueryStockDlg.h"
#include "records/CPurchaseRecordDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"
#include "web/WebServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <xlsxwriter.h>

namespace
{
struct Options {
    qint64 records = 1000000;
    int products = 2000;
    int contacts = 200;
    int repeat = 2;
    QString dir;
    QString server; // a host name or the folder of the server's Unix socket; empty: the book file
    int serverPort = 5432;
    QString serverUser = qEnvironmentVariable("USER");
    QString serverDatabase = QStringLiteral("korvane_bench");
};

struct Figure {
    QString what;
    qint64 rows = -1;
    double seconds = 0;
    double floor = -1; // < 0: no floor
};

std::vector<Figure> g_figures;
double g_rangeShare = 0;
double g_exportGrowthMb = 0;
double g_pdfGrowthMb = 0;
double g_fillGrowthMb = 0;
double g_listResidentMb = -1;
qint64 g_listRows = 0;
double g_importGrowthMb = -1;

double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The processor time this process spent on `work` (all its threads), in seconds: it moves less than the
// wall-clock time with the load of the rest of the machine.
double cpuTimed(const std::function<void()>& work)
{
    const auto now = [] {
        timespec reading{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &reading);
        return double(reading.tv_sec) + double(reading.tv_nsec) / 1e9;
    };
    const double start = now();
    work();
    return now() - start;
}

// The best of `repeat` runs: the figure least disturbed by the rest of the machine.
double best(int repeat, const std::function<double()>& run)
{
    double fastest = run();
    for (int i = 1; i < repeat; ++i) {
        fastest = std::min(fastest, run());
    }
    return fastest;
}

void add(const QString& what, qint64 rows, double seconds, double floor = -1)
{
    g_figures.push_back({what, rows, seconds, floor});
    std::fprintf(stderr, "  %s: %.1f ms\n", qPrintable(what), seconds * 1000);
}

bool parse(const QStringList& args, Options* options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QStringLiteral("--records")) {
            options->records = value.toLongLong();
        } else if (a == QStringLiteral("--products")) {
            options->products = value.toInt();
        } else if (a == QStringLiteral("--contacts")) {
            options->contacts = value.toInt();
        } else if (a == QStringLiteral("--repeat")) {
            options->repeat = qMax(1, value.toInt());
        } else if (a == QStringLiteral("--dir")) {
            options->dir = value;
        } else if (a == QStringLiteral("--server")) {
            options->server = value;
        } else if (a == QStringLiteral("--server-port")) {
            options->serverPort = value.toInt();
        } else if (a == QStringLiteral("--server-user")) {
            options->serverUser = value;
        } else if (a == QStringLiteral("--server-database")) {
            options->serverDatabase = value;
        } else {
            return false;
        }
        ++i;
    }
    return options->records > 0 && options->products > 0;
}

void printTable(const Options& options)
{
    std::printf("\nkorvane-bench: %lld purchases + %lld sales, %d products, %d contacts (best of %d runs), %s\n\n",
                static_cast<long long>(options.records),
                static_cast<long long>(options.records),
                options.products,
                options.contacts,
                options.repeat,
                options.server.isEmpty() ? "book file (floor: SQLite's C API)"
                                         : "server book (floor: libpq, single-row mode)");
    std::printf("| %-52s | %10s | %10s | %10s | %6s |\n", "what", "rows", "time (ms)", "floor (ms)", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n",
                "------------------------------------------------------",
                "------------",
                "------------",
                "------------",
                "--------");
    for (const Figure& f : g_figures) {
        const QByteArray what = f.what.toUtf8();
        // Pad by characters shown, not bytes: Chinese characters take two columns.
        int width = 0;
        for (QChar c : f.what) {
            width += c.unicode() >= 0x2E80 ? 2 : 1;
        }
        std::printf("| %s%*s | ", what.constData(), qMax(0, 52 - width), "");
        f.rows >= 0 ? std::printf("%10lld | ", static_cast<long long>(f.rows)) : std::printf("%10s | ", "");
        std::printf("%10.1f | ", f.seconds * 1000);
        if (f.floor >= 0) {
            std::printf("%10.1f | %6.2f |\n", f.floor * 1000, f.floor > 0 ? f.seconds / f.floor : 0.0);
        } else {
            std::printf("%10s | %6s |\n", "", "");
        }
    }
    std::printf("\na date range holding a tenth of the records fills in %.2f of the time of the whole list\n",
                g_rangeShare);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak resident memory: %.0f MB\n", double(usage.ru_maxrss) / 1024.0);
    std::printf("peak memory growth during the first 进货 fill of 所有记录: %.0f MB\n", g_fillGrowthMb);
    if (g_listResidentMb >= 0) {
        std::printf("resident memory of the 进货 list of %lld rows (with it minus without it): %.0f MB\n",
                    static_cast<long long>(g_listRows),
                    g_listResidentMb);
    }
    std::printf("peak memory growth during the exports: %.0f MB\n", g_exportGrowthMb);
    std::printf("peak memory growth during the PDF of the one-year list: %.0f MB\n", g_pdfGrowthMb);
    if (g_importGrowthMb >= 0) {
        std::printf("peak memory growth during the import of 100,000 rows (preview and import): %.0f MB\n",
                    g_importGrowthMb);
    }
}
} // namespace

long residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Runs the events until the purchase or sale list has every row; the longest single pass through the
// events meanwhile (how long the window stood still at most).
double untilListComplete(CLedgerDlg& window)
{
    double longest = 0;
    while (window.m_recordList->rowModel()->isFeeding()) {
        longest = std::max(longest, timed([] { QCoreApplication::processEvents(); }));
    }
    return longest;
}

// The longest the window's thread stood still while `work` ran: the longest gap between the ticks of a
// timer due every millisecond.
double longestStill(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e9;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// libxlsxwriter alone: the same number of rows and columns, the title and header rows, numbers where the
// export writes numbers and the first row's texts elsewhere.
void floorWorkbook(const QString& path, const ExportSource& source)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(name.constData(), &options);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* decimals = workbook_add_format(workbook);
    format_set_num_format(decimals, "0.00");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const int columns = int(source.headers.size());
    std::vector<QByteArray> texts;
    for (int c = 0; c < columns; ++c) {
        texts.push_back(source.cell(0, c).toUtf8());
    }
    worksheet_merge_range(sheet, 0, 0, 0, 9, source.title.toUtf8().constData(), bold);
    for (int c = 0; c < columns; ++c) {
        worksheet_write_string(sheet, 1, lxw_col_t(c), source.headers.at(c).toUtf8().constData(), bold);
    }
    for (lxw_row_t row = 2; row < lxw_row_t(source.rowCount) + 2; ++row) {
        for (int c = 0; c < columns; ++c) {
            if (source.numericColumns.contains(c)) {
                worksheet_write_number(sheet, row, lxw_col_t(c), double(row), decimals);
            } else {
                worksheet_write_string(sheet, row, lxw_col_t(c), texts[size_t(c)].constData(), nullptr);
            }
        }
    }
    workbook_close(workbook);
}

RecordValues benchPurchase()
{
    RecordValues values;
    values.date = QStringLiteral("2026-12-31 12:00:00");
    values.name = SampleBook::productName(0);
    values.number = 1;
    values.money = 2.5;
    values.paid = QStringLiteral("已付");
    values.user = QStringLiteral("admin");
    values.unitPrice = QStringLiteral("2.50");
    return values;
}

// One till's sales of the first product, `count` times, through the operation the sale dialog calls (the
// stock test and the insert in one transaction under the product's lock). Seconds per sale.
double sellInLoop(const ServerBookSettings& settings, const QString& connectionName, int count)
{
    double seconds = 0;
    {
        QSqlDatabase db = ServerBook::addConnection(connectionName, settings, QString());
        db.open();
        RecordValues sale = benchPurchase();
        sale.number = 0.01; // the stock never runs out
        sale.money = 0.03;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            RecordOperations::addSale(db, sale);
        }
        seconds = double(timer.nsecsElapsed()) / 1e9 / count;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return seconds;
}

// Several tills on the server book: another till's save reaching this window, and sales of one product
// from one till and from two at once.
void measureTills(CLedgerDlg& window, const QString& bookName, int repeat)
{
    ServerBookSettings settings;
    QString error;
    ServerBook::read(bookName, &settings, &error);
    {
        // Another copy of the program as the server sees it: a connection with a name of its own.
        QSqlDatabase other = ServerBook::addConnection(QStringLiteral("other-till"), settings, QString());
        other.setConnectOptions(QStringLiteral("application_name=korvane-bench-other-till"));
        other.open();
        const double reach = best(repeat, [&] {
            const QString before = window.m_strBuyCount;
            const RecordValues purchase = benchPurchase();
            RecordOperations::addPurchase(other, purchase, purchase.name);
            QElapsedTimer timer; // from the commit
            timer.start();
            while (window.m_strBuyCount == before && timer.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            }
            return double(timer.nsecsElapsed()) / 1e9;
        });
        add(QStringLiteral("another till's purchase reaching this window (its row in the list of 所有记录, summary, "
                           "counters)"),
            -1,
            reach);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-till"));
    const int sales = 300;
    add(QStringLiteral("sale: stock test and insert, one till selling one product"),
        -1,
        sellInLoop(settings, QStringLiteral("till-a"), sales));
    double perSale[2] = {0, 0};
    std::thread second([&] { perSale[1] = sellInLoop(settings, QStringLiteral("till-b"), sales); });
    perSale[0] = sellInLoop(settings, QStringLiteral("till-c"), sales);
    second.join();
    add(QStringLiteral("sale: stock test and insert, two tills selling the same product at once"),
        -1,
        std::max(perSale[0], perSale[1]));
}

// The counter on the sale list of 所有记录: a scan reaching the basket with 100,000 catalogue entries, and
// the checkout of a basket of 20 lines (records, receipt, the list and counters following).
void measureCounter(CLedgerDlg& window, int repeat)
{
    BookConnection db;
    OpenBookDatabase(&db);
    QSqlDatabase book = db.database();
    QVariant entries;
    queryFirstValue(book, {QStringLiteral("select count(*) from GOODS_ITEMS"), {}}, &entries);
    if (entries.toLongLong() < 100000) {
        // Entries of products the book never bought, removed again at the end: the book's own dialogs
        // list every entry, and later runs measure the book as it was made.
        book.transaction();
        for (qint64 i = entries.toLongLong(); i < 100000; ++i) {
            execStatement(book,
                          {QStringLiteral("insert into GOODS_ITEMS (items) values (?)"),
                           {QStringLiteral("X%1--目录商品%1").arg(i)}});
        }
        book.commit();
    }
    QStringList codes;
    queryTexts(book,
               {QStringLiteral("select items from GOODS_ITEMS where items like 'A%--%' order by items limit 20"), {}},
               &codes);
    for (QString& code : codes) {
        const QString name = stripProductCode(code);
        code = code.left(code.indexOf(QStringLiteral("--")));
        // Stock enough for every run's sales.
        RecordValues purchase = benchPurchase();
        purchase.name = name;
        purchase.number = 1000;
        purchase.money = 2500;
        RecordOperations::addPurchase(book, purchase, name);
    }
    db.close();
    window.m_nDisplayRange = RangeAll;
    window.ShowSales();
    window.m_recordList->GetItemCount(); // the whole list, as the steady state of a till
    CCheckoutDlg checkout(&window);
    checkout.show();
    const double scan = best(repeat * 5, [&] {
        const double seconds = timed([&] {
            checkout.AddCode(codes.value(0));
            QCoreApplication::processEvents();
        });
        checkout.RemoveLine();
        return seconds;
    });
    add(QStringLiteral("counter: scan to line shown (100,000 catalogue entries)"), -1, scan);
    double transaction = 1e9;
    const double sale = best(repeat, [&] {
        for (const QString& code : codes) {
            checkout.AddCode(code);
        }
        QTimer::singleShot(0, [] {
            if (auto* payment = qobject_cast<CPaymentDlg*>(QApplication::activeModalWidget())) {
                payment->Confirm();
            }
        });
        const double seconds = timed([&] { checkout.Pay(); });
        transaction = std::min(transaction, double(checkout.lastCheckoutNanoseconds()) / 1e9);
        return seconds;
    });
    add(QStringLiteral("counter: 结账 of 20 lines, its transaction (stock tests, records, receipt)"),
        codes.size(),
        transaction);
    add(QStringLiteral("counter: 结账 of 20 lines, all (records, receipt, list and counters)"), codes.size(), sale);
    checkout.close();
    if (OpenBookDatabase(&db)) {
        execStatement(
            db.database(),
            {QStringLiteral("delete from GOODS_ITEMS where items like ?"), {QStringLiteral("X%--目录商品%")}});
        db.close();
    }
    window.ShowPurchases();
}

// The benchmark's database on the server: made and filled from the book file on the first run (the upload
// is timed), reused afterwards.
bool prepareServerBook(const ServerBookSettings& settings, const QString& bookFile, QString* error)
{
    bool exists = false;
    {
        QSqlDatabase admin
            = ServerBook::addConnection(QStringLiteral("bench-admin"),
                                        {settings.host, settings.port, QStringLiteral("postgres"), settings.user},
                                        QString());
        if (!admin.open()) {
            *error = admin.lastError().text();
            return false;
        }
        QSqlQuery query(admin);
        query.prepare(QStringLiteral("select 1 from pg_database where datname = ?"));
        query.addBindValue(settings.database);
        exists = query.exec() && query.next();
        if (!exists
            && !query.exec(
                QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(settings.database))) {
            *error = query.lastError().text();
            return false;
        }
        query = QSqlQuery();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
    if (exists) {
        return true;
    }
    const double seconds = timed([&] { *error = ServerBook::upload(settings, QString(), bookFile); });
    if (!error->isEmpty()) {
        return false;
    }
    add(QStringLiteral("uploading the book to the server"), -1, seconds);
    return true;
}

// A sheet of `rows` purchases or sales over `products` products, as another program would write it.
void writeImportSheet(const QString& path, const char* dateTitle, int rows, int products, double quantity)
{
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    const char* titles[] = {dateTitle, "商品名称", "数量", "单价", "总金额(元)", "付否", "联系人", "备注"};
    for (int c = 0; c < 8; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
    }
    std::vector<QByteArray> names;
    for (int p = 0; p < products; ++p) {
        names.push_back(SampleBook::productName(p).toUtf8());
    }
    for (int row = 1; row <= rows; ++row) {
        lxw_datetime when = {2026, 1 + row % 12, 1 + row % 28, row % 24, row % 60, 0};
        worksheet_write_datetime(sheet, lxw_row_t(row), 0, &when, date);
        worksheet_write_string(sheet, lxw_row_t(row), 1, names[size_t(row % products)].constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(row), 2, quantity, nullptr);
        worksheet_write_number(sheet, lxw_row_t(row), 3, 2.5, nullptr);
        worksheet_write_number(sheet, lxw_row_t(row), 4, 2.5 * quantity, nullptr);
        worksheet_write_string(sheet, lxw_row_t(row), 5, row % 3 ? "已付" : "未付", nullptr);
        worksheet_write_string(sheet, lxw_row_t(row), 6, "王五", nullptr);
        worksheet_write_string(sheet, lxw_row_t(row), 7, "导入", nullptr);
    }
    workbook_close(workbook);
}

// An empty book file with the catalogue of `products` products.
bool makeEmptyBook(const QString& path, int products)
{
    QFile::remove(path);
    SampleBookPlan plan;
    plan.purchases = 0;
    plan.sales = 0;
    plan.products = products;
    plan.contacts = 0;
    QString error;
    if (!SampleBook::generate(path, plan, &error)) {
        std::fprintf(stderr, "korvane-bench: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// 100,000 purchases and then 100,000 sales from .xlsx into an empty book file, as the 导入数据 dialog
// does it: the preview (every row read and checked) beside reading the sheet alone, the import beside
// SQLite inserting the same rows in one transaction.
void measureImport(const QString& dir, int products, int repeat)
{
    constexpr int Rows = 100000;
    const QString bookName = QStringLiteral("importbench");
    const QString book = dir + QStringLiteral("/data/importbench.sto");
    const QString floorBook = dir + QStringLiteral("/data/importfloor.sto");
    const long peakBefore = peakKilobytes();
    for (const bool sales : {false, true}) {
        const QString sheet
            = dir + (sales ? QStringLiteral("/import-sales.xlsx") : QStringLiteral("/import-purchases.xlsx"));
        writeImportSheet(sheet, sales ? "销售日期" : "进货日期", Rows, products, sales ? 1 : 10);
        if (!sales && (!makeEmptyBook(book, products) || !makeEmptyBook(floorBook, products))) {
            return;
        }
        RegisterBookDataSource(bookName, true);
        BookConnection connection;
        OpenBookDatabase(&connection, bookName);
        ImportSettings settings;
        settings.userName = QStringLiteral("admin");
        ImportPreview preview;
        const double previewTime = best(repeat, [&] {
            preview = ImportPreview(); // one preview held at a time, as the dialog holds it
            return timed([&] { preview = ImportPlanner::preview(connection.database(), sheet, settings); });
        });
        const double readTime = best(repeat, [&] {
            return timed([&] {
                WorkbookReader reader;
                QString error;
                QStringList fields;
                if (reader.open(sheet, &error) && reader.selectSheet(0, &error)) {
                    while (reader.next(&fields)) { }
                }
            });
        });
        const QString kind = sales ? QStringLiteral("销售") : QStringLiteral("进货");
        add(QStringLiteral("导入预览: %1 rows of %2 from .xlsx (floor: the sheet read)").arg(Rows).arg(kind),
            preview.batch.size(),
            previewTime,
            readTime);
        ImportOutcome outcome;
        const double importTime = timed([&] { outcome = ImportOperations::run(connection.database(), preview.batch); });
        if (!outcome.done()) {
            std::fprintf(stderr, "korvane-bench: the import failed: %s\n", qPrintable(outcome.reason));
        }
        // Before the floor's own statements are made.
        g_importGrowthMb = qMax(g_importGrowthMb, double(peakKilobytes() - peakBefore) / 1024.0);
        QList<ListQuery> inserts;
        for (const ImportBatch::Record& record : preview.batch.records) {
            inserts.append(
                RecordStatements::insertRecord(sales ? RecordTable::Sales : RecordTable::Purchases, record.values));
        }
        const double floorTime = SqliteFloor(floorBook).write(inserts);
        add(QStringLiteral("导入: %1 rows of %2, one transaction (floor: the inserts)").arg(Rows).arg(kind),
            outcome.added,
            importTime,
            floorTime);
        connection.close();
        UnregisterBookDataSource(bookName);
    }
}

ServerBookSettings settingsOf(const QString& bookName)
{
    ServerBookSettings settings;
    QString error;
    ServerBook::read(bookName, &settings, &error);
    return settings;
}

QString libpqConnection(const ServerBookSettings& settings, const QString& database)
{
    return QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
        .arg(settings.host)
        .arg(settings.port)
        .arg(database, settings.user);
}

// SQLite's own side of a backup: every row of the book file `from` into a new book file `to` with INSERT …
// SELECT, its indexes made afterwards, as the backup writes them (no journal, a 256 MB cache, sorts in
// memory). The seconds, or -1 when a step fails.
double sqliteWriteFloor(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!BookSchema::createBookFile(to)) {
        return -1;
    }
    QStringList statements
        = {QStringLiteral("PRAGMA journal_mode=OFF"),
           QStringLiteral("PRAGMA cache_size=-262144"),
           QStringLiteral("PRAGMA temp_store=MEMORY"),
           QStringLiteral("ATTACH '%1' AS source").arg(QString(from).replace(QLatin1Char('\''), QStringLiteral("''"))),
           QStringLiteral("BEGIN"),
           QStringLiteral("DELETE FROM \"USER\"")};
    const QStringList indexes = BookSchema::indexStatements();
    for (const QString& index : indexes) {
        statements.append(QStringLiteral("DROP INDEX ") + index.section(QLatin1Char(' '), 2, 2));
    }
    for (const QString& table : BookSchema::tableNames()) {
        const QString quoted = table == QLatin1String("USER") ? QStringLiteral("\"USER\"") : table;
        statements.append(QStringLiteral("INSERT INTO main.%1 SELECT * FROM source.%1").arg(quoted));
    }
    statements += indexes;
    statements.append(QStringLiteral("COMMIT"));
    bool good = true;
    double seconds = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-write-floor"));
        db.setDatabaseName(to);
        good = db.open();
        seconds = timed([&] {
            for (const QString& statement : statements) {
                QSqlQuery query(db);
                good = good && query.exec(statement);
            }
        });
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-write-floor"));
    QFile::remove(to);
    return good ? seconds : -1;
}

// Runs statements on the server's database `database` (made anew when `fresh`); false when one fails.
bool onServerDatabase(const ServerBookSettings& settings, const QString& database, const QStringList& statements)
{
    QSqlDatabase db = ServerBook::addConnection(
        QStringLiteral("bench-scratch"), {settings.host, settings.port, database, settings.user}, QString());
    bool good = db.open();
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        good = good && query.exec(statement);
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-scratch"));
    return good;
}

// The two copies between a book file and a server beside COPY itself: the backup beside COPY … TO STDOUT
// of every table (nothing done with the lines), the upload (上传到服务器 and the set-up script both copy
// this way) into a new database beside COPY … FROM STDIN of the same rows into empty tables.
void measureServerCopies(const ServerBookSettings& settings, const QString& bookFile, PgFloor& floor, int repeat)
{
    QStringList tables;
    for (const QString& table : BookSchema::tableNames()) {
        tables.append(table == QLatin1String("USER") ? QStringLiteral("\"USER\"") : table);
    }
    const double copyOutAll = best(repeat, [&] {
        double seconds = 0;
        for (const QString& table : tables) {
            seconds += floor.copyOut(QStringLiteral("select * from %1").arg(table).toUtf8());
        }
        return seconds;
    });
    add(QStringLiteral("COPY … TO STDOUT of every table (the backup's floor)"), -1, copyOutAll);
    const QString scratch = QStringLiteral("korvane_bench_upload");
    const auto freshDatabase = [&] {
        return onServerDatabase(settings,
                                QStringLiteral("postgres"),
                                {QStringLiteral("drop database if exists %1").arg(scratch),
                                 QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(scratch)});
    };
    // The floor: the same rows as COPY text, loaded into empty tables of the book's layout.
    double copyInAll = 0;
    {
        QList<QPair<QString, QByteArray>> texts;
        for (const QString& table : tables) {
            const QString bare = QString(table).remove(QLatin1Char('"'));
            QStringList quoted;
            for (const QString& column : BookSchema::columns(bare)) {
                quoted.append(QLatin1Char('"') + column + QLatin1Char('"'));
            }
            QByteArray lines;
            floor.copyOut(QStringLiteral("select %1 from %2").arg(quoted.join(QLatin1Char(',')), table).toUtf8(),
                          &lines);
            texts.append({table + QLatin1Char('|') + quoted.join(QLatin1Char(',')), lines});
        }
        if (!freshDatabase() || !onServerDatabase(settings, scratch, {BookSchema::serverDdl()})) {
            std::fprintf(stderr, "korvane-bench: no scratch database for the copy floor\n");
            return;
        }
        for (const auto& [target, lines] : texts) {
            copyInAll += PgFloor::copyIn(libpqConnection(settings, scratch),
                                         target.section(QLatin1Char('|'), 0, 0).toUtf8(),
                                         target.section(QLatin1Char('|'), 1).toUtf8(),
                                         lines);
        }
    }
    if (!freshDatabase()) {
        return;
    }
    ServerBookSettings target = settings;
    target.database = scratch;
    QString error;
    const double upload = timed([&] { error = ServerBook::upload(target, QString(), bookFile); });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "korvane-bench: the upload failed: %s\n", qPrintable(error));
    }
    add(QStringLiteral("上传到服务器: the book file into a new database (floor: COPY in)"), -1, upload, copyInAll);
    onServerDatabase(settings, QStringLiteral("postgres"), {QStringLiteral("drop database if exists %1").arg(scratch)});
}

// The browser view under load: 50 clients reload 今日 at once on the benchmark's book, 20 times each; the
// median and the 90th percentile of the answers' times. The server's reads run on this thread, as in
// korvane-web.
void measureWeb(const QString& bookName)
{
    WebSettings settings;
    settings.bookName = bookName;
    settings.port = 0;
    WebServer server(settings);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "korvane-bench: %s\n", qPrintable(error));
        return;
    }
    const int port = server.port();
    const auto serving = [](auto work) {
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return result.get();
    };
    const std::string cookie = serving([port] {
        httplib::Client client("127.0.0.1", port);
        const httplib::Result result = client.Post("/login", httplib::Params{{"user", "admin"}, {"password", ""}});
        return result
                   ? result->get_header_value("Set-Cookie").substr(0, result->get_header_value("Set-Cookie").find(';'))
                   : std::string();
    });
    const double first = timed([&] {
        serving([port, cookie] {
            httplib::Client client("127.0.0.1", port);
            return bool(client.Get("/today", {{"Cookie", cookie}}));
        });
    });
    add(QStringLiteral("今日 page, first read of the day's figures"), -1, first);
    std::vector<double> times = serving([port, cookie] {
        std::vector<std::future<std::vector<double>>> clients;
        for (int c = 0; c < 50; ++c) {
            clients.push_back(std::async(std::launch::async, [port, cookie] {
                httplib::Client client("127.0.0.1", port);
                std::vector<double> seconds;
                for (int i = 0; i < 20; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    const httplib::Result result = client.Get("/today", {{"Cookie", cookie}});
                    seconds.push_back(result && result->status == 200 ? double(timer.nsecsElapsed()) / 1e9 : 1e9);
                }
                return seconds;
            }));
        }
        std::vector<double> all;
        for (auto& client : clients) {
            const std::vector<double> seconds = client.get();
            all.insert(all.end(), seconds.begin(), seconds.end());
        }
        return all;
    });
    std::sort(times.begin(), times.end());
    add(QStringLiteral("今日 page, 50 clients reloading at once: median"),
        qint64(times.size()),
        times[times.size() / 2]);
    add(QStringLiteral("今日 page, 50 clients reloading at once: 90th percentile"),
        qint64(times.size()),
        times[times.size() * 9 / 10]);
    server.stop();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), &options)) {
        std::fprintf(
            stderr,
            "usage: korvane-bench [--records N] [--products M] [--contacts K] [--repeat R] [--dir DIR]\n"
            "                     [--server HOST [--server-port P] [--server-user USER] [--server-database NAME]]\n");
        return 2;
    }
    std::unique_ptr<QTemporaryDir> temporary;
    QString dir = options.dir;
    if (dir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        dir = temporary->path();
    }
    QDir().mkpath(dir + QStringLiteral("/data"));
    // A restore moves the replaced book to the trash: keep it inside the benchmark's folder.
    qputenv("XDG_DATA_HOME", (dir + QStringLiteral("/xdg")).toUtf8());
    const QString bookFile = dir + QStringLiteral("/data/bench.sto");
    if (!QFile::exists(bookFile)) {
        SampleBookPlan plan;
        plan.purchases = options.records;
        plan.sales = options.records;
        plan.products = options.products;
        plan.contacts = options.contacts;
        QString error;
        bool made = false;
        const double seconds = timed([&] { made = SampleBook::generate(bookFile, plan, &error); });
        if (!made) {
            std::fprintf(stderr, "korvane-bench: %s\n", qPrintable(error));
            return 1;
        }
        add(QStringLiteral("making the book"), 2 * options.records, seconds);
    }
    QDir::setCurrent(dir);
    QFile::remove(QStringLiteral("set.ini"));
    QFile ini(QStringLiteral("DatabaseSet.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("bench\r\n");
    ini.close();
    QFile set(QStringLiteral("set.ini"));
    set.open(QIODevice::WriteOnly);
    set.write("1\r\nadmin\r\n5\r\n0\r\n0\r\n0\r\n"); // log in as admin at once, list 所有记录
    set.close();
    AppState& state = AppState::instance();
    state.m_strWorkDir = dir;
    state.m_strBookName = QStringLiteral("bench");
    MessageBox::enableTestMode(true);

    std::unique_ptr<Floor> floor;
    const bool onServer = !options.server.isEmpty();
    if (onServer) {
        QString error;
        const ServerBookSettings settings{
            options.server, options.serverPort, options.serverDatabase, options.serverUser};
        if (!prepareServerBook(settings, bookFile, &error)) {
            std::fprintf(stderr, "korvane-bench: %s\n", qPrintable(error));
            return 1;
        }
        state.m_strBookName = QStringLiteral("benchserver");
        ServerBook::write(state.m_strBookName, settings, &error);
        ini.open(QIODevice::WriteOnly);
        ini.write("benchserver\r\n");
        ini.close();
        // The floor's writes count as this program's own: the window does not follow them as another till's.
        floor
            = std::make_unique<PgFloor>(QStringLiteral("host='%1' port=%2 dbname='%3' user='%4' application_name='%5'")
                                            .arg(settings.host)
                                            .arg(settings.port)
                                            .arg(settings.database, settings.user, ServerBook::programOrigin()));
    } else {
        floor = std::make_unique<SqliteFloor>(bookFile);
    }
    const QString bookName = state.m_strBookName;
    const int r = options.repeat;

    {
        const double ours = best(r, [&] {
            return timed([&] {
                RegisterBookDataSource(bookName, true);
                BookConnection connection;
                OpenBookDatabase(&connection);
                connection.close();
                UnregisterBookDataSource(bookName);
            });
        });
        const double bare = best(r, [&] { return floor->open(); });
        add(QStringLiteral("opening the book"), -1, ours, bare);
    }

    std::unique_ptr<CLedgerDlg> window;
    const long peakBeforeWindow = peakKilobytes();
    add(QStringLiteral("main window up: log-in and the first screen of 进货, 所有记录, painted"), -1, timed([&] {
            window = std::make_unique<CLedgerDlg>();
            window->resize(1400, 900);
            window->show();
            QCoreApplication::processEvents();
        }));
    {
        double longest = 0;
        const double rest = timed([&] { longest = untilListComplete(*window); });
        add(QStringLiteral("  then the rest of the list, summary and counters, the window live"), -1, rest);
        add(QStringLiteral("  the longest pass through the events meanwhile"), -1, longest);
    }

    auto measureFill = [&](const QString& what, const std::function<void()>& fill) {
        const ListQuery statement = state.m_strListSql;
        qint64 rows = 0;
        const double bare = best(r, [&] { return floor->read(statement, &rows); });
        const double ours = best(r, [&] { return timed(fill); });
        add(what, rows, ours, bare);
        return ours;
    };

    // The window came up on the list of 所有记录: memory grew by the list's rows, not by a result held whole.
    g_fillGrowthMb = double(peakKilobytes() - peakBeforeWindow) / 1024.0;
    const auto takeWholeList = [&] { return window->m_recordList->GetItemCount(); };
    window->ShowPurchases();
    takeWholeList();
    const double wholeFill = measureFill(QStringLiteral("进货 list fill, 所有记录, every row"), [&] {
        window->FillPurchaseList();
        takeWholeList();
    });
    const auto measureFirstScreen
        = [&](const QString& what, const std::function<void()>& step, const std::function<void()>& before = {}) {
              const double first = best(r, [&] {
                  if (before) {
                      before();
                      takeWholeList();
                  }
                  const double seconds = timed([&] {
                      step();
                      QCoreApplication::processEvents(); // painted
                  });
                  takeWholeList();
                  return seconds;
              });
              add(what, -1, first);
          };
    measureFirstScreen(QStringLiteral("first screen painted: 进货, 所有记录, a range change"),
                       [&] { window->FillPurchaseList(); });
    measureFirstScreen(
        QStringLiteral("first screen painted: switch from 销售 to 进货"),
        [&] { window->ShowPurchases(); },
        [&] { window->ShowSales(); });
    measureFirstScreen(
        QStringLiteral("first screen painted: switch from 进货 to 销售"),
        [&] { window->ShowSales(); },
        [&] { window->ShowPurchases(); });
    window->ShowPurchases();
    takeWholeList();
    {
        CRecordListCtrl* list = window->m_recordList;
        add(QStringLiteral("jump to the end of the list, painted"), -1, best(r, [&] {
                const double seconds = timed([&] {
                    list->scrollToBottom();
                    QCoreApplication::processEvents();
                });
                list->scrollToTop();
                QCoreApplication::processEvents();
                return seconds;
            }));
        const QList<QPair<int, QString>> sorts = {{2, QStringLiteral("商品名称 (text)")},
                                                  {5, QStringLiteral("总金额 (decimal)")},
                                                  {1, QStringLiteral("进货日期 (date)")}};
        for (const auto& [column, title] : sorts) {
            double seconds = 0;
            const double still = longestStill([&] {
                seconds = timed([&] {
                    list->SortByColumn(column);
                    QCoreApplication::processEvents();
                });
            });
            add(QStringLiteral("sort by %1, painted").arg(title), list->GetItemCount(), seconds);
            add(QStringLiteral("  the longest the window stood still meanwhile"), -1, still);
        }
        // What the list of every row holds: resident size with it, and after it is emptied and the freed
        // memory handed back.
        window->FillPurchaseList();
        g_listRows = takeWholeList();
        malloc_trim(0);
        const long withList = residentKilobytes();
        list->DeleteAllItems();
        malloc_trim(0);
        g_listResidentMb = double(withList - residentKilobytes()) / 1024.0;
        std::fprintf(
            stderr, "  the list of %lld rows holds %.0f MB\n", static_cast<long long>(g_listRows), g_listResidentMb);
        window->FillPurchaseList();
        takeWholeList();
    }
    {
        // The same fill while the day's automatic snapshot of the book runs beside it, as at the first login
        // of a day; beside it the fill alone.
        AutoBackup::Source source = AutoBackup::sourceOf(bookName);
        source.inBackground = true;
        source.folder = dir + QStringLiteral("/snapshots");
        std::atomic<bool> copying{true};
        BackgroundYield::watchThisThread(); // as the window's daily snapshot does
        std::thread snapshot([&] {
            QString path;
            QString error;
            AutoBackup::take(source, QDateTime::currentDateTime(), &path, &error);
            copying = false;
        });
        QThread::msleep(200); // the copy is under way
        const bool overlapped = copying;
        const double withSnapshot = timed([&] {
            window->FillPurchaseList();
            takeWholeList();
        });
        {
            const BackgroundYield::Awaited awaited;
            snapshot.join();
        }
        QDir(source.folder).removeRecursively();
        add(QStringLiteral("进货 list fill, 所有记录, while the day's snapshot runs%1 (floor: the fill alone)")
                .arg(overlapped ? QString() : QStringLiteral(" [snapshot ended first]")),
            -1,
            withSnapshot,
            wholeFill);
    }
    {
        const ListQuery aggregate = ListStatements::recordSums(state.m_strListSql);
        const double bare = best(r, [&] { return floor->read(aggregate); });
        const double ours = best(r, [&] { return timed([&] { window->SumPurchaseList(); }); });
        add(QStringLiteral("进货 summary refresh (re-runs the list's statement)"), -1, ours, bare);
    }
    window->ShowSales();
    measureFill(QStringLiteral("销售 list fill, 所有记录, every row"), [&] {
        window->FillSaleList();
        takeWholeList();
    });

    window->ShowPurchases();
    const ListQuery wholeList = state.m_strListSql;
    state.m_strListSql
        = {QStringLiteral("select * from BUY_IN where \"date\" between ? and ? order by \"date\" asc, id asc"),
           {QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-12-31 23:59:59")}};
    const double rangeFill = measureFill(QStringLiteral("进货 list fill, one year of ten, every row"), [&] {
        window->FillPurchaseList();
        takeWholeList();
    });
    measureFirstScreen(QStringLiteral("first screen painted: 进货, one year of ten"),
                       [&] { window->FillPurchaseList(); });
    std::fprintf(stderr, "  one year's fill takes %.3f of the whole fill's time\n", rangeFill / wholeFill);
    g_rangeShare = rangeFill / wholeFill;
    {
        // The PDF of the one-year list (about 100,000 rows): pages drawn and written one at a time.
        const PrintedList printed = window->printedList();
        const long peakBefore = peakKilobytes();
        QString error;
        double wall = 0;
        const double pdf = best(1, [&] {
            return cpuTimed([&] {
                wall = timed([&] { ListPrint::writePdf(dir + QStringLiteral("/list.pdf"), printed, {}, &error); });
            });
        });
        if (!error.isEmpty()) {
            std::fprintf(stderr, "korvane-bench: PDF: %s\n", qPrintable(error));
        }
        add(QStringLiteral("PDF of the 进货 list, one year of ten (A4 pages; processor time)"),
            printed.list.rowCount,
            pdf);
        std::fprintf(stderr, "  the PDF took %.1f s of wall-clock time\n", wall);
        g_pdfGrowthMb = double(peakKilobytes() - peakBefore) / 1024.0;
        std::fprintf(stderr, "  peak memory grew by %.0f MB during the PDF\n", g_pdfGrowthMb);
    }
    state.m_strListSql = wholeList;
    window->FillPurchaseList();

    for (const auto& [column, name] : {std::pair{2, "sort 进货 list by 商品名称 (text)"},
                                       std::pair{3, "sort 进货 list by 数量 (decimal)"},
                                       std::pair{1, "sort 进货 list by 进货日期 (date)"}}) {
        const qint64 rows = window->m_recordList->GetItemCount();
        const double ours = best(r, [&] { return timed([&] { window->m_recordList->SortByColumn(column); }); });
        add(QString::fromUtf8(name), rows, ours);
    }

    // Export of the 进货 list on screen; floors: libxlsxwriter writing as many cells of the same kinds in
    // constant-memory mode, and one buffered stream writing the text file's bytes.
    {
        const ExportSource source = window->listExportSource(ModulePurchases);
        const qint64 rows = source.rowCount;
        const long peakBefore = peakKilobytes();
        QString error;
        const QString workbook = dir + QStringLiteral("/export.xlsx");
        const double ours
            = best(r, [&] { return timed([&] { ExportWriters::ExportToSpreadsheet(workbook, source, {}, &error); }); });
        const double bare
            = best(r, [&] { return timed([&] { floorWorkbook(dir + QStringLiteral("/floor.xlsx"), source); }); });
        add(QStringLiteral("export 进货 list to .xlsx"), rows, ours, bare);
        const QString text = dir + QStringLiteral("/export.txt");
        const double oursText
            = best(r, [&] { return timed([&] { ExportWriters::ExportToText(text, source, &error); }); });
        g_exportGrowthMb = double(peakKilobytes() - peakBefore) / 1024.0;
        QFile written(text);
        written.open(QIODevice::ReadOnly);
        const QByteArray bytes = written.readAll();
        written.close();
        const double bareText = best(r, [&] {
            return timed([&] {
                std::FILE* out = std::fopen(QFile::encodeName(dir + QStringLiteral("/floor.txt")).constData(), "wb");
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
                std::fclose(out);
            });
        });
        add(QStringLiteral("export 进货 list to .txt"), rows, oursText, bareText);
        std::fprintf(stderr, "  peak memory grew by %.0f MB during the exports\n", g_exportGrowthMb);
    }

    window->ShowStock();
    measureFill(QStringLiteral("库存 list fill"), [&] { window->FillStockList(); });
    window->ShowProfit();
    measureFill(QStringLiteral("盈利 list fill"), [&] { window->FillProfitList(); });
    window->ShowContacts();
    measureFill(QStringLiteral("通讯录 list fill"), [&] { window->FillContactList(); });
    {
        const double bare = best(r, [&] {
            return floor->read(ListStatements::countAndMoney(RecordTable::Purchases))
                   + floor->read(ListStatements::countAndMoney(RecordTable::Sales));
        });
        const double ours = best(r, [&] { return timed([&] { window->UpdateRecordCounts(); }); });
        add(QStringLiteral("status bar counters (UpdateRecordCounts)"), -1, ours, bare);
    }

    // Queries through the dialogs' own code: each run builds the statement and refills the list.
    auto measureQuery = [&](const QString& what, QueryDialogBase& dialog, const std::function<void()>& show) {
        show();
        const double ours = best(r, [&] { return timed([&] { dialog.RunQuery(); }); });
        const ListQuery statement = state.m_strListSql;
        qint64 rows = 0;
        const double bare = best(r, [&] { return floor->read(statement, &rows); });
        add(what, rows, ours, bare);
    };
    {
        CQueryPurchaseDlg purchases(window.get());
        purchases.m_productCombo->setEditText(SampleBook::productName(0));
        measureQuery(
            QStringLiteral("进货 query: fuzzy 商品名称, all dates"), purchases, [&] { window->ShowPurchases(); });
        CQueryStockDlg stock(window.get());
        stock.m_noDateCheck->setChecked(false);
        stock.m_endDate->setDate(QDate(2021, 6, 30));
        measureQuery(QStringLiteral("库存 query: as of one day"), stock, [&] { window->ShowStock(); });
        CQueryProfitDlg profit(window.get());
        profit.m_noDateCheck->setChecked(false);
        profit.m_startDate->setDate(QDate(2026, 1, 1));
        profit.m_endDate->setDate(QDate(2026, 12, 31));
        measureQuery(QStringLiteral("盈利 query: sales of one year"), profit, [&] { window->ShowProfit(); });
    }

    // The charts through the window's own refresh, beside their statements through the C API.
    {
        window->ShowChart();
        CChartPanel* panel = window->m_chartPanel;
        const SampleBookPlan plan; // the book's dates: the default plan's ten years
        const QDate first(plan.lastDay.year() - plan.years + 1, 1, 1);
        panel->m_unitCombo->setCurrentIndex(ChartData::Month);
        panel->m_startDate->setDate(first);
        panel->m_endDate->setDate(plan.lastDay);
        const double monthly = best(r, [&] { return timed([&] { window->RefreshCharts(); }); });
        const double monthlyFloor = best(r, [&] { return floor->read(ChartData::monthlySums(first, plan.lastDay)); });
        add(QStringLiteral("monthly sales chart over %1 years").arg(plan.years),
            panel->m_barChart->PointCount(),
            monthly,
            monthlyFloor);
        panel->m_unitCombo->setCurrentIndex(ChartData::Day);
        const double daily = best(r, [&] { return timed([&] { window->RefreshCharts(); }); });
        const double dailyFloor
            = best(r, [&] { return floor->read(ChartData::dailySums(plan.lastDay.year(), plan.lastDay.month())); });
        add(QStringLiteral("daily sales chart of one month"), panel->m_barChart->PointCount(), daily, dailyFloor);
    }

    if (onServer) {
        // The backup of the server book into a book file, beside libpq stepping through every table.
        const QString backupFile = dir + QStringLiteral("/backup.sto");
        QString error;
        BookConnection connection;
        OpenBookDatabase(&connection);
        const double backupSeconds = best(
            r, [&] { return timed([&] { BookBackup::backupServer(connection.database(), backupFile, &error); }); });
        const double readAll = best(r, [&] {
            double seconds = 0;
            for (const QString& table : BookSchema::tableNames()) {
                seconds += floor->read({QStringLiteral("select * from %1")
                                            .arg(table == QLatin1String("USER") ? QStringLiteral("\"USER\"") : table),
                                        {}});
            }
            return seconds;
        });
        add(QStringLiteral("backup of the server book to a book file (floor: reading every table)"),
            -1,
            backupSeconds,
            readAll);
        // The other floor of that backup: SQLite writing the same rows and indexes from a file beside it.
        add(QStringLiteral("  SQLite alone: the backup's rows into a new book file (INSERT … SELECT, indexes)"),
            -1,
            best(r, [&] { return sqliteWriteFloor(backupFile, dir + QStringLiteral("/write-floor.sto")); }));
        QFile::remove(backupFile);
        measureServerCopies(settingsOf(state.m_strBookName), bookFile, static_cast<PgFloor&>(*floor), r);
    } else {
        // Backup and restore of the whole book beside a plain copy of its file. The restore works on a copy
        // of the book (the window keeps the book itself open); the replaced file goes to a trash in the folder.
        {
            const qint64 bytes = QFileInfo(bookFile).size();
            const QString copyFile = dir + QStringLiteral("/data/copy.sto");
            auto plainCopy = [&] {
                QFile::remove(copyFile);
                return timed([&] { QFile::copy(bookFile, copyFile); });
            };
            const double copySeconds = best(r, plainCopy);
            const QString backupFile = dir + QStringLiteral("/backup.sto");
            QString error;
            const double backupSeconds
                = best(r, [&] { return timed([&] { BookBackup::backup(bookFile, backupFile, &error); }); });
            const QString size = QStringLiteral(" (%1 MB; floor: copying the file)").arg(bytes / (1024 * 1024));
            add(QStringLiteral("backup of the book") + size, -1, backupSeconds, copySeconds);
            const double restoreSeconds = best(r, [&] {
                plainCopy();
                QString trashed;
                const double seconds = timed([&] { BookBackup::restore(copyFile, backupFile, &trashed, &error); });
                QFile::remove(trashed);
                return seconds;
            });
            add(QStringLiteral("restore of the book") + size, -1, restoreSeconds, copySeconds);
            QFile::remove(copyFile);
            QFile::remove(backupFile);
        }
    }

    // Saves through the dialogs, on the list of 所有记录.
    const QString product = SampleBook::productName(0);
    for (int sale = 0; sale < 2; ++sale) {
        if (sale) {
            window->ShowSales();
        } else {
            window->ShowPurchases();
        }
        takeWholeList();
        std::unique_ptr<RecordDialogBase> dialog;
        if (sale) {
            dialog = std::make_unique<CSaleRecordDlg>(window.get());
        } else {
            dialog = std::make_unique<CPurchaseRecordDlg>(window.get());
        }
        dialog->show();
        dialog->m_nameCombo->setEditText(product);
        dialog->m_numberEdit->setText(QStringLiteral("1"));
        dialog->m_priceEdit->setText(QStringLiteral("2.50"));
        double writes = 1e9;
        const double whole = best(r, [&] {
            const double seconds = timed([&] { dialog->SaveRecord(); });
            writes = std::min(writes, double(dialog->lastWriteNanoseconds()) / 1e9);
            return seconds;
        });
        RecordValues values;
        values.date = QStringLiteral("2026-12-31 12:00:00");
        values.name = product;
        values.number = 1;
        values.money = 2.5;
        values.paid = QStringLiteral("已付");
        values.user = QStringLiteral("admin");
        values.unitPrice = QStringLiteral("2.50");
        const RecordTable table = sale ? RecordTable::Sales : RecordTable::Purchases;
        const double bare = best(r, [&] {
            // A sale's transaction tests the purchase and the stock before its writes.
            if (sale) {
                return floor->write({RecordStatements::anyRecordOf(RecordTable::Purchases, product),
                                     RecordStatements::stockBalance(product),
                                     RecordStatements::insertRecord(table, values),
                                     RecordStatements::setSalePrice(product, values.unitPrice)});
            }
            return floor->write({RecordStatements::insertRecord(table, values),
                                 RecordStatements::setPurchasePrice(product, values.unitPrice)});
        });
        add(sale ? QStringLiteral("save one sale: its transaction (purchase and stock tests, record and price)")
                 : QStringLiteral("save one purchase: writes (record and catalogue)"),
            -1,
            writes,
            bare);
        add(sale ? QStringLiteral("save one sale: all (stock test, list, summary, counters)")
                 : QStringLiteral("save one purchase: all (list, summary, counters)"),
            -1,
            whole);
    }
    // Single-record actions on the 进货 list of 所有记录, each from the command to the list being ready
    // again with its summary and counters; beside them what a full refresh of both costs.
    window->ShowPurchases();
    takeWholeList();
    const auto lastRow = [&] { return window->m_recordList->GetItemCount() - 1; };
    {
        const double full = best(r, [&] {
            return timed([&] {
                window->SumPurchaseList();
                window->UpdateRecordCounts();
            });
        });
        add(QStringLiteral("full refresh of summary and counters (what each action below paid before)"), -1, full);
        const auto modifyOnce = [&] {
            window->SelectListRow(lastRow());
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<RecordDialogBase*>(QApplication::activeModalWidget())) {
                    dialog->m_numberEdit->setText(QStringLiteral("2"));
                    dialog->SaveRecord();
                }
            });
            return timed([&] { window->ModifyRecord(); });
        };
        // The first modify dialog of a session renders its texts for the first time (about 120 ms in a fresh
        // process, 30 ms after the dialogs above; the second still pays part of it): the steady state is
        // timed after two runs, and the first stands in a row of its own.
        const double firstModify = modifyOnce();
        add(QStringLiteral("modify one purchase: the first of the session"), -1, firstModify);
        modifyOnce();
        const double modify = best(r, modifyOnce);
        add(QStringLiteral("modify one purchase: all (dialog, row, summary, counters)"), -1, modify);
        // What the dialog alone costs: made, shown and closed again without a save.
        const double dialogOnly = best(r, [&] {
            window->SelectListRow(lastRow());
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<RecordDialogBase*>(QApplication::activeModalWidget())) {
                    dialog->reject();
                }
            });
            return timed([&] { window->ModifyRecord(); });
        });
        add(QStringLiteral("modify dialog opened and cancelled (no save)"), -1, dialogOnly);
        const double toggle = best(r, [&] {
            window->SelectListRow(lastRow());
            return timed([&] { window->TogglePaid(); });
        });
        add(QStringLiteral("toggle paid of one purchase: all (row, summary, counters)"), -1, toggle);
        const double remove = best(r, [&] {
            window->SelectListRow(lastRow());
            return timed([&] { window->DeleteRecords(); });
        });
        add(QStringLiteral("delete one purchase: all (row, summary, counters)"), -1, remove);
        // 最近20条 takes in the next record when one leaves: its few rows are read again.
        window->m_nDisplayRange = RangeLatest20;
        window->ShowPurchases();
        const double removeLatest = best(r, [&] {
            window->SelectListRow(lastRow());
            return timed([&] { window->DeleteRecords(); });
        });
        add(QStringLiteral("delete one purchase in 最近20条: all (list, summary, counters)"), -1, removeLatest);
        window->m_nDisplayRange = RangeAll;
        window->ShowPurchases();
        MessageBox::takeShown(); // the delete questions, answered 是
    }
    measureCounter(*window, r);
    takeWholeList(); // the web view's requests are answered on this thread: no list coming in meanwhile
    measureWeb(bookName);
    if (!onServer) {
        measureImport(dir, options.products, r);
    }
    if (onServer) {
        measureTills(*window, bookName, r);
    }
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    for (const MessageBox::Shown& message : shown) {
        std::fprintf(stderr, "korvane-bench: a message was shown: %s\n", qPrintable(message.text));
    }
    printTable(options);
    return 0;
}
