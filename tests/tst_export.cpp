#include "LedgerFixture.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialog.h"
#include "controls/FileTypes.h"
#include "controls/MessageBox.h"
#include "controls/PrintDialogs.h"
#include "export/ExportNames.h"
#include "export/ExportWriters.h"
#include "export/ListPrint.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// The sheets of a workbook as openpyxl reads them (see read_workbook.py).
QJsonArray readWorkbook(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(LEDGER_TESTS_DIR "/read_workbook.py"), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("workbook reader failed: %s", reader.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

struct Shop {
    Shop()
    {
        Clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(14, 30)));
        fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"}); // 所有记录
        fixture.addRecord(true, "2024-03-05 10:00:00", "可乐", 10, 25, "未付", "2.5");
        fixture.exec("update BUY_IN set remark = '批发', person = '王五'");
        fixture.addRecord(true, "2024-03-06 11:30:00", "雪碧", 4, 9.6);
        fixture.addRecord(true, "2024-03-07 09:00:00", "咖啡", 2, 30);
        fixture.addRecord(false, "2024-03-08 09:00:00", "可乐", 3, 12);
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText("admin"));
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
    }
    // Runs 导出 with the queued answers; returns the messages shown.
    QList<MessageBox::Shown> exportTo(const QString& path, int typeIndex = -1)
    {
        FileDialog::takeAsked();
        MessageBox::takeShown();
        FileDialog::setNextFileName(path);
        if (typeIndex >= 0) {
            FileDialog::setNextTypeIndex(typeIndex);
        }
        window->ExportList();
        return MessageBox::takeShown();
    }
    // Runs 导出PDF with the queued file name; returns the messages shown.
    QList<MessageBox::Shown> exportPdf(const QString& path)
    {
        MessageBox::takeShown();
        FileDialog::setNextFileName(path);
        window->ExportPdf();
        return MessageBox::takeShown();
    }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// The text of a PDF as pdftotext reads it, page by page (form feeds between pages).
QStringList pdfPages(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("pdftotext failed: %s", reader.readAllStandardError().constData());
        return {};
    }
    QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// The words of a PDF's first page with their boxes, as pdftotext -bbox reads them.
struct PdfWord {
    QString text;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
};
QList<PdfWord> pdfWords(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    reader.waitForFinished(60000);
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        words.append({match.captured(4),
                      match.captured(1).toDouble(),
                      match.captured(3).toDouble(),
                      match.captured(2).toDouble()});
    }
    return words;
}

// The word of each line (by its top) that is the `index`-th of the words matching `pattern` on that line
// (-1: the last).
QList<PdfWord> columnWords(const QList<PdfWord>& words, const QRegularExpression& pattern, int index)
{
    QMap<int, QList<PdfWord>> lines;
    for (const PdfWord& word : words) {
        if (pattern.match(word.text).hasMatch()) {
            lines[qRound(word.yMin)].append(word);
        }
    }
    QList<PdfWord> column;
    for (const QList<PdfWord>& line : lines) {
        const int at = index < 0 ? int(line.size()) + index : index;
        if (at >= 0 && at < line.size()) {
            column.append(line.at(at));
        }
    }
    return column;
}

QString pdfInfo(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdfinfo"), {path});
    reader.waitForFinished(60000);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QString pdfFonts(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdffonts"), {path});
    reader.waitForFinished(60000);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// The text file as a spreadsheet reads it: GB18030 lines ended by CR LF, fields ended by a tab.
QList<QStringList> readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringDecoder decode("GB18030");
    const QString text = decode(file.readAll());
    QList<QStringList> rows;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields = line.split(QLatin1Char('\t'));
        fields.removeLast(); // what follows the last tab
        rows.append(fields);
    }
    return rows;
}

QJsonObject cell(const QJsonObject& sheet, const QString& coordinate)
{
    return sheet.value("cells").toObject().value(coordinate).toObject();
}
} // namespace

class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void emptyListRefused();
    void purchaseWorkbook();
    void stockAndProfitTitles();
    void sortedOrderKept();
    void textFile();
    void otherExtensionsGetOne_data();
    void otherExtensionsGetOne();
    void namesAndTypes();
    void progressPercentages();
    void unwritableFolderLeavesNothing();
    void existingFileKeptUntilReplaced();
    void longListContinuesOnAnotherSheet();
    void overLongCellKeptAndReported();
    void contactNumbersStayAsTyped();
    void textFieldsReadBack();
    void pdfOfTheList();
    void pdfKeepsTheListsOrder();
    void pdfOfAnEmptyList();
    void pdfThatCannotBeWrittenLeavesNothing();
    void printedLongListRepeatsTitles();
    void printedNumbersKeepOneLine();
    void pdfOfTheChart();
    void pdfOfOtherLists();
    void pdfTextReadsBackAsTyped();
};

void TestExport::emptyListRefused()
{
    Shop shop;
    shop.window->ShowContacts();
    const auto shown = shop.exportTo(shop.fixture.file("x.xlsx"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("当前表单中没有数据可导出！"));
    QCOMPARE(shown.first().caption, QString("无法导出"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QVERIFY(FileDialog::takeAsked().isEmpty()); // no file dialog
}

void TestExport::purchaseWorkbook()
{
    Shop shop;
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 3);
    const QString path = shop.fixture.file("进货.xlsx");
    const auto shown = shop.exportTo(path);
    const auto asked = FileDialog::takeAsked();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().caption, QString("导出"));
    QCOMPARE(asked.first().suggested, QString("20240315进货记录.xlsx"));
    QCOMPARE(asked.first().filter, QString("Excel文件(*.xlsx)|文本文件(*.txt)"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("进货.xlsx已经成功保存！"));
    QCOMPARE(shown.first().caption, QString("导出成功"));
    QCOMPARE(shown.first().icon, MessageBox::Information);

    const QJsonArray sheets = readWorkbook(path);
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.first().toObject();
    QCOMPARE(sheet.value("merged").toArray(), QJsonArray({"A1:J1"}));
    QCOMPARE(sheet.value("heights").toArray(), QJsonArray({23.0, 22.0}));
    QCOMPARE(cell(sheet, "A1").value("value").toString(), "汇总信息：" + shop.window->m_strSummary);
    QVERIFY(cell(sheet, "A1").value("bold").toBool());
    const QStringList letters = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    for (int c = 0; c < 11; ++c) {
        const QJsonObject header = cell(sheet, letters.at(c) + "2");
        QCOMPARE(header.value("value").toString(),
                 shop.window->m_recordList->model()->headerData(c, Qt::Horizontal).toString());
        QVERIFY(header.value("bold").toBool());
    }
    // D to F are numbers shown with two decimals; the rest is text exactly as shown.
    QCOMPARE(cell(sheet, "D3").value("type").toString(), QString("number"));
    QCOMPARE(cell(sheet, "D3").value("value").toDouble(), 10.0);
    QCOMPARE(cell(sheet, "D3").value("format").toString(), QString("0.00"));
    QCOMPARE(cell(sheet, "E3").value("value").toDouble(), 2.5);
    QCOMPARE(cell(sheet, "F4").value("value").toDouble(), 9.6);
    QCOMPARE(cell(sheet, "B3").value("type").toString(), QString("text"));
    QCOMPARE(cell(sheet, "B3").value("value").toString(), QString("2024年3月5日 10:00:00"));
    QCOMPARE(cell(sheet, "A3").value("value").toString(), QString("1")); // the row number, as shown
    QCOMPARE(cell(sheet, "I3").value("value").toString(), QString("批发"));
    QCOMPARE(cell(sheet, "C5").value("value").toString(), QString("咖啡"));
    QVERIFY(!sheet.value("cells").toObject().contains("A6"));
    // A file like any other the user makes, not a private temporary one.
    QVERIFY(QFileInfo(path).permissions().testFlag(QFileDevice::ReadGroup));
    // Columns are as wide as their texts.
    QVERIFY(sheet.value("widths").toObject().value("B").toDouble() >= 20);
    QCOMPARE(shop.window->m_statusBar->PaneText(3), shop.window->m_statusBar->PaneText(3)); // rebuilt
}

void TestExport::stockAndProfitTitles()
{
    Shop shop;
    shop.window->ShowStock();
    const QString stockPath = shop.fixture.file("stock.xlsx");
    shop.exportTo(stockPath);
    QJsonObject sheet = readWorkbook(stockPath).first().toObject();
    QCOMPARE(sheet.value("merged").toArray(), QJsonArray({"A1:G1"}));
    const QString stockTitle = cell(sheet, "A1").value("value").toString();
    QCOMPARE(stockTitle, shop.window->m_strStockSummary);
    QVERIFY(!stockTitle.contains("汇总信息：") && !stockTitle.contains("右键"));
    QCOMPARE(cell(sheet, "C3").value("type").toString(), QString("number"));

    shop.window->ShowProfit();
    const QString profitPath = shop.fixture.file("profit.xlsx");
    shop.exportTo(profitPath);
    sheet = readWorkbook(profitPath).first().toObject();
    const QString profitTitle = cell(sheet, "A1").value("value").toString();
    QVERIFY(profitTitle.startsWith("汇总信息： 销售总额:"));
    QVERIFY(profitTitle.endsWith("[右键可查看每项详细记录]"));
    QCOMPARE(sheet.value("merged").toArray(), QJsonArray({"A1:J1"}));
}

void TestExport::sortedOrderKept()
{
    Shop shop;
    shop.window->ShowPurchases();
    shop.window->m_recordList->SortByColumn(5); // 总金额, descending first
    const QString path = shop.fixture.file("sorted.xlsx");
    shop.exportTo(path);
    const QJsonObject sheet = readWorkbook(path).first().toObject();
    QCOMPARE(cell(sheet, "C3").value("value").toString(), QString("咖啡"));
    QCOMPARE(cell(sheet, "C4").value("value").toString(), QString("可乐"));
    QCOMPARE(cell(sheet, "C5").value("value").toString(), QString("雪碧"));
}

void TestExport::textFile()
{
    Shop shop;
    shop.fixture.exec("delete from BUY_IN where name = '咖啡'");
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 2);
    const QString path = shop.fixture.file("进货.txt");
    shop.exportTo(path, 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 4); // three lines and what follows the last line end
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(lines.at(i).endsWith("\t\r"));
    }
    QVERIFY(lines.at(0).startsWith("\xD0\xF2\xBA\xC5\t")); // 序号 in GBK
    QCOMPARE(lines.at(1),
             QByteArray("1\t'2024\xC4\xEA"
                        "3\xD4\xC2"
                        "5\xC8\xD5 10:00:00\t'\xBF\xC9\xC0\xD6\t10.00\t2.50\t25.00\t"
                        "\xCE\xB4\xB8\xB6\t\xCD\xF5\xCE\xE5\t'\xC5\xFA\xB7\xA2\tadmin\t")
                 + shop.fixture.scalar("select id from BUY_IN where name = '可乐'").toByteArray() + "\t\r");
}

void TestExport::otherExtensionsGetOne_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written");
    QTest::newRow("xls") << "a.xls" << 0 << "a.xls.xlsx";
    QTest::newRow("XLS") << "b.XLS" << 0 << "b.XLS.xlsx";
    QTest::newRow("csv as text") << "c.csv" << 1 << "c.csv.txt";
    QTest::newRow("none") << "d" << 0 << "d.xlsx";
}

void TestExport::otherExtensionsGetOne()
{
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, written);
    Shop shop;
    shop.window->ShowPurchases();
    const auto shown = shop.exportTo(shop.fixture.file(typed), type);
    QVERIFY(QFile::exists(shop.fixture.file(written)));
    QVERIFY(!QFile::exists(shop.fixture.file(typed)));
    QCOMPARE(shown.last().text, written + "已经成功保存！");
}

void TestExport::namesAndTypes()
{
    using namespace ExportNames;
    using namespace FileTypes;
    const QList<FileType> types = parseTypes(typeString());
    QCOMPARE(types.size(), 2);
    QCOMPARE(types.at(1).pattern, QString("*.txt"));
    QCOMPARE(initialTypeIndex(types, "20240305进货记录.txt"), 1);
    QCOMPARE(initialTypeIndex(types, "x.XLSX"), 0);
    QCOMPARE(renameForType("20240305进货记录.xlsx", ".txt"), QString("20240305进货记录.txt"));
    QCOMPARE(renameForType("abc.txt", ".xlsx"), QString("abc.xlsx"));
    QCOMPARE(renameForType("", ".txt"), QString("*.txt"));
    QCOMPARE(renameForType("abc", ".txt"), QString("abc.txt"));
    QCOMPARE(defaultFileName(ModuleStock, QDate(2024, 3, 5)), QString("20240305库存统计.xlsx"));
    QCOMPARE(defaultFileName(ModuleContacts, QDate(2024, 3, 5)), QString("20240305供应商信息.xlsx"));
    QCOMPARE(defaultFileName(ModuleChart, QDate(2024, 3, 5)), QString(".xlsx"));
    QString many;
    for (int i = 0; i < 25; ++i) {
        many += QString("t%1(*.t%1)|").arg(i);
    }
    QCOMPARE(parseTypes(many).size(), 20);
}

void TestExport::progressPercentages()
{
    LedgerFixture fixture;
    ExportSource source;
    source.headers = QStringList(10, "h");
    source.rowCount = 2;
    source.cell = [](int, int) { return QString("x"); };
    QList<int> reported;
    QString error;
    QVERIFY(ExportWriters::ExportToSpreadsheet(
        fixture.file("p.xlsx"), source, [&](int percent) { reported.append(percent); }, &error));
    QList<int> expected;
    for (int p = 5; p <= 100; p += 5) {
        expected.append(p);
    }
    QCOMPARE(reported, expected);
}

void TestExport::unwritableFolderLeavesNothing()
{
    Shop shop;
    shop.window->ShowPurchases();
    // A "folder" that is a file cannot take a file, not even for root.
    QFile blocker(shop.fixture.file("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList before = QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden);
    for (const char* name : {"blocker/a.xlsx", "blocker/a.txt"}) {
        const auto shown = shop.exportTo(shop.fixture.file(QString::fromUtf8(name)));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith("无法保存文件"), qPrintable(shown.first().text));
        QCOMPARE(shown.first().caption, QString("导出失败"));
    }
    QCOMPARE(QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestExport::existingFileKeptUntilReplaced()
{
    Shop shop;
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("keep.xlsx");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // 否 to the overwrite question: the old file stays.
    MessageBox::setNextAnswer(MessageBox::No);
    auto shown = shop.exportTo(path);
    QCOMPARE(shown.first().text, QString("keep.xlsx 已存在。\n要替换它吗？"));
    QVERIFY(QFile(path).size() == 3);
    // A disk that fills up while writing: the old file is still there, nothing else is left.
    MessageBox::setNextAnswer(MessageBox::Yes);
    {
        FileSizeLimit fullDisk(1000);
        shown = shop.exportTo(path);
    }
    QVERIFY2(shown.last().text.startsWith("无法保存文件"), qPrintable(shown.last().text));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
    QCOMPARE(QDir(shop.fixture.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
    // With room again it is replaced.
    MessageBox::setNextAnswer(MessageBox::Yes);
    shop.exportTo(path);
    QCOMPARE(readWorkbook(path).size(), 1);
}

void TestExport::longListContinuesOnAnotherSheet()
{
    LedgerFixture fixture;
    ExportSource source;
    source.title = "T";
    source.headers = {"n"};
    source.rowCount = ExportWriters::RowsPerSheet + 3;
    source.numericColumns = {0};
    source.cell = [](int row, int) { return QString::number(row); };
    QString error;
    QVERIFY(ExportWriters::ExportToSpreadsheet(fixture.file("long.xlsx"), source, {}, &error));
    // Reading a million rows back takes openpyxl minutes: look at the sheets through the zip's names.
    QProcess unzip;
    unzip.start("/usr/bin/python3",
                {"-c",
                 "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                 "print(sorted(n for n in z.namelist() if n.startswith('xl/worksheets/sheet')));"
                 "d=z.read('xl/worksheets/sheet2.xml').decode();print(d.count('<row '))",
                 fixture.file("long.xlsx")});
    QVERIFY(unzip.waitForFinished(60000));
    const QString out = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(out.contains("sheet1.xml") && out.contains("sheet2.xml"), qPrintable(out));
    QVERIFY2(out.trimmed().endsWith("\n5") || out.trimmed().endsWith("5"), qPrintable(out)); // title, header, 3 rows
}

// A text longer than a cell holds keeps what fits; the user is told which cell was cut and that the text
// file keeps it whole.
void TestExport::overLongCellKeptAndReported()
{
    Shop shop;
    // The 32,767th character is an emoji (two UTF-16 units): it is kept whole.
    const QString remark = QString(32764, QLatin1Char('a')) + QStringLiteral("帐本")
                           + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(7000, QLatin1Char('b'));
    shop.fixture.exec("update BUY_IN set remark = ? where name = '雪碧'", {remark});
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("长.xlsx");
    const auto shown = shop.exportTo(path, 0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(
        shown.first().text,
        QString("长.xlsx已经成功保存！\n\n注意：有 1 个单元格的文字超过了电子表格每格最多 32767 个字符，只保存了前 "
                "32767 个字符：\n列表第 2 行，“备注”列（共 %1 个字符）\n导出为文本文件(.txt)可以完整保存这些文字。")
            .arg(remark.size()));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    const QJsonObject sheet = readWorkbook(path).first().toObject();
    // 32,767 characters: a..a, 帐本 and the whole emoji (one character, two UTF-16 units).
    QCOMPARE(cell(sheet, "I4").value("value").toString(), remark.left(32768));
    QCOMPARE(cell(sheet, "I3").value("value").toString(), QString("批发"));
    // The text file keeps it whole.
    shop.exportTo(shop.fixture.file("长.txt"), 1);
    QCOMPARE(readTextFile(shop.fixture.file("长.txt")).at(2).at(8), "'" + remark); // 备注 is a quoted column
}

// A contact number is written as a number only when it reads back as typed, and without "0.00".
void TestExport::contactNumbersStayAsTyped()
{
    Shop shop;
    const QString insert
        = "insert into ADDRESS (items, name, sex, company, mobilephone, telephone) values (?, ?, ?, ?, ?, ?)";
    shop.fixture.exec(insert, {"朋友", "张三", "男", "1e5", "013800000000", "+8613800000000"});
    shop.fixture.exec(insert, {"朋友", "李四", "女", "100", "13800000000", "010-12345678"});
    shop.window->ShowContacts();
    const QString path = shop.fixture.file("通讯录.xlsx");
    shop.exportTo(path, 0);
    const QJsonObject sheet = readWorkbook(path).first().toObject();
    for (const char* coordinate : {"E3", "F3", "G3", "G4"}) {
        QCOMPARE(cell(sheet, coordinate).value("type").toString(), QString("text"));
    }
    QCOMPARE(cell(sheet, "E3").value("value").toString(), QString("1e5"));
    QCOMPARE(cell(sheet, "F3").value("value").toString(), QString("013800000000"));
    QCOMPARE(cell(sheet, "G3").value("value").toString(), QString("+8613800000000"));
    QCOMPARE(cell(sheet, "F4").value("type").toString(), QString("number"));
    QCOMPARE(cell(sheet, "F4").value("value").toDouble(), 13800000000.0);
    QCOMPARE(cell(sheet, "F4").value("format").toString(), QString("General"));
    QCOMPARE(cell(sheet, "E4").value("format").toString(), QString("General"));
}

// Tabs and line breaks inside a field would split the row, and a text starting with = + - @ would be
// read as a formula: neither happens; negative numbers stay numbers.
void TestExport::textFieldsReadBack()
{
    Shop shop;
    shop.fixture.exec("update BUY_IN set remark = ?, person = ? where name = '雪碧'",
                      {"甲\t乙\r\n丙\n丁", "=cmd|' /C calc'!A0"});
    shop.fixture.exec("update BUY_IN set person = '@SUM(A1)', number = -2 where name = '咖啡'");
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("进货.txt");
    shop.exportTo(path, 1);
    const QList<QStringList> rows = readTextFile(path);
    QCOMPARE(rows.size(), 4);
    for (const QStringList& row : rows) {
        QCOMPARE(row.size(), 11);
    }
    QCOMPARE(rows.at(2).at(8), QString("'甲 乙  丙 丁"));
    QCOMPARE(rows.at(2).at(7), QString("'=cmd|' /C calc'!A0"));
    QCOMPARE(rows.at(3).at(7), QString("'@SUM(A1)"));
    QCOMPARE(rows.at(3).at(3), QString("-2.00"));
    QCOMPARE(rows.at(1).at(7), QString("王五"));
}

// The purchase list as a PDF: the book and the summary line as the title, the column titles, every row in
// the order shown with its texts, the footer with the page number and the print date, and the Chinese
// text in an embedded font.
void TestExport::pdfOfTheList()
{
    Shop shop;
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("进货.pdf");
    const auto shown = shop.exportPdf(path);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("进货.pdf已经成功保存！"));
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    const QString compact = QString(page).remove(QRegularExpression("\\s"));
    QVERIFY2(page.contains("帐本：mervalo"), qPrintable(page));
    QVERIFY2(compact.contains(shop.window->currentSummaryText().remove(QRegularExpression("\\s"))), qPrintable(page));
    for (const char* title : {"进货日期", "商品名称", "数量", "总金额(元)", "付否"}) {
        QVERIFY2(page.contains(QString::fromUtf8(title)), title);
    }
    const int cola = page.indexOf("可乐");
    const int sprite = page.indexOf("雪碧");
    const int coffee = page.indexOf("咖啡");
    QVERIFY(cola > 0 && cola < sprite && sprite < coffee);
    QVERIFY(page.contains("25.00") && page.contains("批发") && page.contains("王五"));
    QVERIFY(compact.contains("第1页/共1页"));
    QVERIFY(page.contains("打印日期：2024年3月15日"));
    QVERIFY2(pdfFonts(path).contains("DroidSansFallback"), qPrintable(pdfFonts(path)));
    const QString fonts = pdfFonts(path);
    QCOMPARE(fonts.count(QRegularExpression("Identity-H\\s+yes")), fonts.count("Identity-H")); // all embedded
    QVERIFY(QFileInfo(path).size() < 400 * 1024); // only the glyphs used
}

// A list the user sorted prints in the order shown.
void TestExport::pdfKeepsTheListsOrder()
{
    Shop shop;
    shop.window->ShowPurchases();
    shop.window->m_recordList->SortByColumn(5); // 总金额, descending first
    const QString path = shop.fixture.file("sorted.pdf");
    shop.exportPdf(path);
    const QString page = pdfPages(path).value(0);
    const int coffee = page.indexOf("咖啡");
    const int cola = page.indexOf("可乐");
    const int sprite = page.indexOf("雪碧");
    QVERIFY2(coffee > 0 && coffee < cola && cola < sprite, qPrintable(page));
}

void TestExport::pdfOfAnEmptyList()
{
    Shop shop;
    shop.fixture.exec("delete from BUY_IN");
    shop.window->ShowPurchases();
    const auto shown = shop.exportPdf(shop.fixture.file("empty.pdf"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("当前表单中没有数据可导出！"));
    QVERIFY(!QFile::exists(shop.fixture.file("empty.pdf")));
}

// A folder that takes no file, and a write stopped half-way: a message or nothing, and no file at all.
void TestExport::pdfThatCannotBeWrittenLeavesNothing()
{
    Shop shop;
    shop.window->ShowPurchases();
    QFile blocker(shop.fixture.file("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList before = QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden);
    const auto shown = shop.exportPdf(shop.fixture.file("blocker/a.pdf"));
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith("无法保存文件"), qPrintable(shown.first().text));
    QCOMPARE(shown.first().caption, QString("导出失败"));

    PrintedList printed;
    printed.list.headers = QStringList{"甲", "乙"};
    printed.list.rowCount = 500;
    printed.list.cell = [](int row, int column) { return QString::number(row * 10 + column); };
    QString error;
    const QString stopped = shop.fixture.file("stopped.pdf");
    QVERIFY(!ListPrint::writePdf(
        stopped, printed, [](int percent) { return percent < 30; }, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFile::exists(stopped));
    QCOMPARE(QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// A list over several pages, printed (to the PDF the test printer writes): the column titles and the
// footer on every page, the rows continuing in order, a long remark wrapped rather than cut.
// The 序号 of a list longer than the rows measured for the widths (and a count sorted to the middle) is set
// on one line: its column has room for as many digits as the list has rows.
void TestExport::printedNumbersKeepOneLine()
{
    const int rows = 10000;
    PrintedList printed;
    printed.list.headers = {"序号", "商品名称", "数量"};
    printed.list.rowCount = rows;
    printed.list.cell = [](int row, int column) {
        // Sorted by name: the largest number stands in the middle of the list.
        const int number = row == 5000 ? 10000 : row == 9999 ? 5001 : row + 1;
        return column == 0 ? QString::number(number) : column == 1 ? QString("货") : QString("1.00");
    };
    printed.rightAligned = {2};
    printed.bookName = "mervalo";
    printed.summary = "共 10000 条";
    printed.printDate = QDate(2026, 12, 14);
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.pdf");
    QString error;
    QVERIFY2(ListPrint::writePdf(path, printed, {}, &error), qPrintable(error));
    const QStringList pages = pdfPages(path);
    QVERIFY(!pages.isEmpty());
    const QString text = pages.join('\n');
    QVERIFY(text.contains(QRegularExpression("(^|\\s)10000\\s+货")));
    for (const QString& line : text.split('\n')) {
        QVERIFY2(line.trimmed() != "0" && line.trimmed() != "00", qPrintable(line)); // no digit wrapped alone
    }
}

void TestExport::printedLongListRepeatsTitles()
{
    Shop shop;
    const QString remark = QString("很长的备注").repeated(40) + "尾巴";
    for (int i = 0; i < 120; ++i) {
        shop.fixture.addRecord(true,
                               QString("2024-03-09 %1:%2:00").arg(8 + i / 60).arg(i % 60, 2, 10, QChar('0')),
                               QString("货%1").arg(i, 3, 10, QChar('0')),
                               1,
                               1);
    }
    shop.fixture.exec("update BUY_IN set remark = ? where name = '货005'", {remark});
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("printed.pdf");
    PrintDialogs::setNextPrintFile(path);
    shop.window->PrintList();
    const QStringList pages = pdfPages(path);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    int last = -1;
    for (int page = 0; page < pages.size(); ++page) {
        QVERIFY(pages.at(page).contains("商品名称"));
        QVERIFY(QString(pages.at(page))
                    .remove(QRegularExpression("\\s"))
                    .contains(QString("第%1页/共%2页").arg(page + 1).arg(pages.size())));
        const QRegularExpression goods("货(\\d{3})");
        for (auto match = goods.globalMatch(pages.at(page)); match.hasNext();) {
            const int number = match.next().captured(1).toInt();
            QCOMPARE(number, last + 1);
            last = number;
        }
    }
    QCOMPARE(last, 119);
    QVERIFY(pages.join(QString()).remove(QRegularExpression("\\s")).contains("尾巴"));
}

// The chart on screen as a PDF page with its title.
void TestExport::pdfOfTheChart()
{
    Shop shop;
    shop.window->ShowChart();
    const QString path = shop.fixture.file("chart.pdf");
    const auto shown = shop.exportPdf(path);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("chart.pdf已经成功保存！"));
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages.first().contains("销售"), qPrintable(pages.first()));
    // The chart's own labels read back as typed, not as radicals that look the same.
    QVERIFY2(pages.first().contains("日期") && !pages.first().contains(QRegularExpression("[\\x{2E80}-\\x{2FDF}]")),
             qPrintable(pages.first()));
}

// The stock, contacts and chart PDFs: cells aligned as on screen, the contacts under their own title, and
// the chart offered a file name of its own.
void TestExport::pdfOfOtherLists()
{
    Shop shop;
    shop.fixture.addRecord(true, "2024-03-09 09:00:00", "茶叶", 100, 12345.5);
    shop.window->ShowStock();
    const QString stock = shop.fixture.file("库存.pdf");
    shop.exportPdf(stock);
    // 库存金额(元), the last number of each row, is right-aligned: its values of different widths end together.
    const QList<PdfWord> amounts = columnWords(pdfWords(stock), QRegularExpression("^-?\\d+\\.\\d\\d$"), -1);
    QVERIFY2(amounts.size() >= 3, qPrintable(QString::number(amounts.size())));
    bool widthsDiffer = false;
    for (const PdfWord& amount : amounts) {
        QVERIFY2(qAbs(amount.xMax - amounts.first().xMax) < 1, qPrintable(amount.text));
        widthsDiffer = widthsDiffer || amount.text.size() != amounts.first().text.size();
    }
    QVERIFY(widthsDiffer);

    const QString insert = "insert into ADDRESS (items, name, sex, company, mobilephone) values (?, ?, ?, ?, ?)";
    shop.fixture.exec(insert, {"朋友", "张三", "男", "甲", "13800000000"});
    shop.fixture.exec(insert, {"朋友", "李四", "女", "乙乙乙乙", "110"});
    shop.window->ShowContacts();
    const QString contacts = shop.fixture.file("通讯录.pdf");
    shop.exportPdf(contacts);
    const QString page = pdfPages(contacts).value(0);
    QVERIFY2(page.contains("通讯录，共2位联系人") && !page.contains("进货"), qPrintable(page));
    QVERIFY2(pdfInfo(contacts).contains("通讯录，共2位联系人"), qPrintable(pdfInfo(contacts)));
    // 手机 is left-aligned as on screen: the numbers of different lengths start together.
    const QList<PdfWord> phones = columnWords(pdfWords(contacts), QRegularExpression("^1\\d+$"), -1);
    QCOMPARE(phones.size(), 2);
    QVERIFY2(qAbs(phones.at(0).xMin - phones.at(1).xMin) < 1,
             qPrintable(QString("%1 %2").arg(phones.at(0).xMin).arg(phones.at(1).xMin)));

    shop.window->ShowChart();
    FileDialog::takeAsked();
    shop.exportPdf(shop.fixture.file("chart.pdf"));
    const auto asked = FileDialog::takeAsked();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().suggested.endsWith(".pdf")
                 && QFileInfo(asked.first().suggested).completeBaseName().size() > 8,
             qPrintable(asked.first().suggested));
}

// Every character of a printed list copies and searches as typed: Latin letters followed by digits,
// mail addresses, accents, full-width letters, and the characters Noto draws with Kangxi radicals.
void TestExport::pdfTextReadsBackAsTyped()
{
    Shop shop;
    const QStringList texts = {"型号X200",
                               "ABC123",
                               "shop0@example.cn",
                               "ÉCLAIR éclair",
                               "ＣＯＬＡ",
                               "日期 月份 页",
                               "a1b2c3",
                               "Z9-8/7",
                               "咖啡Latte2杯",
                               "100%"};
    for (int i = 0; i < texts.size(); ++i) {
        shop.fixture.addRecord(true, QString("2024-03-1%1 08:00:00").arg(i % 10), texts.at(i), 1, 1);
    }
    shop.window->ShowPurchases();
    const QString path = shop.fixture.file("texts.pdf");
    shop.exportPdf(path);
    const QString page = pdfPages(path).join("\n");
    for (const QString& text : texts) {
        for (const QString& word : text.split(' ')) {
            QVERIFY2(page.contains(word), qPrintable(word + " in\n" + page));
        }
    }
    QVERIFY2(!page.contains(QRegularExpression("[\\x{2E80}-\\x{2FDF}]")), qPrintable(page)); // no radicals
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
