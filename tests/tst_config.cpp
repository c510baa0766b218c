/*
 * Qt Test suite, without a GUI, for the ledger's configuration and number helpers. These are:
 * money in fen and its proportional sharing, barcode check digits, GBK text encoding and line
 * splitting, leading-number parsing, the six-line options file and the current-book file. Each
 * file test creates a LedgerFixture and then reads or writes the files by relative name. Most
 * tests are table-driven: a _data slot adds rows and the test fetches them with QFETCH or compares
 * with QTEST by column name.
 */
#include "LedgerFixture.h"
#include "config/Barcode.h"
#include "config/BookSetting.h"
#include "config/Fen.h"
#include "config/GbkText.h"
#include "config/Numbers.h"
#include "config/OptionsFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void fenParsedExactly_data();
    void fenParsedExactly();
    void fenSharesAddUp_data();
    void fenSharesAddUp();
    void checkDigits_data();
    void checkDigits();
    void gbkBytesOnDisk();
    void charactersOutsideGbkSurvive();
    void linesSplitOnLfAndCrLf_data();
    void linesSplitOnLfAndCrLf();
    void optionsReadingRules_data();
    void optionsReadingRules();
    void defaultsWrittenWhenMissing();
    void rewriteKeepsOtherLinesByteForByte();
    void oddFilesReadWithoutCrash_data();
    void oddFilesReadWithoutCrash();
    void currentBookFromFirstLine();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void rewriteOfMissingFileStartsFromDefaults();
    void leadingNumbers_data();
    void leadingNumbers();
};

// The raw bytes on disk are checked exactly, including the trailing CR LF, and reading back must
// return the same book name.
void TestConfig::gbkBytesOnDisk()
{
    LedgerFixture fixture;
    QVERIFY(BookSetting::writeCurrentBook(QStringLiteral("进货记录")));
    QFile file(QStringLiteral("DatabaseSet.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("BDF8BBF5BCC7C2BC0D0A"));
    QString name;
    QVERIFY(BookSetting::readCurrentBook(&name));
    QCOMPARE(name, QStringLiteral("进货记录"));
}

void TestConfig::charactersOutsideGbkSurvive()
{
    // An emoji and a euro sign must survive the encode/decode round trip unchanged.
    const QString text = QStringLiteral("备注 \U0001F600 €");
    QCOMPARE(GbkText::decode(GbkText::encode(text)), text);
}

void TestConfig::linesSplitOnLfAndCrLf_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("lines");
    // Only LF splits lines and a CR right before it is dropped. A lone CR stays inside the line, a
    // final unterminated line still counts, a trailing line end adds no empty line, and an empty
    // file gives no lines.
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("no final end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx") << QList<QByteArray>{"", "", "x"};
    QTest::newRow("lone cr stays") << QByteArray("a\rb\n") << QList<QByteArray>{"a\rb"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
}

void TestConfig::linesSplitOnLfAndCrLf()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(GbkText::splitLines(content), lines);
}

void TestConfig::optionsReadingRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("hideZero");

    // Line order is auto login, user name, display range, stock alarm, alarm level, hide zero
    // stock. A range outside the accepted values (9, -1) becomes 5. Any nonzero alarm is on, but
    // hide-zero is on only for exactly 1. Auto login is on for anything but "0", including a
    // missing line.
    QTest::newRow("defaults") << QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n0\r\n") << false << "admin" << 3 << false
                              << "0" << false;
    QTest::newRow("range 9 becomes 5") << QByteArray("0\r\nadmin\r\n9\r\n0\r\n0\r\n0\r\n") << false << "admin" << 5
                                       << false << "0" << false;
    QTest::newRow("range -1 becomes 5") << QByteArray("0\r\nadmin\r\n-1\r\n0\r\n0\r\n0\r\n") << false << "admin" << 5
                                        << false << "0" << false;
    QTest::newRow("alarm 2 on, hide 2 off")
        << QByteArray("0\r\nadmin\r\n3\r\n2\r\n5\r\n2\r\n") << false << "admin" << 3 << true << "5" << false;
    QTest::newRow("hide exactly 1") << QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n1\r\n") << false << "admin" << 3
                                    << false << "0" << true;
    QTest::newRow("auto login: anything but 0")
        << QByteArray("yes\nboss\n4\n") << true << "boss" << 4 << false << "" << false;
    // With no lines at all, auto login is on, the range reads 0 and the other fields are empty or
    // off.
    QTest::newRow("empty file: auto on, today") << QByteArray() << true << "" << 0 << false << "" << false;
    QTest::newRow("gbk user name") << QByteArray("1\r\n\xD5\xC5\xC8\xFD\r\n5\r\n") << true << QStringLiteral("张三")
                                   << 5 << false << "" << false;
    // The alarm level is kept as the typed text, not parsed as a number.
    QTest::newRow("level kept as typed") << QByteArray("0\r\nadmin\r\n3\r\n1\r\n12abc\r\n0\r\n") << false << "admin"
                                         << 3 << true << "12abc" << false;
}

void TestConfig::optionsReadingRules()
{
    QFETCH(QByteArray, content);
    LedgerFixture fixture;
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    const Options options = OptionsFile::read();
    QTEST(options.autoLogin, "autoLogin");
    QTEST(options.lastUserName, "user");
    QTEST(options.displayRange, "range");
    QTEST(options.stockAlarm, "alarm");
    QTEST(options.alarmLevel, "level");
    QTEST(options.hideZeroStock, "hideZero");
}

void TestConfig::defaultsWrittenWhenMissing()
{
    LedgerFixture fixture;
    QFile::remove(QStringLiteral("set.ini"));
    // A missing file is created with these six default lines in CR LF form.
    OptionsFile::ensureExists();
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n0\r\n"));

    // An existing file is left alone.
    fixture.writeSetIni({"1", "boss", "2", "0", "0", "0"});
    OptionsFile::ensureExists();
    QCOMPARE(OptionsFile::read().lastUserName, QStringLiteral("boss"));
}

// A rewrite replaces only the chosen line and leaves the other bytes untouched, but every line end
// becomes CR LF, including after an unterminated last line.
void TestConfig::rewriteKeepsOtherLinesByteForByte()
{
    LedgerFixture fixture;
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // LF line ends, a GBK name, trailing blanks and an odd byte: all kept except the one line.
    file.write("1\n\xD5\xC5\xC8\xFD \n9\n2\nab\xFF\n1");
    file.close();

    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::DisplayRangeLine, QStringLiteral("4")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("1\r\n\xD5\xC5\xC8\xFD \r\n4\r\n2\r\nab\xFF\r\n1\r\n"));
    file.close();

    // Fewer than six lines: the missing ones are written empty.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("0\r\n");
    file.close();
    // The short file is padded to six lines, and the new user name is written in GBK.
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("李四")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\n\xC0\xEE\xCB\xC4\r\n\r\n\r\n\r\n\r\n"));
}

void TestConfig::oddFilesReadWithoutCrash_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<int>("range");
    // A UTF-8 byte order mark makes the first line differ from "0", so auto login turns on.
    QTest::newRow("utf-8 bom before 0 is not 0") << QByteArray("\xEF\xBB\xBF"
                                                               "0\r\nadmin\r\n3\r\n")
                                                 << true << 3;
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF\xFE\n\x00\n\x80\x81", 12) << true << 0;
    // A 4 MiB first line is read as a non-"0" auto-login value; the range still comes from its
    // third line, "2".
    QTest::newRow("huge line") << (QByteArray(4 * 1024 * 1024, 'x') + "\n0\n2\n") << true << 2;
    QTest::newRow("only line ends") << QByteArray("\n\n\n\n\n\n\n\n") << true << 0;
}

void TestConfig::oddFilesReadWithoutCrash()
{
    QFETCH(QByteArray, content);
    LedgerFixture fixture;
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    const Options options = OptionsFile::read();
    QTEST(options.autoLogin, "autoLogin");
    QTEST(options.displayRange, "range");
    // After any of these odd files, rewriting a line and reading it back must still work.
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::HideZeroStockLine, QStringLiteral("1")));
    QCOMPARE(OptionsFile::read().hideZeroStock, true);
}

// Only the first line names the book; a missing file makes readCurrentBook return false.
void TestConfig::currentBookFromFirstLine()
{
    LedgerFixture fixture;
    QFile file(QStringLiteral("DatabaseSet.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xB5\xEA\xC6\xCC\nsecond\n"); // 店铺
    file.close();
    QString name;
    QVERIFY(BookSetting::readCurrentBook(&name));
    QCOMPARE(name, QStringLiteral("店铺"));

    // A line of megabytes names no book: only its start is read.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(10 * 1024 * 1024, 'x') + "\r\n");
    file.close();
    QVERIFY(BookSetting::readCurrentBook(&name));
    // A 10 MiB first line is cut to between 256 and 4096 characters rather than read whole.
    QVERIFY(name.size() > 255 && name.size() <= 4096);

    QFile::remove(QStringLiteral("DatabaseSet.ini"));
    QVERIFY(!BookSetting::readCurrentBook(&name));
}

void TestConfig::failedWriteKeepsFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("set.ini") << "set.ini";
    QTest::newRow("DatabaseSet.ini") << "DatabaseSet.ini";
}

// FileSizeLimit lives only inside the braces, so its destructor runs before the retry below. While
// it is alive, both writers must fail with a message naming the file and leave the old bytes in
// place.
void TestConfig::failedWriteKeepsFile()
{
    QFETCH(QString, fileName);
    LedgerFixture fixture;
    fixture.writeSetIni({"0", "admin", "3", "0", "0", "0"});
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QString error;
    bool written = true;
    {
        FileSizeLimit fullDisk(4);
        written = fileName == OptionsFile::fileName()
                      ? OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("张三"), &error)
                      : BookSetting::writeCurrentBook(QStringLiteral("示例帐本"), &error);
    }
    QVERIFY(!written);
    QVERIFY2(error.startsWith(QStringLiteral("无法保存文件“%1”").arg(fileName)), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // No temporary file is left beside it.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Once there is room again the next write goes through whole.
    QVERIFY(fileName == OptionsFile::fileName()
                ? OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("张三"))
                : BookSetting::writeCurrentBook(QStringLiteral("示例帐本")));
    // set.ini's first line is still "0" after either write, so auto login stays off.
    QCOMPARE(OptionsFile::read().autoLogin, false);
}

void TestConfig::rewriteOfMissingFileStartsFromDefaults()
{
    LedgerFixture fixture;
    QVERIFY(QFile::remove(OptionsFile::fileName()));
    // Rewriting a missing file starts from the defaults and replaces only the requested line.
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("boss")));
    // Line 1 must not come out empty: an empty line 1 would mean automatic login.
    QFile file(OptionsFile::fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\nboss\r\n3\r\n0\r\n0\r\n0\r\n"));
}

// Both parsers skip leading blanks and accept one optional sign, then read as far as the number
// goes. The integer form truncates ("4.99" gives 4, "-0.50" gives 0). Anything that does not start
// as a number gives 0.
void TestConfig::leadingNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("decimal");
    QTest::newRow("plain") << "12" << 12 << 12.0;
    QTest::newRow("decimal truncates") << "4.99" << 4 << 4.99;
    QTest::newRow("negative") << "-0.50" << 0 << -0.5;
    QTest::newRow("text after") << "12abc" << 12 << 12.0;
    QTest::newRow("not a number") << "abc" << 0 << 0.0;
    QTest::newRow("empty") << "" << 0 << 0.0;
    QTest::newRow("leading blanks") << "  7" << 7 << 7.0;
    QTest::newRow("chinese") << "五" << 0 << 0.0;
    QTest::newRow("plus sign") << "+3" << 3 << 3.0;
    QTest::newRow("two signs") << "+-3" << 0 << 0.0;
    QTest::newRow("minus plus") << "-+3" << 0 << 0.0;
}

void TestConfig::leadingNumbers()
{
    QFETCH(QString, text);
    QTEST(leadingInteger(text), "integer");
    QTEST(leadingDecimal(text), "decimal");
}

// Fen::parse turns a yuan amount into whole fen, trimming blanks and rounding the third decimal
// half away from zero: 0.125 gives 12.5 fen, rounded to 13, and -0.125 gives -13. Invalid or
// too-large text gives no value, read here as -1.
void TestConfig::fenParsedExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("fen"); // -1: not a sum of money
    QTest::newRow("whole") << "12" << qint64(1200);
    QTest::newRow("one decimal") << "3.5" << qint64(350);
    QTest::newRow("two decimals") << "0.07" << qint64(7);
    QTest::newRow("no whole part") << ".5" << qint64(50);
    QTest::newRow("third decimal rounds up") << "0.125" << qint64(13);
    QTest::newRow("third decimal rounds down") << "0.124" << qint64(12);
    QTest::newRow("negative rounds away from zero") << "-0.125" << qint64(-13);
    // 0.1 + 0.2 in binary is not 0.3; in fen it is.
    QTest::newRow("binary noise free") << "0.30" << qint64(30);
    QTest::newRow("spaces") << " 8.80 " << qint64(880);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("letters") << "1.2元" << qint64(-1);
    QTest::newRow("two points") << "1.2.3" << qint64(-1);
    QTest::newRow("beyond the book") << "99999999999999" << qint64(-1);
}

void TestConfig::fenParsedExactly()
{
    QFETCH(QString, text);
    QFETCH(qint64, fen);
    const std::optional<qint64> parsed = Fen::parse(text);
    QCOMPARE(parsed.value_or(-1), fen);
    // Valid amounts must survive formatting with Fen::text and parsing again.
    if (parsed && fen >= 0) {
        QCOMPARE(Fen::parse(Fen::text(fen)).value_or(-1), fen);
    }
}

// Fen::share splits a total in proportion to weights and must account for every fen.
void TestConfig::fenSharesAddUp_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("weights");
    QTest::addColumn<QList<qint64>>("shares");
    QTest::newRow("even") << qint64(300) << QList<qint64>{100, 100, 100} << QList<qint64>{100, 100, 100};
    // 100 fen over three equal lines: the fen left over goes to the first line.
    QTest::newRow("a fen left over") << qint64(100) << QList<qint64>{333, 333, 333} << QList<qint64>{34, 33, 33};
    // Exact shares are 98.505 and 0.495; floors give 98 and 0, and the leftover fen goes to the
    // larger remainder, the first.
    QTest::newRow("in proportion") << qint64(99) << QList<qint64>{1990, 10} << QList<qint64>{99, 0};
    // Exact shares are 1.5, 1.5 and 7; the remainders of the first two tie, and the first one gets
    // the leftover fen.
    QTest::newRow("largest remainder") << qint64(10) << QList<qint64>{15, 15, 70} << QList<qint64>{2, 1, 7};
    // With all weights zero nothing is shared out, even though the total is 50.
    QTest::newRow("nothing to share on") << qint64(50) << QList<qint64>{0, 0} << QList<qint64>{0, 0};
    // A negative total is split with the larger magnitude first: -3 and -2.
    QTest::newRow("negative total") << qint64(-5) << QList<qint64>{1, 1} << QList<qint64>{-3, -2};
}

void TestConfig::fenSharesAddUp()
{
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, weights);
    QFETCH(QList<qint64>, shares);
    QCOMPARE(Fen::share(total, weights), shares);
}

// Codes of 13, 8 or 12 digits have the check-digit form and must match their last digit. Other
// codes, including ten digits or letters, have no such form, and checkDigitHolds returns true for
// them.
void TestConfig::checkDigits_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("form");
    QTest::addColumn<bool>("holds");
    QTest::newRow("EAN-13") << "6901234567892" << true << true;
    QTest::newRow("EAN-13 mistyped") << "6901234567893" << true << false;
    QTest::newRow("EAN-13 digits swapped") << "6901234657892" << true << false;
    QTest::newRow("EAN-8") << "96385074" << true << true;
    QTest::newRow("EAN-8 wrong") << "96385075" << true << false;
    QTest::newRow("UPC-A") << "036000291452" << true << true;
    QTest::newRow("UPC-A wrong") << "036000291453" << true << false;
    QTest::newRow("shop code") << "A01" << false << true;
    QTest::newRow("ten digits") << "1234567890" << false << true;
}

void TestConfig::checkDigits()
{
    QFETCH(QString, code);
    QFETCH(bool, form);
    QFETCH(bool, holds);
    QCOMPARE(Barcode::hasCheckDigitForm(code), form);
    QCOMPARE(Barcode::checkDigitHolds(code), holds);
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
