/*
 * Checks book names and turns them into paths under the working directory's data folder; the path
 * functions only join strings and never check the name, so that check is isSafeBookName's alone.
 */
#include "db/BookPaths.h"

#include <QDir>

namespace
{
constexpr qsizetype MaxFileNameBytes = 255;
constexpr qsizetype ShownNameLength = 40;
} // namespace

namespace BookPaths
{
bool isSafeBookName(const QString& name)
{
    // The length check below adds 4 bytes for ".sto": a name of 251 UTF-8 bytes makes 255 and
    // passes, while one of 252 is refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    // Every character takes at least one byte, so a long name is refused before it is encoded.
    if (name.size() > MaxFileNameBytes || name.toUtf8().size() + 4 > MaxFileNameBytes) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString displayName(const QString& name)
{
    if (name.size() <= ShownNameLength) {
        return name;
    }
    // Keeps the first 40 characters and adds one ellipsis, so a shown name is at most 41
    // characters long.
    return name.left(ShownNameLength) + QChar(0x2026);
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
