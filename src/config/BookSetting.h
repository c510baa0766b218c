#pragma once

#include <QString>

// DatabaseSet.ini: its first line names the current book.
namespace BookSetting
{
QString fileName();
// False when the file cannot be opened; an empty file gives an empty name. Only the start of a very
// long first line is read: no book name can be that long anyway.
bool readCurrentBook(QString* bookName);
// False when the file could not be written (it then stays as it was); *error says why.
bool writeCurrentBook(const QString& bookName, QString* error = nullptr);
} // namespace BookSetting
