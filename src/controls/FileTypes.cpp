/*
 * Parses a save dialog's type list and keeps the file name in step with the chosen type. Every
 * match compares extensions, which are the pattern minus a leading '*'.
 */
#include "controls/FileTypes.h"

#include <QFileInfo>

namespace FileTypes
{
QString FileType::extension() const
{
    // "*.xlsx" gives ".xlsx", while a pattern without a leading '*' is returned whole.
    return pattern.startsWith(QLatin1Char('*')) ? pattern.mid(1) : pattern;
}

QList<FileType> parseTypes(const QString& typeString)
{
    QList<FileType> types;
    for (const QString& item : typeString.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Items past the twentieth are dropped.
        if (types.size() == 20) {
            break;
        }
        const qsizetype open = item.indexOf(QLatin1Char('('));
        const qsizetype close = item.indexOf(QLatin1Char(')'), open + 1);
        // "Text(*.txt)" gives the pattern "*.txt". An item with no "(…)" pair is still a type,
        // with an empty pattern.
        types.append({item, open >= 0 && close > open ? item.mid(open + 1, close - open - 1) : QString()});
    }
    return types;
}

int initialTypeIndex(const QList<FileType>& types, const QString& defaultName)
{
    // This takes the first dot, so "a.b.txt" compares ".b.txt" and matches no single-extension
    // type.
    const qsizetype dot = defaultName.indexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : defaultName.mid(dot);
    for (int i = 0; i < types.size(); ++i) {
        if (types.at(i).extension() == extension) {
            return i;
        }
    }
    return 0;
}

QString renameForType(const QString& name, const QString& extension)
{
    if (name.isEmpty()) {
        return QLatin1Char('*') + extension;
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name + extension : name.left(dot) + extension;
}

QString withKnownExtension(const QString& path, const QList<FileType>& types, int selectedType)
{
    // QFileInfo::suffix is the part after the last dot, so "a.b.txt" gives ".txt", and a name with
    // no dot gives just ".".
    const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix();
    for (const FileType& type : types) {
        if (type.extension() == suffix) {
            return path;
        }
    }
    return selectedType >= 0 && selectedType < types.size() ? path + types.at(selectedType).extension() : path;
}
} // namespace FileTypes
