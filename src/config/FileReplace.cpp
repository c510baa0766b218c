#include "config/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace FileReplace
{
QString partFileBeside(const QString& target, const QString& stem)
{
    QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.%1-XXXXXX.part").arg(stem));
    if (!file.open()) {
        return QString();
    }
    file.setAutoRemove(false);
    const QString name = file.fileName();
    file.close();
    return name;
}

bool replace(const QString& part, const QString& target)
{
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
}
} // namespace FileReplace
