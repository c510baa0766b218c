/*
 * Turns a user name into the path of that user's settings file under user/ and deletes that file,
 * refusing any name that could point outside the folder.
 */
#include "users/UserFiles.h"

#include <QFile>

namespace UserFiles
{
QString settingsFile(const QString& userName)
{
    if (userName.isEmpty() || userName == QLatin1String(".") || userName == QLatin1String("..")) {
        return QString();
    }
    for (const QChar c : userName) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) {
            return QString();
        }
    }
    return QStringLiteral("user/%1.ini").arg(userName);
}

void removeSettings(const QString& userName)
{
    const QString file = settingsFile(userName);
    // An empty path means the name was refused, so nothing is removed.
    if (!file.isEmpty()) {
        QFile::remove(file);
    }
}
} // namespace UserFiles
