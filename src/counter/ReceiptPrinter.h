#pragma once

#include <QByteArray>
#include <QString>

// Where the counter's receipts go and what they say at the top and bottom; kept in counter.ini beside
// the books (a setting of this computer: each till has its own printer).
struct ReceiptPrinterSettings {
    enum Kind {
        None, // no receipt printer
        Device, // a printer device file (/dev/usb/lp0)
        Network, // a network printer taking raw bytes: host or host:port (9100 when none is given)
        Cups, // a raw CUPS queue
        PagePrinter, // any printer of the system, a page of the receipt's width (empty: the default printer)
        PdfFolder, // a PDF file per receipt in a folder
    };
    Kind kind = None;
    QString target;
    int columns = 32; // 58 mm paper; 48 for 80 mm
    bool openDrawer = true;
    QString shopName;
    QString shopAddress;
    QString footer = QStringLiteral("谢谢惠顾，欢迎再来！");
    // A shift whose counted cash differs from what it should hold by more than this (fen) closes only
    // with an administrator's password.
    qint64 closeLimit = 2000;

    static ReceiptPrinterSettings load();
    // False with the reason in Chinese when the file could not be written.
    bool save(QString* error) const;
};

struct ReceiptContents;
struct ReceiptPrintout;

namespace ReceiptPrinter
{
// Prints receipt `number` of the current book as the book keeps it (`heading` under the shop's name:
// empty for a sale as it is made, "重印" for a copy). Empty when the printer took it or this till has
// none; otherwise why not, in Chinese.
QString printStored(const ReceiptPrinterSettings& settings, qint64 number, const QString& heading);

// Prints `receipt` on the printer of `settings`: ESC/POS bytes (cut, and the drawer opened when
// `openDrawer`) or a page of the paper's width. Empty when the printer took it, otherwise why not, in
// Chinese. Waits at most a few seconds for a network printer.
QString print(const ReceiptPrinterSettings& settings, const ReceiptPrintout& receipt, bool openDrawer);
// Prints `lines` (of the settings' width) as print() does; a PDF folder receives them as `pdfName`.
QString
printLines(const ReceiptPrinterSettings& settings, const QStringList& lines, bool openDrawer, const QString& pdfName);
// The PDF file receipt `receipt` becomes in `folder`: 收据-<number>.pdf, a copy 收据-<number>-重印.pdf.
QString pdfPathOf(const QString& folder, const ReceiptPrintout& receipt);
} // namespace ReceiptPrinter
