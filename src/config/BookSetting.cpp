#include "config/BookSetting.h"

#include "config/GbkText.h"

namespace BookSetting
{
QString fileName()
{
    return QStringLiteral("DatabaseSet.ini");
}

namespace
{
// Far above the longest file name; enough to tell that a longer line names no book.
constexpr qsizetype MaxNameBytes = 4096;
} // namespace

bool readCurrentBook(QString* bookName)
{
    QByteArray line;
    if (!GbkText::readFirstLine(fileName(), MaxNameBytes, &line)) {
        return false;
    }
    *bookName = GbkText::decode(line);
    return true;
}

bool writeCurrentBook(const QString& bookName, QString* error)
{
    return GbkText::writeLineFile(fileName(), {GbkText::encode(bookName)}, error);
}
} // namespace BookSetting
