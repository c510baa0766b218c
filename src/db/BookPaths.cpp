#include "db/BookPaths.h"

#include <QDir>

namespace BookPaths
{
bool isSafeBookName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString dataDir()
{
    return QStringLiteral("data");
}

QString bookFile(const QString& name)
{
    return dataDir() + QLatin1Char('/') + name + QStringLiteral(".sto");
}

QString templateFile()
{
    return dataDir() + QStringLiteral("/NewBook.newS");
}

QString absoluteBookFile(const QString& name)
{
    return QDir::current().absoluteFilePath(bookFile(name));
}
} // namespace BookPaths
