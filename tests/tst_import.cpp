// Reading the tables a shop brings in: text tables in the encodings and separators spreadsheets write.
#include "import/DelimitedReader.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void textTablesAreReadAsWritten_data();
    void textTablesAreReadAsWritten();
    void brokenTablesSayWhere_data();
    void brokenTablesSayWhere();
    void rowsAreStreamed();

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

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
