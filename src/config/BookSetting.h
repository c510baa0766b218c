#pragma once

#include <QString>

// DatabaseSet.ini: its first line names the current book.
namespace BookSetting
{
QString fileName();
// False when the file cannot be opened; an empty file gives an empty name.
bool readCurrentBook(QString* bookName);
bool writeCurrentBook(const QString& bookName);
} // namespace BookSetting
