// Reading the tables a shop brings in: text tables in the encodings and separators spreadsheets write.
#include "import/DelimitedReader.h"
#include "import/WorkbookReader.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <xlsxwriter.h>

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void textTablesAreReadAsWritten_data();
    void textTablesAreReadAsWritten();
    void brokenTablesSayWhere_data();
    void brokenTablesSayWhere();
    void rowsAreStreamed();
    void workbooksAreReadCellByCell();
    void hostileWorkbooksAreRefused();

private:
    QString write(const QByteArray& bytes);
    QTemporaryDir m_dir;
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
    QTest::newRow("UTF-8 with its mark, CR LF")
        << QByteArray("\xEF\xBB\xBF商品名称,数量\r\n可乐,2\r\n") << "," << true << "商品名称¦数量|可乐¦2";
    QTest::newRow("UTF-8 without a mark, no last line break")
        << QString("商品名称;数量\n雪碧;3").toUtf8() << ";" << true << "商品名称¦数量|雪碧¦3";
    QTest::newRow("GB18030 (a spreadsheet of a Chinese Windows)")
        << gb18030("商品名称,单价\r\n米,2.5\r\n") << "," << false << "商品名称¦单价|米¦2.5";
    QTest::newRow("quotes: a comma, a doubled quote, a line break inside")
        << QString("名称,备注\r\n\"可乐, 大\",\"他说\"\"好\"\"\"\r\n米,\"第一行\r\n第二行\"\r\n").toUtf8() << ","
        << true << "名称¦备注|可乐, 大¦他说\"好\"|米¦第一行\r\n第二行";
    QTest::newRow("empty fields and an empty last field")
        << QByteArray("a,,c,\nd,e,,\n") << "," << true << "a¦¦c¦|d¦e¦¦";
    // The program's own text export: tab after every field, quotes taken as they stand.
    QTest::newRow("the program's own .txt")
        << gb18030("商品名称\t备注\t\r\n\"可乐\t'007\t\r\n") << "\t" << false << "商品名称¦备注¦|\"可乐¦'007¦";
}

void TestImport::textTablesAreReadAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(bool, utf8);
    QFETCH(QString, rows);
    DelimitedReader reader;
    QString error;
    QVERIFY2(reader.open(write(bytes), &error), qPrintable(error));
    QCOMPARE(reader.separator(), separator.at(0));
    QCOMPARE(reader.encoding() == DelimitedReader::Encoding::Utf8, utf8);
    QStringList read;
    QStringList fields;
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
    QCOMPARE(rows, rowsBefore);
    QVERIFY2(reader.error().startsWith(error), qPrintable(reader.error()));
}

// A table larger than the reader's chunks: Chinese characters cut at a chunk's end, line numbers counted
// across chunks, every row back in order.
void TestImport::rowsAreStreamed()
{
    QString text;
    for (int i = 0; i < 20000; ++i) {
        text += QString("商品%1,\"备注\n%1\",%2\r\n").arg(i).arg(i * 0.5);
    }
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
    format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");
    worksheet_write_string(first, 0, 0, "商品名称", nullptr);
    worksheet_write_string(first, 0, 1, "数量", nullptr);
    worksheet_write_string(first, 0, 3, "日期", nullptr);
    worksheet_write_string(first, 1, 0, "可乐", nullptr);
    worksheet_write_number(first, 1, 1, 2.5, nullptr);
    lxw_datetime moment = {2026, 12, 14, 9, 30, 15};
    worksheet_write_datetime(first, 1, 3, &moment, date);
    worksheet_write_formula_num(first, 2, 0, "=A2&\"!\"", nullptr, 0);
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
    QCOMPARE(rows, (QStringList{"1:商品名称¦数量¦¦日期", "2:可乐¦2.5¦¦2026-12-14 09:30:15", "3:可乐!¦TRUE"}));
    QVERIFY(reader.selectSheet(1, &error));
    QVERIFY(reader.next(&fields));
    QCOMPARE(fields, QStringList{"只在第二张"});
    QVERIFY(!reader.next(&fields));
    QVERIFY(!reader.selectSheet(2, &error));
}

// A zip bomb (a sheet that unpacks to more than the limit) and a file that is no workbook are refused
// with a reason; nothing is held beyond the limit.
void TestImport::hostileWorkbooksAreRefused()
{
    // long.xlsx: one cell of 100,001 characters; bomb.xlsx: a sheet that unpacks to 26 MB from 60 KB.
    const QString script = QString(R"(
import sys, zipfile
for name, rows in (('long', b'<row r="1"><c t="inlineStr"><is><t>' + b'y' * 100001 + b'</t></is></c></row>'),
                   ('bomb', b'<row><c><v>1</v></c></row>' * (1 << 20))):
    with zipfile.ZipFile(sys.argv[1] + '/' + name + '.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/workbook.xml', '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', b'<worksheet><sheetData>' + rows + b'</sheetData></worksheet>')
)");
    QProcess python;
    python.start("python3", {"-c", script, m_dir.path()});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    QString error;
    QStringList fields;
    {
        WorkbookReader reader;
        QVERIFY2(reader.open(m_dir.filePath("long.xlsx"), &error), qPrintable(error));
        QVERIFY(reader.selectSheet(0, &error));
        QVERIFY(!reader.next(&fields));
        QVERIFY2(reader.error().startsWith("第 1 行：一个单元格超过 100000 个字符"), qPrintable(reader.error()));
    }
    {
        WorkbookReader reader;
        reader.setPartLimit(8 << 20);
        QVERIFY2(reader.open(m_dir.filePath("bomb.xlsx"), &error), qPrintable(error));
        QVERIFY(reader.selectSheet(0, &error));
        int rows = 0;
        while (reader.next(&fields)) {
            ++rows;
        }
        QVERIFY2(reader.error().contains("超过 8 MB"), qPrintable(reader.error()));
        QVERIFY(rows > 1000 && rows < (1 << 20));
    }
    const QString notABook = write("这不是工作簿");
    WorkbookReader other;
    QVERIFY(!other.open(notABook, &error));
    QVERIFY2(error.contains("不是 .xlsx 工作簿"), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
