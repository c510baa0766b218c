// Bringing a shop's spreadsheets in: the files in the encodings and formats spreadsheets write, the
// preview's reading of every row, and the import itself at the operations layer (on a book file and, with
// KORVANE_TEST_ENGINE=server, on a server book) and through the window.
#include "LedgerFixture.h"
#include "TestServerCluster.h"

#include "books/CImportDlg.h"
#include "controls/FileDialog.h"
#include "db/BookDatabase.h"
#include "import/DelimitedReader.h"
#include "import/ImportFile.h"
#include "import/ImportPlanner.h"
#include "import/WorkbookReader.h"
#include "ledger/RecordOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <xlsxwriter.h>

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as one test; a slot ending in _data fills the table of rows
    // that its namesake then runs once per row, fetching the columns with QFETCH.
    void textTablesAreReadAsWritten_data();
    void textTablesAreReadAsWritten();
    void brokenTablesSayWhere_data();
    void brokenTablesSayWhere();
    void rowsAreStreamed();
    void workbooksAreReadCellByCell();
    void hostileWorkbooksAreRefused();
    void titlesNameTheirFields_data();
    void titlesNameTheirFields();
    void titleRowAndKindFromTheFile();
    void badRowsSayWhy_data();
    void badRowsSayWhy();
    void fullWidthFormsAreDigits();
    void recordsFollowTheBooksRules();
    void existingContactsAndProductsUpdatedOrSkipped();
    void cancelOrFailureLeavesTheBookAsItWas_data();
    void cancelOrFailureLeavesTheBookAsItWas();
    void otherTillsHearOfItOnce();
    void exportsComeBackTheSame_data();
    void exportsComeBackTheSame();
    void libreOfficeWorkbook();
    void hostileFilesInTheImport();
    void dialogShowsThenImports();
    void previewReadsInTheBackground();
    void rolesLimitTheImport();

private:
    // Stores bytes as a fresh numbered .csv in the shared temporary directory and returns its
    // path, or an empty path if the file cannot be written fully, so the reader's open then fails
    // with its own message.
    QString write(const QByteArray& bytes);
    // One directory for the whole run, removed with the test object; every file written by write
    // and every workbook built here lives in it.
    QTemporaryDir m_dir;
    // Grows with each write, so names such as table1.csv, table2.csv never collide, even across
    // data rows of the same test.
    int m_files = 0;
};

QString TestImport::write(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(QString("table%1.csv").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return path;
}

namespace
{
QByteArray gb18030(const QString& text)
{
    // Encodes the text as GB18030, the bytes a spreadsheet on a Chinese Windows saves, so the
    // reader must tell them from UTF-8 without a byte order mark.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}
} // namespace

// Each file gives its rows joined by "|" and its fields by "¦".
void TestImport::textTablesAreReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("rows");
    // A 1-based line number; only the last row sets it, to 3, so the separator comes from the line
    // 日期;名称 rather than from the comma-laden notes above it, which are still returned as single
    // fields.
    QTest::addColumn<int>("titleRow"); // chosen by the user; 0 none
    QTest::newRow("UTF-8 with its mark, CR LF")
        << QByteArray("\xEF\xBB\xBF商品名称,数量\r\n可乐,2\r\n") << "," << true << "商品名称¦数量|可乐¦2" << 0;
    QTest::newRow("UTF-8 without a mark, no last line break")
        << QString("商品名称;数量\n雪碧;3").toUtf8() << ";" << true << "商品名称¦数量|雪碧¦3" << 0;
    QTest::newRow("GB18030 (a spreadsheet of a Chinese Windows)")
        << gb18030("商品名称,单价\r\n米,2.5\r\n") << "," << false << "商品名称¦单价|米¦2.5" << 0;
    QTest::newRow("quotes: a comma, a doubled quote, a line break inside")
        << QString("名称,备注\r\n\"可乐, 大\",\"他说\"\"好\"\"\"\r\n米,\"第一行\r\n第二行\"\r\n").toUtf8() << ","
        << true << "名称¦备注|可乐, 大¦他说\"好\"|米¦第一行\r\n第二行" << 0;
    QTest::newRow("empty fields and an empty last field")
        << QByteArray("a,,c,\nd,e,,\n") << "," << true << "a¦¦c¦|d¦e¦¦" << 0;
    // The program's own text export: tab after every field, quotes taken as they stand.
    QTest::newRow("the program's own .txt")
        << gb18030("商品名称\t备注\t\r\n\"可乐\t'007\t\r\n") << "\t" << false << "商品名称¦备注¦|\"可乐¦'007¦" << 0;
    // The separator is the table's, not that of a title line above it.
    QTest::newRow("a title line above a semicolon table")
        << gb18030("2026年12月进货单\r\n日期;商品名称;数量\r\n2026-12-01;可乐;1,5\r\n") << ";" << false
        << "2026年12月进货单|日期¦商品名称¦数量|2026-12-01¦可乐¦1,5" << 0;
    // The title line holds a comma and no semicolon; since the lines below agree on ';', the
    // separator is ';' and the title line comes back as one field, comma included.
    QTest::newRow("a title line with a comma")
        << QString("进货单, 十二月\n日期;商品名称\n2026-12-01;可乐\n2026-12-02;雪碧\n").toUtf8() << ";" << true
        << "进货单, 十二月|日期¦商品名称|2026-12-01¦可乐|2026-12-02¦雪碧" << 0;
    QTest::newRow("notes with commas above the chosen title row")
        << QString("说明, 一, 二\n注意, 三\n日期;名称\n1;2\n").toUtf8() << ";" << true
        << "说明, 一, 二|注意, 三|日期¦名称|1¦2" << 3;
}

void TestImport::textTablesAreReadAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(bool, utf8);
    QFETCH(QString, rows);
    QFETCH(int, titleRow);
    DelimitedReader reader;
    QString error;
    // The title row is passed to open because the separator is chosen when the file is opened,
    // before any row is read.
    QVERIFY2(reader.open(write(bytes), &error, titleRow), qPrintable(error));
    QCOMPARE(reader.separator(), separator.at(0));
    // The rows with false are the GB18030 files, which must be reported as the other encoding, not
    // as UTF-8.
    QCOMPARE(reader.encoding() == DelimitedReader::Encoding::Utf8, utf8);
    QStringList read;
    QStringList fields;
    // next returns false both at the end and on a broken row; the empty error below is what shows
    // the loop ended at the file's end.
    while (reader.next(&fields)) {
        read.append(fields.join(QString("¦")));
    }
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    QCOMPARE(read.join('|'), rows);
}

// A table that cannot be read says the line where it broke; nothing past it is returned.
void TestImport::brokenTablesSayWhere_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QString>("error");
    QTest::newRow("a quote never closed") << QByteArray("a,b\nc,\"d\ne,f\n") << 1 << "第 2 行：引号没有结束";
    QTest::newRow("a cell of 100,001 characters")
        << (QByteArray("a,b\nc,") + QByteArray(100001, 'x') + "\n") << 1 << "第 2 行：一个单元格超过 100000 个字符";
    QByteArray wide = "a\n";
    for (int i = 0; i < 1001; ++i) {
        wide += "x,";
    }
    QTest::newRow("a row of 1,001 fields") << wide << 1 << "第 2 行：一行超过 1000 列";
}

void TestImport::brokenTablesSayWhere()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rowsBefore);
    QFETCH(QString, error);
    DelimitedReader reader;
    QString openError;
    QVERIFY(reader.open(write(bytes), &openError));
    QStringList fields;
    int rows = 0;
    while (reader.next(&fields)) {
        ++rows;
    }
    // Only the rows before the broken line come back, and the error begins with that line's
    // number.
    QCOMPARE(rows, rowsBefore);
    QVERIFY2(reader.error().startsWith(error), qPrintable(reader.error()));
}

// A table larger than the reader's chunks: Chinese characters cut at a chunk's end, line numbers counted
// across chunks, every row back in order.
void TestImport::rowsAreStreamed()
{
    QString text;
    for (int i = 0; i < 20000; ++i) {
        // Each record spans two lines because the quoted remark holds a line break, and i * 0.5
        // gives numbers such as 0, 0.5, 1 so both whole and fractional forms appear.
        text += QString("商品%1,\"备注\n%1\",%2\r\n").arg(i).arg(i * 0.5);
    }
    // The same text in two encodings: a Chinese character takes three bytes in UTF-8 and two in
    // GB18030, so chunk ends fall inside characters at different places in each pass.
    for (const QByteArray& bytes : {text.toUtf8(), gb18030(text)}) {
        DelimitedReader reader;
        QString error;
        QVERIFY(reader.open(write(bytes), &error));
        QStringList fields;
        int row = 0;
        while (reader.next(&fields)) {
            QCOMPARE(
                fields,
                (QStringList{QString("商品%1").arg(row), QString("备注\n%1").arg(row), QString::number(row * 0.5)}));
            QCOMPARE(reader.rowLine(), qint64(2 * row + 1));
            ++row;
        }
        QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
        QCOMPARE(row, 20000);
    }
}

// A workbook with two sheets: texts (shared and Chinese), numbers, a date, a time, a formula (its value,
// never run), a gap between cells and a boolean.
void TestImport::workbooksAreReadCellByCell()
{
    const QString path = m_dir.filePath("book.xlsx");
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* first = workbook_add_worksheet(book, "进货");
    lxw_worksheet* second = workbook_add_worksheet(book, "销售");
    lxw_format* date = workbook_add_format(book);
    // A date format makes libxlsxwriter store the moment as a numbered date cell, which the reader
    // must turn back into text.
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    worksheet_write_string(first, 0, 0, "商品名称", nullptr);
    worksheet_write_string(first, 0, 1, "数量", nullptr);
    worksheet_write_string(first, 0, 3, "日期", nullptr);
    worksheet_write_string(first, 1, 0, "可乐", nullptr);
    worksheet_write_number(first, 1, 1, 2.5, nullptr);
    lxw_datetime moment = {2026, 12, 14, 9, 30, 15};
    worksheet_write_datetime(first, 1, 3, &moment, date);
    worksheet_write_formula_num(first, 2, 0, "=A2&\"!\"", nullptr, 0);
    // The cell at row 3, column A is written with a formula and a stored text result; the expected
    // row reads 可乐!, the stored result.
    worksheet_write_formula_str(first, 2, 0, "=A2&\"!\"", nullptr, "可乐!");
    worksheet_write_boolean(first, 2, 1, 1, nullptr);
    worksheet_write_string(second, 0, 0, "只在第二张", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    WorkbookReader reader;
    QString error;
    QVERIFY2(reader.open(path, &error), qPrintable(error));
    QCOMPARE(reader.sheetNames(), (QStringList{"进货", "销售"}));
    QVERIFY(reader.selectSheet(0, &error));
    QStringList rows;
    QStringList fields;
    while (reader.next(&fields)) {
        rows.append(QString::number(reader.rowNumber()) + ":" + fields.join(QString("¦")));
    }
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    // Column C is never written, so rows 1 and 2 carry an empty field between 数量 and the date; row
    // 3 ends at its last written cell, the boolean read as TRUE, and numbers are 1-based sheet
    // rows.
    QCOMPARE(rows, (QStringList{"1:商品名称¦数量¦¦日期", "2:可乐¦2.5¦¦2026-12-14 09:30:15", "3:可乐!¦TRUE"}));
    QVERIFY(reader.selectSheet(1, &error));
    QVERIFY(reader.next(&fields));
    QCOMPARE(fields, QStringList{"只在第二张"});
    // The second sheet has one row; selecting it restarts reading from that sheet's first row.
    QVERIFY(!reader.next(&fields));
    // Index 2 is past the two sheets, so selection fails.
    QVERIFY(!reader.selectSheet(2, &error));

    // A hidden first sheet is read only when chosen: the first the workbook shows comes first.
    const QString hidden = m_dir.filePath("hidden.xlsx");
    book = workbook_new(hidden.toUtf8().constData());
    lxw_worksheet* secret = workbook_add_worksheet(book, "隐藏");
    lxw_worksheet* shown = workbook_add_worksheet(book, "进货");
    worksheet_write_string(secret, 0, 0, "看不见", nullptr);
    worksheet_write_string(shown, 0, 0, "看得见", nullptr);
    // The shown sheet is made the active one and the first sheet hidden, so the workbook's first
    // visible sheet is the second.
    worksheet_activate(shown);
    worksheet_hide(secret);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    ImportFile file;
    // A sheet of -1 leaves the choice to ImportFile, which picks index 1, the visible sheet;
    // passing 0 then reads the hidden one on request.
    QVERIFY2(file.open(hidden, -1, &error), qPrintable(error));
    QCOMPARE(file.sheet(), 1);
    QVERIFY(file.next(&fields));
    QCOMPARE(fields, QStringList{"看得见"});
    QVERIFY(file.open(hidden, 0, &error));
    QVERIFY(file.next(&fields));
    QCOMPARE(fields, QStringList{"看不见"});
}

// A zip bomb (a sheet that unpacks to more than the limit) and a file that is no workbook are refused
// with a reason; nothing is held beyond the limit.
void TestImport::hostileWorkbooksAreRefused()
{
    // long.xlsx: one cell of 100,001 characters; bomb.xlsx: a sheet that unpacks to 26 MB from 60 KB;
    // blanks.xlsx: 40 MB of blanks in one value; rows.xlsx: more empty rows than a spreadsheet has;
    // shared.xlsx: a shared string of 200,000 characters, used by row 2; stylebomb.xlsx: 40 MB of blanks
    // in the styles.
    const QString script = QString(R"(
import sys, zipfile
strings = b'<sst><si><t>ok</t></si><si><t>' + b'z' * 200000 + b'</t></si></sst>'
styles = b'<styleSheet>' + b' ' * (40 << 20) + b'</styleSheet>'
for name, rows in (('long', b'<row r="1"><c t="inlineStr"><is><t>' + b'y' * 100001 + b'</t></is></c></row>'),
                   ('bomb', b'<row><c><v>1</v></c></row>' * (1 << 20)),
                   ('blanks', b'<row r="1"><c><v>' + b' ' * (40 << 20) + b'1</v></c></row>'),
                   ('rows', b'<row/>' * 1100000),
                   ('shared', b'<row r="1"><c t="s"><v>0</v></c></row><row r="2"><c t="s"><v>1</v></c></row>'),
                   ('stylebomb', b'<row r="1"><c><v>1</v></c></row>')):
    with zipfile.ZipFile(sys.argv[1] + '/' + name + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/workbook.xml', '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', b'<worksheet><sheetData>' + rows + b'</sheetData></worksheet>')
        if name == 'shared':
            z.writestr('xl/sharedStrings.xml', strings)
        if name == 'stylebomb':
            z.writestr('xl/styles.xml', styles)
)");
    QProcess python;
    // The workbooks are built by a Python script with zipfile so their parts can be written raw;
    // the test needs python3 on the PATH and allows it two minutes.
    python.start("python3", {"-c", script, m_dir.path()});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    QString error;
    QStringList fields;
    {
        WorkbookReader reader;
        QVERIFY2(reader.open(m_dir.filePath("long.xlsx"), &error), qPrintable(error));
        QVERIFY(reader.selectSheet(0, &error));
        // long.xlsx has one row only, and that row is refused, so no row comes back before the
        // error.
        QVERIFY(!reader.next(&fields));
        QVERIFY2(reader.error().startsWith("第 1 行：一个单元格超过 100000 个字符"), qPrintable(reader.error()));
    }
    {
        WorkbookReader reader;
        // The limit is set before open, lowered to 8 MB so the bomb sheet, which unpacks to about
        // 26 MB, passes it partway.
        reader.setPartLimit(8 << 20);
        QVERIFY2(reader.open(m_dir.filePath("bomb.xlsx"), &error), qPrintable(error));
        QVERIFY(reader.selectSheet(0, &error));
        int rows = 0;
        while (reader.next(&fields)) {
            ++rows;
        }
        QVERIFY2(reader.error().contains("超过 8 MB"), qPrintable(reader.error()));
        // Some rows come back before the limit is reached, but fewer than the 2^20 rows the sheet
        // holds, so reading stopped inside the sheet.
        QVERIFY(rows > 1000 && rows < (1 << 20));
    }
    // Refused as soon as the run of blanks passes the token limit, and the rows once past a sheet's most.
    const struct {
        const char* file;
        int rowsBefore;
        const char* error;
    } refused[] = {{"blanks", 0, "第 1 行：工作簿里有一段超过 4 MB 的内容"},
                   {"rows", 1048576, "第 1048577 行：工作表超过 1048576 行"},
                   {"shared", 1, "第 2 行：一个单元格超过 100000 个字符"}};
    for (const auto& file : refused) {
        WorkbookReader reader;
        QVERIFY2(reader.open(m_dir.filePath(QString(file.file) + ".xlsx"), &error), qPrintable(error));
        QVERIFY(reader.selectSheet(0, &error));
        int rows = 0;
        while (reader.next(&fields)) {
            ++rows;
        }
        QCOMPARE(rows, file.rowsBefore);
        QVERIFY2(reader.error().startsWith(QString::fromUtf8(file.error)), qPrintable(reader.error()));
    }
    {
        WorkbookReader reader;
        // The oversized styles part is refused by open itself, before any sheet is selected, so
        // the error comes from open.
        QVERIFY(!reader.open(m_dir.filePath("stylebomb.xlsx"), &error));
        QVERIFY2(error.contains("超过 4 MB 的内容"), qPrintable(error));
    }
    // The file holds plain text under a .csv name; the workbook reader must refuse it with a
    // reason instead of reading rows.
    const QString notABook = write("这不是工作簿");
    WorkbookReader other;
    QVERIFY(!other.open(notABook, &error));
    QVERIFY2(error.contains("不是 .xlsx 工作簿"), qPrintable(error));
}

namespace
{
// A book of the test's engine with a connection of its own, as a dialog has.
struct ImportBook {
    // Fixes the kind and marks it chosen so the planner does not guess the kind from the file, and
    // fills in admin as the importing user unless a test names another.
    ImportPreview preview(const QString& path, ImportBatch::Kind kind, ImportSettings settings = {})
    {
        settings.kind = kind;
        settings.kindChosen = true;
        if (settings.userName.isEmpty()) {
            settings.userName = QStringLiteral("admin");
        }
        return ImportPlanner::preview(db, path, settings);
    }
    // A shop with some history: 可乐 bought 10 and sold 3, the group 供应商 with 张三, the product A1--可乐.
    void stock()
    {
        // Purchase of 10 and sale of 3 leave 7 of 可乐 in stock, the figure the stock rows of
        // badRowsSayWhy turn on.
        fixture.addRecord(true, "2026-03-01 09:00:00", "可乐", 10, 20);
        fixture.addRecord(false, "2026-03-01 10:00:00", "可乐", 3, 9);
        fixture.exec("insert into ADDRESS_ITEMS (items) values ('供应商')");
        fixture.exec("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, "
                     "other, remark) values ('供应商', '张三', '男', '', '111', '', '', '', '', '', '老客户')");
        fixture.exec("insert into GOODS_ITEMS (items) values ('A1--可乐')");
        // The catalogue row for 可乐: row2 is its purchase price, row3 its sale price and row4 its
        // supplier, the columns the later tests read back.
        fixture.exec("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.00', '3.00', '张三')");
    }
    // Returns the first column of the query's first row as text, for single-value checks.
    QString one(const QString& sql, const QVariantList& values = {}) { return fixture.scalar(sql, values).toString(); }

    // Declared before opened and db; members are built in declaration order, so the fixture exists
    // before the book is opened, and db binds to opened.db only after opened is built.
    LedgerFixture fixture;
    OpenedBook opened;
    QSqlDatabase& db = opened.db;
};

// Joins the field titles with '|' so a guessed field list compares against one string of the data
// table.
QString fieldTitles(const QList<ImportField>& fields)
{
    QStringList titles;
    for (const ImportField field : fields) {
        titles.append(ImportFields::title(field));
    }
    return titles.join(QLatin1Char('|'));
}

// Gives each problem as row:reason on its own line; row is the file's line number, so the first
// data row under a title line is 2.
QString problemTexts(const QList<ImportProblem>& problems)
{
    QStringList texts;
    for (const ImportProblem& problem : problems) {
        texts.append(QStringLiteral("%1:%2").arg(problem.row).arg(problem.reason));
    }
    return texts.join(QLatin1Char('\n'));
}
} // namespace

// Lets the enum be a QTest column and a QFETCH type; without it the data tables of kinds do not
// compile.
Q_DECLARE_METATYPE(ImportBatch::Kind)

void TestImport::titlesNameTheirFields_data()
{
    QTest::addColumn<ImportBatch::Kind>("kind");
    QTest::addColumn<QString>("titles");
    QTest::addColumn<QString>("fields");
    QTest::newRow("the program's purchase list")
        << ImportBatch::Purchases << "序号|进货日期|商品名称|数量|单价|总金额(元)|付否|联系人|备注|记录人|记录编号"
        << "不导入|日期|商品名称|数量|单价|总金额(元)|付否|联系人|备注|记录人|不导入";
    QTest::newRow("the program's address book")
        << ImportBatch::Contacts << "序号|分组|姓名|性别|单位|手机|电话|Q Q|邮箱|通信地址|其他|备注|记录编号"
        << "不导入|分组|姓名|性别|单位|手机|电话|Q Q|邮箱|通信地址|其他|备注|不导入";
    QTest::newRow("another spreadsheet's words, full-width brackets")
        << ImportBatch::Sales << " 日期 |品名|数量|价格|金额（元）|客户"
        << "日期|商品名称|数量|单价|总金额(元)|联系人";
    QTest::newRow("a product list") << ImportBatch::Products << "条码|商品|进价|售价|供应商"
                                    << "商品编号|商品名称|进货价|销售价|联系人";
    QTest::newRow("联系人 of an address book is the name") << ImportBatch::Contacts << "联系人|手机"
                                                           << "姓名|手机";
    // With 姓名 present, the program's own title for the name wins; 联系人 gets no field and becomes
    // 不导入.
    QTest::newRow("the program's own title before another's word") << ImportBatch::Contacts << "联系人|手机|姓名"
                                                                   << "不导入|手机|姓名";
    QTest::newRow("a field once only, unknown titles") << ImportBatch::Purchases << "数量|颜色|数量|"
                                                       << "数量|不导入|不导入|不导入";
}

void TestImport::titlesNameTheirFields()
{
    QFETCH(ImportBatch::Kind, kind);
    QFETCH(QString, titles);
    QFETCH(QString, fields);
    QCOMPARE(fieldTitles(ImportFields::guess(kind, titles.split('|'))), fields);
}

// The program's workbook has its summary above the titles; its text file starts with them.
void TestImport::titleRowAndKindFromTheFile()
{
    const QList<QStringList> workbook = {{"汇总信息：汇总范围:所有记录"},
                                         {"序号", "销售日期", "商品名称", "数量"},
                                         {"1", "2026年3月1日 09:00:00", "米", "2"}};
    // Returns the 0-based index of the title row, here 1, skipping the summary line the program's
    // workbook puts above its titles; -1 below means no row looks like titles.
    QCOMPARE(ImportFields::findTitleRow(ImportBatch::Sales, workbook), 1);
    // 销售日期 makes the guess Sales although Purchases was given as the fallback; the {a,b} case
    // keeps the fallback because nothing matches.
    QCOMPARE(ImportFields::guessKind(workbook, ImportBatch::Purchases), ImportBatch::Sales);
    const QList<QStringList> contacts = {{"序号", "分组", "姓名"}};
    QCOMPARE(ImportFields::guessKind(contacts, ImportBatch::Purchases), ImportBatch::Contacts);
    QCOMPARE(ImportFields::guessKind({{"a", "b"}}, ImportBatch::Sales), ImportBatch::Sales);
    QCOMPARE(ImportFields::findTitleRow(ImportBatch::Sales, {{"米", "2"}}), -1);
}

// Each case is a file of a title line and one row, read against a book with some history; the reason
// is what the preview lists for the row (empty: the row is taken).
void TestImport::badRowsSayWhy_data()
{
    QTest::addColumn<ImportBatch::Kind>("kind");
    QTest::addColumn<QString>("titles");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("reason");
    const QString purchase = "进货日期,商品名称,数量,单价,总金额(元),付否";
    const QString sale = "销售日期,商品名称,数量,单价";
    // Each row breaks one rule and expects exactly one reason, the first one the planner reports
    // for that row.
    QTest::newRow("no date") << ImportBatch::Purchases << purchase << "2026-13-45,米,1,2,2,已付"
                             << "日期“2026-13-45”不是日期";
    QTest::newRow("empty date") << ImportBatch::Purchases << purchase << ",米,1,2,2,"
                                << "日期为空";
    QTest::newRow("no quantity") << ImportBatch::Purchases << purchase << "2026-03-01,米,两个,2,,"
                                 << "数量“两个”不是数字";
    QTest::newRow("empty quantity") << ImportBatch::Purchases << purchase << "2026-03-01,米,,2,,"
                                    << "数量为空";
    QTest::newRow("no price") << ImportBatch::Purchases << purchase << "2026-03-01,米,1,abc,,"
                              << "单价“abc”不是数字";
    QTest::newRow("-- in the name") << ImportBatch::Purchases << purchase << "2026-03-01,A2--米,1,2,,"
                                    << "商品名称“A2--米”含有“--”";
    QTest::newRow("neither paid nor unpaid") << ImportBatch::Purchases << purchase << "2026-03-01,米,1,2,,欠着"
                                             << "付否“欠着”应为“已付”或“未付”";
    QTest::newRow("slashes, thousands and a currency sign")
        << ImportBatch::Purchases << purchase << "2026/3/1 9:05,米,\"1,234.50\",¥2,,未付"
        << "";
    QTest::newRow("the lists' own date") << ImportBatch::Purchases << purchase << "2026年3月1日 09:05:00,米,1,2,2,已付"
                                         << "";
    QTest::newRow("full-width digits") << ImportBatch::Purchases << purchase
                                       << "２０２６－１２－０１　０９：０５,米,１２.５０,２,２５,已付"
                                       << "";
    QTest::newRow("beyond the stock") << ImportBatch::Sales << sale << "2026-03-02,可乐,8,3"
                                      << "库存不足：商品“可乐”只剩 7.00，不够销售 8.00";
    QTest::newRow("never purchased") << ImportBatch::Sales << sale << "2026-03-02,雪碧,1,3"
                                     << "商品“雪碧”没有进货记录，不能销售";
    QTest::newRow("the whole stock") << ImportBatch::Sales << sale << "2026-03-02,可乐,7,3"
                                     << "";
    const QString contact = "分组,姓名,性别";
    QTest::newRow("a group the book lacks") << ImportBatch::Contacts << contact << "客户,李四,男"
                                            << "分组“客户”不存在（可以选择新建这个分组）";
    QTest::newRow("no name") << ImportBatch::Contacts << contact << "供应商,,男"
                             << "姓名为空";
    QTest::newRow("odd sex") << ImportBatch::Contacts << contact << "供应商,李四,M"
                             << "性别“M”应为“男”或“女”";
    QTest::newRow("a contact") << ImportBatch::Contacts << contact << "供应商,李四,女"
                               << "";
    const QString product = "商品编号,商品名称,进货价,销售价";
    QTest::newRow("a product without name") << ImportBatch::Products << product << "B2,,1,2"
                                            << "商品名称为空";
    QTest::newRow("a price in words") << ImportBatch::Products << product << "B2,米,一元,2"
                                      << "进货价“一元”不是数字";
    QTest::newRow("-- in the code") << ImportBatch::Products << product << "B--2,米,1,2"
                                    << "商品编号“B--2”含有“--”";
    QTest::newRow("the catalogue's own code--name") << ImportBatch::Products << "商品名称,进货价"
                                                    << "C3--米,1"
                                                    << "";
}

// Digits, signs and separators typed full width read as their ASCII forms.
void TestImport::fullWidthFormsAreDigits()
{
    // Dates are stored as yyyy-MM-dd HH:mm:ss; with no time the day starts at 00:00:00, and a time
    // without seconds gains :00.
    QCOMPARE(ImportPlanner::storedDate("２０２６－１２－０１"), QString("2026-12-01 00:00:00"));
    QCOMPARE(ImportPlanner::storedDate("２０２６／１２／０１　０９：０５"), QString("2026-12-01 09:05:00"));
    double value = 0;
    QVERIFY(ImportPlanner::parseNumber("１２.５０", &value));
    QCOMPARE(value, 12.5);
    // The full-width minus, full-width comma as thousands separator and full-width point all read
    // as ASCII, giving -1234.5.
    QVERIFY(ImportPlanner::parseNumber("－１，２３４．５", &value));
    QCOMPARE(value, -1234.5);
    // A unit word after the digits makes the text no number.
    QVERIFY(!ImportPlanner::parseNumber("１２元", &value));
}

void TestImport::badRowsSayWhy()
{
    QFETCH(ImportBatch::Kind, kind);
    QFETCH(QString, titles);
    QFETCH(QString, row);
    QFETCH(QString, reason);
    ImportBook book;
    book.stock();
    const ImportPreview preview = book.preview(write((titles + "\r\n" + row + "\r\n").toUtf8()), kind);
    QVERIFY2(preview.error.isEmpty(), qPrintable(preview.error));
    QCOMPARE(preview.rows, 1);
    // An empty reason means no problem at all and a batch of one record; any reason means the row
    // stays out of the batch.
    QCOMPARE(problemTexts(preview.problems), reason.isEmpty() ? QString() : "2:" + reason);
    QCOMPARE(preview.batch.size(), reason.isEmpty() ? 1 : 0);
}

// Purchases join the catalogue with their last price; sales are tested against the stock inside the
// import's transaction, so a sale another till made since the preview is not oversold.
void TestImport::recordsFollowTheBooksRules()
{
    ImportBook book;
    const QString purchases = write(QString("进货日期,商品名称,数量,单价,总金额(元),付否,联系人,备注\n"
                                            "2026-03-01 09:00:00,米,10,2,,未付,王五,第一批\n"
                                            "2026-03-02 09:00:00,米,5,2.5,,,,\n"
                                            "2026-03-02 10:00:00,油,2,,30,,,\n")
                                        .toUtf8());
    // 米 is bought twice and 油 once; the first row gives quantity and price, the third only
    // quantity and total, so the unit price is worked out from the total.
    ImportPreview preview = book.preview(purchases, ImportBatch::Purchases);
    QCOMPARE(problemTexts(preview.problems), QString());
    ImportOutcome outcome = ImportOperations::run(book.db, preview.batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    QCOMPARE(outcome.added, 3);
    // Quantities and amounts in cents, which both engines write alike.
    QCOMPARE(
        book.fixture.texts("select \"date\" || '|' || name || '|' || cast(round(number * 100) as integer) || '|' || "
                           "cast(round(money * 100) as integer) || '|' || paid || '|' || person || '|' || remark "
                           "|| '|' || \"user\" || '|' || standby from BUY_IN order by id"),
        (QStringList{"2026-03-01 09:00:00|米|1000|2000|未付|王五|第一批|admin|2.00",
                     "2026-03-02 09:00:00|米|500|1250|已付|||admin|2.50",
                     "2026-03-02 10:00:00|油|200|3000|已付|||admin|15.00"}));
    // 米 is bought twice but joins the catalogue once; the order of the rows is not fixed, hence
    // the sort.
    QStringList products = book.fixture.texts("select items from GOODS_ITEMS");
    products.sort();
    QCOMPARE(products, (QStringList{"油", "米"}));
    // The catalogue keeps the last purchase price, 2.50 from the second row, not the first row's
    // 2.00.
    QCOMPARE(book.one("select row2 from table2 where row1 = '米'"), QString("2.50"));

    const QString sales = write(QString("销售日期,商品名称,数量,单价\n"
                                        "2026-03-03 09:00:00,米,12,4\n"
                                        "2026-03-03 10:00:00,米,3,4.5\n")
                                    .toUtf8());
    // At preview time 15 of 米 are in stock, so selling 12 and then 3 both fit and both rows are in
    // the batch.
    preview = book.preview(sales, ImportBatch::Sales);
    QCOMPARE(preview.batch.size(), 2);
    // Another till sells one 米 between the preview and the import.
    RecordValues other;
    other.date = "2026-03-03 08:00:00";
    other.name = "米";
    other.number = 1;
    other.paid = "已付";
    other.user = "admin";
    other.unitPrice = "4";
    QVERIFY(RecordOperations::addSale(book.db, other).done());
    outcome = ImportOperations::run(book.db, preview.batch);
    // The whole batch is refused, not just the row: the count of 1 below is the other till's sale
    // alone, so the 12 sold by the first row was not kept either.
    QVERIFY(outcome.refused(Outcome::RowsRefused));
    QCOMPARE(problemTexts(outcome.problems), QString("3:库存不足：商品“米”只剩 2.00，不够销售 3.00"));
    QCOMPARE(book.fixture.scalar("select count(*) from SALE_OUT").toInt(), 1);
    ImportSettings again;
    // The refused row is handed back by its file line, so the next preview leaves it out and the
    // batch has only the sale of 12.
    again.refusedRows.insert(3, outcome.problems.first().reason);
    preview = book.preview(sales, ImportBatch::Sales, again);
    QCOMPARE(preview.batch.size(), 1);
    outcome = ImportOperations::run(book.db, preview.batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    QCOMPARE(book.fixture.scalar("select count(*) from SALE_OUT").toInt(), 2);
    // The catalogue's sale price follows the imported sale of 12 at 4, shown as 4.00.
    QCOMPARE(book.one("select row3 from table2 where row1 = '米'"), QString("4.00"));
}

// A contact (by name) or product (by code, else name) the book has is changed or left alone as the user
// chose; what the file does not give stays as it was; rows naming one twice never make two.
void TestImport::existingContactsAndProductsUpdatedOrSkipped()
{
    ImportBook book;
    book.stock();
    const QString contacts = write(QString("分组,姓名,手机\n客户,张三,222\n客户,王五,333\n").toUtf8());
    ImportSettings settings;
    ImportPreview preview = book.preview(contacts, ImportBatch::Contacts, settings);
    // Without makeGroups the group 客户 is reported as lacking and both rows are refused, one
    // problem each.
    QCOMPARE(preview.missingGroups, QStringList{"客户"});
    QCOMPARE(preview.problems.size(), 2);
    settings.makeGroups = true;
    preview = book.preview(contacts, ImportBatch::Contacts, settings);
    // Only 张三 already exists, matched by name; without updateExisting the import skips it and adds
    // 王五.
    QCOMPARE(preview.existing, 1);
    ImportOutcome outcome = ImportOperations::run(book.db, preview.batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    QCOMPARE(outcome.added, 1);
    QCOMPARE(outcome.skipped, 1);
    QCOMPARE(outcome.groupsMade, QStringList{"客户"});
    const QString contactRows
        = "select items || '|' || name || '|' || sex || '|' || mobilephone || '|' || remark from ADDRESS order by id";
    // The existing 张三 keeps its group, phone and remark because updating was not chosen; the new
    // 王五 has only what the file gives, with sex and remark empty.
    QCOMPARE(book.fixture.texts(contactRows), (QStringList{"供应商|张三|男|111|老客户", "客户|王五||333|"}));
    settings.updateExisting = true;
    outcome = ImportOperations::run(book.db, book.preview(contacts, ImportBatch::Contacts, settings).batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    // Now both rows exist, since 王五 was added by the first run, so both are updated; 张三 moves to
    // 客户 with phone 222 while sex and remark, absent from the file, stay as they were.
    QCOMPARE(outcome.updated, 2);
    QCOMPARE(book.fixture.texts(contactRows), (QStringList{"客户|张三|男|222|老客户", "客户|王五||333|"}));
    // 供应商 and 客户 only: the group made by the first run is not made again.
    QCOMPARE(book.fixture.scalar("select count(*) from ADDRESS_ITEMS").toInt(), 2);

    const QString products = write(QString("商品编号,商品名称,销售价\nA1,可乐,3.5\nB2,雪碧,4\nB2,雪碧,4.5\n").toUtf8());
    settings = ImportSettings();
    preview = book.preview(products, ImportBatch::Products, settings);
    // A1 matches the catalogue's A1--可乐 by code, and the second B2 row counts as existing because
    // the first B2 row of the same file adds it.
    QCOMPARE(preview.existing, 2);
    outcome = ImportOperations::run(book.db, preview.batch);
    QCOMPARE(outcome.added, 1);
    // Without updating, A1 and the second B2 are skipped; 雪碧 is added once with the first B2 row's
    // sale price 4.00 and no purchase price or supplier.
    QCOMPARE(outcome.skipped, 2);
    const auto productRows = [&book] {
        QStringList rows = book.fixture.texts("select items from GOODS_ITEMS")
                           + book.fixture.texts("select row1 || '|' || row2 || '|' || row3 || '|' || row4 from table2");
        rows.sort();
        return rows;
    };
    QCOMPARE(productRows(), (QStringList{"A1--可乐", "B2--雪碧", "可乐|2.00|3.00|张三", "雪碧||4.00|"}));
    settings.updateExisting = true;
    outcome = ImportOperations::run(book.db, book.preview(products, ImportBatch::Products, settings).batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    // All three rows update: 可乐's sale price becomes 3.50 with its purchase price and supplier
    // kept, and 雪碧 is set to 4 and then to 4.5 by the later row, still one catalogue entry.
    QCOMPARE(outcome.updated, 3);
    QCOMPARE(productRows(), (QStringList{"A1--可乐", "B2--雪碧", "可乐|2.00|3.50|张三", "雪碧||4.50|"}));
}

void TestImport::cancelOrFailureLeavesTheBookAsItWas_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("取消 half way") << true;
    QTest::newRow("the book refuses row 1500") << false;
}

void TestImport::cancelOrFailureLeavesTheBookAsItWas()
{
    QFETCH(bool, cancel);
    ImportBook book;
    book.stock();
    QString text = "进货日期,商品名称,数量,单价,备注\n";
    for (int i = 0; i < 2000; ++i) {
        text += QString("2026-03-01 09:00:00,米%1,1,2,%2\n").arg(i % 7).arg(i == 1498 ? "boom" : "");
    }
    if (!cancel) {
        if (LedgerFixture::onServer()) {
            // DDL cannot be prepared: run unprepared on a connection of the test's own.
            {
                // The scope ends the ddl handle before removeDatabase, since Qt expects no handle
                // to a connection still alive when it is removed.
                QSqlDatabase ddl = book.fixture.openBook("ddl");
                QVERIFY(QSqlQuery(ddl).exec("alter table buy_in add constraint boom check (remark <> 'boom')"));
            }
            QSqlDatabase::removeDatabase("ddl");
        } else {
            book.fixture.exec("create trigger boom before insert on BUY_IN when new.remark = 'boom' "
                              "begin select raise(abort, 'boom'); end");
        }
    }
    const ImportPreview preview = book.preview(write(text.toUtf8()), ImportBatch::Purchases);
    QCOMPARE(preview.batch.size(), 2000);
    // The book's contents and, on a file book, the file's bytes are taken before the run; on a
    // server book the file does not open and the bytes stay empty and unused.
    const QString before = book.fixture.bookContents();
    QFile file(book.fixture.file("data/mervalo.sto"));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    qint64 reached = 0;
    // The callback receives the rows done and the total and returns whether to continue; when
    // cancelling it answers false once 1000 rows are done, otherwise it lets the run reach the
    // refused row.
    const ImportOutcome outcome = ImportOperations::run(book.db, preview.batch, [&](qint64 done, qint64) {
        reached = done;
        return !cancel || done < 1000;
    });
    if (cancel) {
        QVERIFY(outcome.refused(Outcome::Cancelled));
        // The run got at least to 1000 rows before stopping, and stopped before the end.
        QVERIFY(reached >= 1000 && reached < 2000);
    } else {
        QVERIFY(outcome.failed());
        QVERIFY2(outcome.reason.contains("boom"), qPrintable(outcome.reason));
    }
    // Nothing is kept in either case, although up to 1499 rows were written before the stop: the
    // import is undone as a whole.
    QCOMPARE(outcome.added, 0);
    QCOMPARE(book.fixture.bookContents(), before);
    if (!LedgerFixture::onServer()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file engine's book file is byte for byte as before, and no SQLite rollback journal
        // is left beside it.
        QVERIFY(file.readAll() == bytes);
        QVERIFY(!QFile::exists(book.fixture.file("data/mervalo.sto-journal")));
    }
}

// On a server book the other tills hear of an import once, as a change of the whole book.
void TestImport::otherTillsHearOfItOnce()
{
    if (!LedgerFixture::onServer()) {
        QSKIP("announcements belong to server books");
    }
    ImportBook book;
    // The listener is a second connection, standing in for another till, subscribed to the book's
    // channel.
    QSqlDatabase listener = book.fixture.openBook("listener");
    QStringList heard;
    QVERIFY(listener.driver()->subscribeToNotification("korvane_book"));
    connect(listener.driver(),
            &QSqlDriver::notification,
            this,
            [&heard](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
                heard.append(payload.toString());
            });
    QString text = "进货日期,商品名称,数量\n";
    for (int i = 0; i < 50; ++i) {
        text += QString("2026-03-01 09:00:00,米,%1\n").arg(i + 1);
    }
    // coalesce gives 0 for an empty change log, so every logged change of the import has a higher
    // sequence number.
    const qint64 logged = book.fixture.scalar("select coalesce(max(seq), 0) from kv_change").toLongLong();
    const ImportOutcome outcome
        = ImportOperations::run(book.db, book.preview(write(text.toUtf8()), ImportBatch::Purchases).batch);
    QVERIFY2(outcome.done(), qPrintable(outcome.reason));
    // QTRY_COMPARE processes events until the notification arrives or times out.
    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard.first(), QString()); // the announcement only rings; the book's log says what changed
    // The import of 50 rows logs one BULK change for the whole book instead of a row per record.
    QCOMPARE(book.fixture.texts("select tbl || ' ' || op from kv_change where seq > ? order by seq", {logged}),
             QStringList{"* BULK"});
    // Waiting more confirms no second notification follows the first.
    QTest::qWait(300);
    QCOMPARE(heard.size(), 1);
    listener.driver()->unsubscribeFromNotification("korvane_book");
    // The handle is dropped before removeDatabase so the connection is no longer in use when
    // removed.
    listener = QSqlDatabase();
    QSqlDatabase::removeDatabase("listener");
}

namespace
{
// What a list shows, without the record numbers (a new book numbers its records afresh).
QStringList listTexts(const CRecordListCtrl* list)
{
    QStringList rows;
    const int columns = list->model()->columnCount();
    for (int r = 0; r < list->GetItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            // Columns are skipped by their header text, so the rows of the emptied and refilled
            // book compare despite new record numbers.
            if (list->model()->headerData(c, Qt::Horizontal).toString() != "记录编号") {
                cells.append(list->GetItemText(r, c));
            }
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}
} // namespace

void TestImport::exportsComeBackTheSame_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("workbook") << ".xlsx";
    QTest::newRow("text file") << ".txt";
}

// Each list exported and imported into the emptied book shows the same rows, summary and counters.
void TestImport::exportsComeBackTheSame()
{
    QFETCH(QString, extension);
    LedgerFixture fixture;
    // A fixed clock makes the lists, the summary and the counters depend on nothing but the book,
    // before and after.
    Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
    fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"}); // 所有记录
    fixture.addRecord(true, "2026-03-05 10:00:00", "可乐", 10, 25, "未付", "2.5");
    // A remark starting with = looks like a formula to a spreadsheet, so the export must make it
    // come back as text.
    fixture.exec("update BUY_IN set remark = '=批发', person = '王五'");
    fixture.addRecord(true, "2026-03-06 11:30:00", "雪碧", 4, 9.6);
    // A text that starts with an apostrophe of its own keeps it, in a column the export marks or not.
    fixture.exec("update BUY_IN set person = '''t Hooft' where name = '雪碧'");
    // A negative purchase and, below, a quantity of 1.5 check that signs and fractions survive the
    // round trip.
    fixture.addRecord(true, "2026-03-07 09:00:00", "咖啡", -2, -30, "已付", "15");
    fixture.addRecord(false, "2026-03-08 09:00:00", "可乐", 3, 12, "未付", "4");
    fixture.addRecord(false, "2026-03-08 09:00:00", "雪碧", 1.5, 4.5, "已付", "3");
    fixture.exec("insert into ADDRESS_ITEMS (items) values ('供应商')");
    fixture.exec("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, "
                 "other, remark) values ('供应商', '王五', '男', '王记', '13800138000', '010-6666', '12345', "
                 "'w@x.cn', '北京 东城', '', '送货'), ('供应商', '李四', '女', '', '', '0571888', '', '', '', '', ''), "
                 "('供应商', '''t Hooft', '男', '''s-Gravenhage', '', '', '', '', '', '', '''hi')");
    CLedgerDlg window;
    window.resize(1400, 900);
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    struct List {
        ImportBatch::Kind kind;
        std::function<void()> show;
        QStringList rows;
        QString summary;
        QString path;
    };
    // Purchases come first because sales are checked against stock when imported, and the emptied
    // book has stock only once its purchases are back.
    QList<List> lists = {{ImportBatch::Purchases, [&] { window.ShowPurchases(); }, {}, {}, {}},
                         {ImportBatch::Sales, [&] { window.ShowSales(); }, {}, {}, {}},
                         {ImportBatch::Contacts, [&] { window.ShowContacts(); }, {}, {}, {}}};
    QStringList counters;
    for (List& list : lists) {
        list.show();
        list.rows = listTexts(window.m_recordList);
        list.summary = window.m_strSummary;
        // Each list's file is named by its kind, in the fixture's directory.
        list.path = fixture.file(ImportFields::kindTitle(list.kind) + extension);
        // The export's save dialog takes this path instead of asking.
        FileDialog::setNextFileName(list.path);
        window.ExportList();
        QVERIFY(QFile::exists(list.path));
    }
    // The counters are read after all three lists were shown, and compared after all are back.
    for (int pane = 0; pane < CProgStatusBar::PaneCount; ++pane) {
        counters.append(window.m_statusBar->PaneText(pane));
    }
    // Every table a list or the catalogue draws on is emptied, so only the import can bring the
    // rows back.
    for (const char* table : {"BUY_IN", "SALE_OUT", "ADDRESS", "ADDRESS_ITEMS", "GOODS_ITEMS", "table2"}) {
        fixture.exec(QString("delete from %1").arg(table));
    }
    {
        // A separate connection to the book, as the dialog has; the scope closes it before the
        // window reads the book again.
        BookConnection connection;
        QVERIFY(OpenBookDatabase(&connection, "mervalo"));
        for (const List& list : lists) {
            ImportSettings settings;
            settings.userName = "admin";
            // keepRecordUser takes each record's user from the file, so the lists show the same
            // 记录人 as before; makeGroups lets contacts bring back 供应商.
            settings.keepRecordUser = true;
            settings.makeGroups = true;
            const ImportPreview preview = ImportPlanner::preview(connection.database(), list.path, settings);
            QVERIFY2(preview.error.isEmpty(), qPrintable(preview.error));
            // No kind is chosen, so this checks that the kind is guessed from the exported file
            // itself.
            QCOMPARE(preview.kind, list.kind);
            QCOMPARE(problemTexts(preview.problems), QString());
            const ImportOutcome outcome = ImportOperations::run(connection.database(), preview.batch);
            QVERIFY2(outcome.done(), qPrintable(outcome.reason));
            // Every row the list showed comes back as one added record; none is refused or
            // skipped.
            QCOMPARE(outcome.added, list.rows.size());
        }
    }
    for (const List& list : lists) {
        list.show();
        QCOMPARE(listTexts(window.m_recordList), list.rows);
        QCOMPARE(window.m_strSummary, list.summary);
    }
    for (int pane = 0; pane < CProgStatusBar::PaneCount; ++pane) {
        QCOMPARE(window.m_statusBar->PaneText(pane), counters.at(pane));
    }
}

// A workbook LibreOffice Calc saved (dates as date cells, numbers as numbers, Chinese texts shared).
void TestImport::libreOfficeWorkbook()
{
    ImportBook book;
    ImportSettings settings;
    settings.userName = "admin";
    const ImportPreview preview = ImportPlanner::preview(
        book.db, QStringLiteral(LEDGER_TESTS_DIR "/data/libreoffice-purchases.xlsx"), settings);
    QVERIFY2(preview.error.isEmpty(), qPrintable(preview.error));
    QCOMPARE(preview.kind, ImportBatch::Purchases);
    // The workbook's titles are on its second sheet row, with the 0-based index 1.
    QCOMPARE(preview.titleRow, 1);
    // Row 5 has the text 下周 where a date goes; it is listed and left out, and the other three rows
    // are taken.
    QCOMPARE(problemTexts(preview.problems), QString("5:日期“下周”不是日期"));
    QCOMPARE(preview.batch.size(), 3);
    const RecordValues& first = preview.batch.records.first().values;
    QCOMPARE(first.date, QString("2026-03-01 09:30:00"));
    QCOMPARE(first.name, QString("大米"));
    QCOMPARE(first.number, 12.5);
    QCOMPARE(first.money, 50.0);
    // The unit price is worked out from total and quantity: 50 / 12.5 = 4.00.
    QCOMPARE(first.unitPrice, QString("4.00"));
    QVERIFY(ImportOperations::run(book.db, preview.batch).done());
    QCOMPARE(book.fixture.scalar("select sum(money) from BUY_IN").toDouble(), 50.0 + 36.0 + 7.8);
}

// A sheet as long as a sheet can be is refused after the limit, unread beyond it; a formula gives its
// last value; an oversized cell stops the preview with the row.
void TestImport::hostileFilesInTheImport()
{
    ImportBook book;
    const QString full = m_dir.filePath("full.xlsx");
    lxw_workbook_options options = {};
    // Constant memory mode streams rows to disk as they are written, so a sheet of a million rows
    // can be built.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(full.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "进货日期", nullptr);
    worksheet_write_string(sheet, 0, 1, "商品名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "数量", nullptr);
    // The title row plus rows 1 to 1048575 fill all 1048576 rows a sheet has; each quantity is a
    // formula stored with the result 2.
    for (lxw_row_t row = 1; row < 1048576; ++row) {
        worksheet_write_string(sheet, row, 0, "2026-03-01", nullptr);
        worksheet_write_string(sheet, row, 1, "米", nullptr);
        worksheet_write_formula_num(sheet, row, 2, "=1+1", nullptr, 2);
    }
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    ImportPreview preview = book.preview(full, ImportBatch::Purchases);
    // The preview stops past 300000 rows with an error and takes no row at all, though the file's
    // first rows are still shown.
    QVERIFY2(preview.error.startsWith("文件中的数据超过 300000 行"), qPrintable(preview.error));
    QCOMPARE(preview.batch.size(), 0);
    QCOMPARE(preview.firstRows.first(), (QStringList{"2026-03-01", "米", "2"}));

    const QString formula = m_dir.filePath("formula.xlsx");
    workbook = workbook_new(formula.toUtf8().constData());
    sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "进货日期", nullptr);
    worksheet_write_string(sheet, 0, 1, "商品名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "数量", nullptr);
    worksheet_write_string(sheet, 1, 0, "2026-03-01", nullptr);
    // The stored result 米 is what the preview uses; the formula itself is never evaluated.
    worksheet_write_formula_str(sheet, 1, 1, "=WEBSERVICE(\"http://example.invalid\")", nullptr, "米");
    worksheet_write_formula_num(sheet, 1, 2, "=A1*0+3", nullptr, 3);
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    preview = book.preview(formula, ImportBatch::Purchases);
    QCOMPARE(preview.batch.size(), 1);
    QCOMPARE(preview.batch.records.first().values.name, QString("米"));
    QCOMPARE(preview.batch.records.first().values.number, 3.0);

    const QByteArray longCell
        = "进货日期,商品名称,数量\n2026-03-01,米,1\n2026-03-01," + QByteArray(100001, 'y') + ",1\n";
    preview = book.preview(write(longCell), ImportBatch::Purchases);
    QVERIFY2(preview.error.contains("超过 100000 个字符"), qPrintable(preview.error));
    QCOMPARE(preview.batch.size(), 0);
}

// The dialog from the purchase list's menu: the columns' fields as guessed, the row that cannot be
// taken, a column changed to 不导入, and 导入 writing the rest; the list shows it at once.
void TestImport::dialogShowsThenImports()
{
    LedgerFixture fixture;
    Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
    fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    window.ShowPurchases();
    const QString path = write(QString("进货日期,商品名称,数量,单价,备注,颜色\n"
                                       "2026-03-01 09:00:00,米,2,3,好,红\n"
                                       "2026-03-01,A--B,1,1,,\n")
                                   .toUtf8());
    // Clears messages shown earlier so the list taken after the import holds only the import's.
    MessageBox::takeShown();
    bool seen = false;
    // The callback runs when the dialog shows modally, and sets seen so the test can tell it ran.
    whenShown<CImportDlg>(
        [&](CImportDlg* dialog) {
            // The kind follows the list on show, the purchase list.
            QCOMPARE(dialog->m_kindCombo->currentText(), QString("进货记录"));
            dialog->setFile(path);
            QStringList fields;
            // Row 0 of the preview table holds a combo box per column with the guessed field; the
            // file's rows follow from row 1.
            for (int c = 0; c < dialog->m_previewTable->columnCount(); ++c) {
                fields.append(qobject_cast<QComboBox*>(dialog->m_previewTable->cellWidget(0, c))->currentText());
            }
            QCOMPARE(fields, (QStringList{"日期", "商品名称", "数量", "单价", "备注", "不导入"}));
            QCOMPARE(dialog->m_previewTable->item(1, 1)->text(), QString("米"));
            QCOMPARE(dialog->m_problemTable->rowCount(), 1);
            QCOMPARE(dialog->m_problemTable->item(0, 0)->text(), QString("3"));
            QCOMPARE(dialog->m_problemTable->item(0, 1)->text(), QString("商品名称“A--B”含有“--”"));
            QCOMPARE(dialog->m_summaryLabel->text(), QString("共 2 行数据：可以导入 1 行，不能导入 1 行。"));
            auto* remark = qobject_cast<QComboBox*>(dialog->m_previewTable->cellWidget(0, 4));
            // Choosing 不导入 for the remark column rebuilds the preview, so the batch's record loses
            // its remark.
            remark->setCurrentIndex(remark->findText("不导入"));
            QCOMPARE(dialog->preview().batch.records.first().values.remark, QString());
            QVERIFY(dialog->m_importButton->isEnabled());
            QTest::mouseClick(dialog->m_importButton, Qt::LeftButton);
        },
        &seen);
    // Opens the dialog modally; the callback above drives it and the click on 导入 closes it.
    window.ImportData(true);
    QVERIFY(seen);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text,
             QString("导入完成：新增 1 条，更新 0 条，跳过 0 条。\n另有 1 行不能导入，没有写入帐本。"));
    QCOMPARE(window.m_recordList->GetItemCount(), 1);
    QCOMPARE(window.m_recordList->GetItemText(0, 2), QString("米"));
    // The counters follow what was imported, and follow a second import from the first.
    QCOMPARE(window.m_statusBar->PaneText(0).trimmed(), QString("进货记录 1 条"));
    const QString again = write(QString("进货日期,商品名称,数量,单价\n2026-03-02,面,1,2\n").toUtf8());
    // Polled: on a server book the first import's announcement runs events before the dialog is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<CImportDlg*>(QApplication::activeModalWidget())) {
            poll.stop();
            dialog->setFile(again);
            QTest::mouseClick(dialog->m_importButton, Qt::LeftButton);
        }
    });
    poll.start(10);
    // Returns once the polled dialog has imported and closed.
    window.ImportData(true);
    MessageBox::takeShown();
    QCOMPARE(window.m_recordList->GetItemCount(), 2);
    // The counter reflects both imports without the list being shown again.
    QCOMPARE(window.m_statusBar->PaneText(0).trimmed(), QString("进货记录 2 条"));
}

// The dialog reads a file on a thread of its own: the window answers meanwhile, 取消 stops the reading
// and leaves nothing to import, and the file read again in full can be imported.
void TestImport::previewReadsInTheBackground()
{
    LedgerFixture fixture;
    QByteArray text = "进货日期,商品名称,数量,单价\n";
    // 100000 rows make reading long enough for the 1 ms timer to catch it while under way.
    for (int i = 0; i < 100000; ++i) {
        text += "2026-03-01,米,1,2\n";
    }
    const QString path = write(text);
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    CImportDlg dialog(&window, "admin", "管理员", ImportBatch::Purchases, true);
    dialog.show();
    QStringList seenWhileReading;
    QTimer watch;
    // The timer can only fire while setFile runs because setFile keeps processing events while the
    // thread reads; that is how the window still answers.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dialog.m_stopReadingButton->isVisible()) {
            seenWhileReading.append(dialog.m_summaryLabel->text());
            QVERIFY(!dialog.m_importButton->isEnabled());
            // Clicking stop while reading cancels it; the button then hides, so the timer records
            // at most the text it saw first.
            QTest::mouseClick(dialog.m_stopReadingButton, Qt::LeftButton);
        }
    });
    watch.start(1);
    dialog.setFile(path);
    watch.stop();
    QVERIFY(!seenWhileReading.isEmpty());
    QVERIFY2(seenWhileReading.first().startsWith("正在读取文件"), qPrintable(seenWhileReading.first()));
    QVERIFY(dialog.preview().cancelled);
    // A cancelled reading leaves no batch, and only browsing stays enabled.
    QCOMPARE(dialog.preview().batch.size(), 0);
    QCOMPARE(dialog.m_summaryLabel->text(), QString("已取消读取文件。"));
    QVERIFY(!dialog.m_importButton->isEnabled());
    QVERIFY(!dialog.m_stopReadingButton->isVisible());
    QVERIFY(dialog.m_browseButton->isEnabled());

    // The timer is stopped, so this second reading runs to its end and all 100000 rows are in the
    // batch.
    dialog.setFile(path);
    QVERIFY(!dialog.preview().cancelled);
    QCOMPARE(dialog.preview().batch.size(), 100000);
    QVERIFY(dialog.m_importButton->isEnabled());
}

// Each role imports only what it may write: the kinds offered, changing what the book has, other users'
// names; the lists' menus follow.
void TestImport::rolesLimitTheImport()
{
    LedgerFixture fixture;
    const auto kinds = [](const CImportDlg& dialog) {
        QStringList texts;
        for (int i = 0; i < dialog.m_kindCombo->count(); ++i) {
            texts.append(dialog.m_kindCombo->itemText(i));
        }
        return texts.join('|');
    };
    // Dialogs without a parent and not modal, one per role, show what each role is offered.
    CImportDlg admin(nullptr, "admin", "管理员", ImportBatch::Contacts, false);
    QCOMPARE(kinds(admin), QString("商品目录|通讯录|进货记录|销售记录"));
    QVERIFY(admin.m_updateRadio->isEnabled());
    CImportDlg clerk(nullptr, "clerk", "普通用户", ImportBatch::Contacts, false);
    QCOMPARE(kinds(clerk), QString("通讯录|进货记录|销售记录"));
    // A clerk can still import, but can neither update what the book has nor keep other users'
    // names in the records.
    QVERIFY(!clerk.m_updateRadio->isEnabled());
    QVERIFY(!clerk.m_keepUserCheck->isEnabled());
    CImportDlg seller(nullptr, "seller", "销售员", ImportBatch::Purchases, false);
    QCOMPARE(kinds(seller), QString("销售记录"));

    // The seller is added so the window can log in with that role.
    fixture.addUser("seller", "销售员", "");
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "seller", ""));
    const auto importAction = [&](CRecordListCtrl* list) -> QAction* {
        // The menu and its actions are deleted with the unique_ptr on return, so the action found
        // is copied into a new parentless QAction the caller owns.
        std::unique_ptr<QMenu> menu(list->CreateContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith("导入")) {
                // The marker + or - records whether the action was enabled, so one string
                // comparison checks text and state.
                return new QAction(action->text() + (action->isEnabled() ? "+" : "-"));
            }
        }
        return nullptr;
    };
    window.ShowSales();
    std::unique_ptr<QAction> sales(importAction(window.m_recordList));
    QVERIFY(sales);
    QCOMPARE(sales->text(), QString("导入销售记录(&I)...+"));
    window.ShowStock();
    std::unique_ptr<QAction> stock(importAction(window.m_stockList));
    QVERIFY(stock);
    // The stock list still offers 导入商品目录, but disabled for a seller.
    QCOMPARE(stock->text(), QString("导入商品目录(&I)...-"));
}

// Builds the application object the widgets need and runs every private slot of TestImport.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
