#include "config/BookSetting.h"

#include "config/GbkText.h"

namespace BookSetting
{
QString fileName()
{
    return QStringLiteral("DatabaseSet.ini");
}

bool readCurrentBook(QString* bookName)
{
    QList<QByteArray> lines;
    if (!GbkText::readLineFile(fileName(), &lines)) {
        return false;
    }
    *bookName = lines.isEmpty() ? QString() : GbkText::decode(lines.first());
    return true;
}

bool writeCurrentBook(const QString& bookName)
{
    return GbkText::writeLineFile(fileName(), {GbkText::encode(bookName)});
}
} // namespace BookSetting
