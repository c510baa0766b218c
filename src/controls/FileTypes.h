#pragma once

#include <QList>
#include <QString>

// The file types of a save dialog given as one "description(pattern)|…" string, and how the name in the
// dialog follows a change of type.
namespace FileTypes
{
// The types of a "description(pattern)|…" string, at most 20: each item's whole text and its pattern.
struct FileType {
    QString description;
    QString pattern; // "*.xlsx"
    QString extension() const; // ".xlsx"
};
QList<FileType> parseTypes(const QString& typeString);

// The type whose extension equals the default name's text from its first "." (case-sensitive); 0 when
// none does.
int initialTypeIndex(const QList<FileType>& types, const QString& defaultName);

// The name in the dialog after the user picks the type with `extension` (".txt"): an empty name becomes
// "*" + extension, a name without "." gets it appended, otherwise everything from the first "." is
// replaced.
QString renameForType(const QString& name, const QString& extension);

// The file name actually written: a name whose extension is not that of one of the types gets the
// selected type's extension appended (abc.xls → abc.xls.xlsx, abc → abc.xlsx).
QString withKnownExtension(const QString& path, const QList<FileType>& types, int selectedType);
} // namespace FileTypes
