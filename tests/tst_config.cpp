#include "LedgerFixture.h"
#include "config/BookSetting.h"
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
    const QString text = QStringLiteral("备注 \U0001F600 €");
    QCOMPARE(GbkText::decode(GbkText::encode(text)), text);
}

void TestConfig::linesSplitOnLfAndCrLf_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("lines");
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
    QTest::newRow("empty file: auto on, today") << QByteArray() << true << "" << 0 << false << "" << false;
    QTest::newRow("gbk user name") << QByteArray("1\r\n\xD5\xC5\xC8\xFD\r\n5\r\n") << true << QStringLiteral("张三")
                                   << 5 << false << "" << false;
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
    OptionsFile::ensureExists();
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n0\r\n"));

    // An existing file is left alone.
    fixture.writeSetIni({"1", "boss", "2", "0", "0", "0"});
    OptionsFile::ensureExists();
    QCOMPARE(OptionsFile::read().lastUserName, QStringLiteral("boss"));
}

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
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("李四")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\n\xC0\xEE\xCB\xC4\r\n\r\n\r\n\r\n\r\n"));
}

void TestConfig::oddFilesReadWithoutCrash_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<int>("range");
    QTest::newRow("utf-8 bom before 0 is not 0") << QByteArray("\xEF\xBB\xBF"
                                                               "0\r\nadmin\r\n3\r\n")
                                                 << true << 3;
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF\xFE\n\x00\n\x80\x81", 12) << true << 0;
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
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::HideZeroStockLine, QStringLiteral("1")));
    QCOMPARE(OptionsFile::read().hideZeroStock, true);
}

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
    QCOMPARE(OptionsFile::read().autoLogin, false);
}

void TestConfig::rewriteOfMissingFileStartsFromDefaults()
{
    LedgerFixture fixture;
    QVERIFY(QFile::remove(OptionsFile::fileName()));
    QVERIFY(OptionsFile::RewriteOptions(OptionsFile::UserNameLine, QStringLiteral("boss")));
    // Line 1 must not come out empty: an empty line 1 would mean automatic login.
    QFile file(OptionsFile::fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("0\r\nboss\r\n3\r\n0\r\n0\r\n0\r\n"));
}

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

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
