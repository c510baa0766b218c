/*
 * Turns receipt lines into output for the printer kind set in counter.ini: ESC/POS bytes written
 * to a device file, a TCP socket or the lp command with raw output, a drawn page on a named or
 * default printer, or a PDF in a folder. ReceiptPrinterSettings::load and save keep those settings
 * in that file. printStored reads a receipt back from the book, builds a ReceiptPrintout and
 * passes it through print to printLines. Every sender returns an empty string on success or a
 * message for the user.
 */
#include "counter/ReceiptPrinter.h"

#include "db/BookDatabase.h"
#include "db/DateText.h"
#include "export/EscPos.h"
#include "export/ReceiptLayout.h"
#include "export/ReceiptPage.h"
#include "ledger/CheckoutOperations.h"
#include "state/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>

namespace
{
constexpr int NetworkTimeoutMs = 3000;
const char* const SettingsFile = "counter.ini";

// The port comes after the last colon unless the target ends in "]"; with no colon it stays 9100.
// So "till-printer:9101" connects to port 9101, and a port that is not a number, or is 0, is
// refused before connecting.
QString sendToNetwork(const QString& target, const QByteArray& bytes)
{
    QString host = target.trimmed();
    quint16 port = 9100;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        port = host.mid(colon + 1).toUShort(&ok);
        if (!ok || port == 0) {
            return QStringLiteral("网络打印机的端口“%1”不对。").arg(host.mid(colon + 1));
        }
        host = host.left(colon);
    }
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(NetworkTimeoutMs)) {
        return QStringLiteral("连接不上网络打印机 %1:%2（打印机没有开或不在网络上）。\n详细信息：%3")
            .arg(host)
            .arg(port)
            .arg(socket.errorString());
    }
    socket.write(bytes);
    // Writes are waited for in a loop until nothing is buffered, each wait limited to the timeout;
    // a stall returns an error.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(NetworkTimeoutMs)) {
            return QStringLiteral("网络打印机 %1:%2 没有收下收据。\n详细信息：%3")
                .arg(host)
                .arg(port)
                .arg(socket.errorString());
        }
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        // Waits for the close only when it did not finish at once.
        socket.waitForDisconnected(NetworkTimeoutMs);
    }
    return QString();
}

QString sendToDevice(const QString& path, const QByteArray& bytes)
{
    QFile device(path);
    // Open, full write and flush must all succeed. Append leaves any existing content of a regular
    // file untouched.
    if (!device.open(QIODevice::WriteOnly | QIODevice::Append) || device.write(bytes) != bytes.size()
        || !device.flush()) {
        return QStringLiteral("打印机设备 %1 不能写入（打印机没有接上或没有权限）。\n详细信息：%2")
            .arg(path, device.errorString());
    }
    return QString();
}

QString sendToCups(const QString& queue, const QByteArray& bytes)
{
    QProcess lp;
    // lp sends the bytes to the named queue with the raw option and reads them from its standard
    // input, which is closed after the write to end the job.
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw")});
    if (!lp.waitForStarted(NetworkTimeoutMs)) {
        return QStringLiteral("不能运行 lp，无法交给打印队列 %1（CUPS 可能没有安装）。").arg(queue);
    }
    lp.write(bytes);
    lp.closeWriteChannel();
    // Up to ten seconds for lp to finish; a crash or a nonzero exit code counts as failure, and
    // its error output is shown.
    if (!lp.waitForFinished(10000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        return QStringLiteral("打印队列 %1 没有收下收据。\n详细信息：%2")
            .arg(queue, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
    }
    return QString();
}
QString printOnPage(const QString& printerName, const QStringList& lines, int columns)
{
    const QPrinterInfo info
        = printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        return printerName.isEmpty() ? QStringLiteral("这台电脑没有默认打印机。")
                                     : QStringLiteral("这台电脑上没有名为“%1”的打印机。").arg(printerName);
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("收据"));
    // The page is sized from the column count and the number of lines, so one receipt fills one
    // page.
    printer.setPageSize(ReceiptPage::pageSize(columns, int(lines.size())));
    printer.setFullPage(true);
    QString error;
    if (!ReceiptPage::draw(&printer, lines, columns, &error)) {
        return error;
    }
    return QString();
}
} // namespace

ReceiptPrinterSettings ReceiptPrinterSettings::load()
{
    const QSettings file(QString::fromLatin1(SettingsFile), QSettings::IniFormat);
    ReceiptPrinterSettings settings;
    settings.kind
        = Kind(std::clamp(file.value(QStringLiteral("printer/kind"), int(None)).toInt(), int(None), int(PdfFolder)));
    settings.target = file.value(QStringLiteral("printer/target")).toString();
    // Any width other than 48 becomes 32.
    settings.columns = file.value(QStringLiteral("printer/columns"), 32).toInt() == 48 ? 48 : 32;
    settings.openDrawer = file.value(QStringLiteral("printer/drawer"), true).toBool();
    settings.shopName = file.value(QStringLiteral("receipt/shop")).toString();
    settings.shopAddress = file.value(QStringLiteral("receipt/address")).toString();
    settings.footer = file.value(QStringLiteral("receipt/footer"), settings.footer).toString();
    settings.closeLimit
        = std::max<qint64>(0, file.value(QStringLiteral("close/limit"), settings.closeLimit).toLongLong());
    return settings;
}

bool ReceiptPrinterSettings::save(QString* error) const
{
    QSettings file(QString::fromLatin1(SettingsFile), QSettings::IniFormat);
    file.setValue(QStringLiteral("printer/kind"), int(kind));
    file.setValue(QStringLiteral("printer/target"), target);
    file.setValue(QStringLiteral("printer/columns"), columns);
    file.setValue(QStringLiteral("printer/drawer"), openDrawer);
    file.setValue(QStringLiteral("receipt/shop"), shopName);
    file.setValue(QStringLiteral("receipt/address"), shopAddress);
    file.setValue(QStringLiteral("receipt/footer"), footer);
    file.setValue(QStringLiteral("close/limit"), closeLimit);
    file.sync();
    // Errors are checked only after sync, when the file has actually been written.
    if (file.status() != QSettings::NoError) {
        *error = QStringLiteral("收银打印机的设置没有保存：文件 %1 不能写入。").arg(QString::fromLatin1(SettingsFile));
        return false;
    }
    return true;
}

namespace ReceiptPrinter
{
// A reprint, whose heading ends in 重印, gets a "-重印" suffix, so a copy does not overwrite the file
// of the original receipt.
QString pdfPathOf(const QString& folder, const ReceiptPrintout& receipt)
{
    const QString copy = receipt.heading.endsWith(QStringLiteral("重印")) ? QStringLiteral("-重印") : QString();
    return QDir(folder).filePath(QStringLiteral("收据-%1%2.pdf").arg(receipt.number).arg(copy));
}

// The ESC/POS kinds send the same bytes built by EscPos::receipt; only the page and PDF kinds use
// the column count here. The drawer flag reaches only the ESC/POS kinds.
QString
printLines(const ReceiptPrinterSettings& settings, const QStringList& lines, bool openDrawer, const QString& pdfName)
{
    switch (settings.kind) {
    case ReceiptPrinterSettings::Device:
        return sendToDevice(settings.target, EscPos::receipt(lines, true, openDrawer));
    case ReceiptPrinterSettings::Network:
        return sendToNetwork(settings.target, EscPos::receipt(lines, true, openDrawer));
    case ReceiptPrinterSettings::Cups:
        return sendToCups(settings.target, EscPos::receipt(lines, true, openDrawer));
    case ReceiptPrinterSettings::PagePrinter:
        return printOnPage(settings.target, lines, settings.columns);
    case ReceiptPrinterSettings::PdfFolder: {
        QString error;
        // The folder must already exist.
        if (!QDir(settings.target).exists()) {
            return QStringLiteral("保存收据的文件夹 %1 不存在。").arg(settings.target);
        }
        ReceiptPage::writePdf(QDir(settings.target).filePath(pdfName), lines, settings.columns, &error);
        return error;
    }
    case ReceiptPrinterSettings::None:
        break;
    }
    return QStringLiteral("没有设置收银打印机。");
}

QString print(const ReceiptPrinterSettings& settings, const ReceiptPrintout& receipt, bool openDrawer)
{
    return printLines(settings,
                      ReceiptLayout::lines(receipt, settings.columns),
                      openDrawer,
                      QFileInfo(pdfPathOf(settings.target, receipt)).fileName());
}

// With no printer set this returns an empty string, so a caller treats "nothing to print" as
// success. An empty heading marks a first print; a heading marks a copy and is added after any
// refund heading with a space between.
QString printStored(const ReceiptPrinterSettings& settings, qint64 number, const QString& heading)
{
    if (settings.kind == ReceiptPrinterSettings::None) {
        return QString();
    }
    BookConnection db;
    if (!OpenBookDatabase(&db)) {
        return db.lastError();
    }
    ReceiptContents stored;
    const QString error = CheckoutOperations::readReceipt(db.database(), number, &stored);
    db.close();
    if (!error.isEmpty()) {
        return error;
    }
    if (!stored.found) {
        return QStringLiteral("帐本中没有收据 %1 号。").arg(number);
    }
    ReceiptPrintout receipt;
    receipt.shopName = settings.shopName;
    receipt.shopAddress = settings.shopAddress;
    receipt.footer = settings.footer;
    receipt.heading = stored.isRefund ? QStringLiteral("退货（原收据 %1 号）").arg(stored.refundOf) : QString();
    if (!heading.isEmpty()) {
        receipt.heading = receipt.heading.isEmpty() ? heading : receipt.heading + QLatin1Char(' ') + heading;
    }
    receipt.number = stored.number;
    receipt.dateTime = DateText::displayFromStored(stored.date);
    receipt.till = stored.till;
    receipt.cashier = stored.cashier;
    for (const ReceiptLine& line : stored.lines) {
        // Each stored line prints with its sold quantity, price and amount.
        receipt.lines.append({line.name, line.sold, line.price, line.amount});
    }
    receipt.discount = stored.discount;
    receipt.total = stored.total;
    receipt.cash = stored.cash;
    receipt.card = stored.card;
    receipt.scan = stored.scan;
    receipt.change = stored.change;
    // The drawer opens for cash taken or paid back, not for a copy.
    const bool drawer = settings.openDrawer && heading.isEmpty() && stored.cash != 0;
    return print(settings, receipt, drawer);
}
} // namespace ReceiptPrinter
