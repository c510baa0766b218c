#pragma once

#include <QString>

// Where books live: data/<name>.sto under the working directory, and the template data/NewBook.newS.
namespace BookPaths
{
// A book name becomes a file name, so it may not leave data/: no path separators, no "." or "..",
// no control characters, not empty.
bool isSafeBookName(const QString& name);

QString dataDir(); // "data"
QString bookFile(const QString& name); // "data/<name>.sto", relative to the working directory
QString templateFile(); // "data/NewBook.newS"
QString absoluteBookFile(const QString& name);
} // namespace BookPaths
