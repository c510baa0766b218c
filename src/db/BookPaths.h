#pragma once

#include <QString>

// Where books live: data/<name>.sto under the working directory, and the template data/NewBook.newS.
namespace BookPaths
{
// A book name becomes a file name, so it may not leave data/: no path separators, no "." or "..",
// no control characters, not empty, and "<name>.sto" no longer than a file name may be (255 bytes).
bool isSafeBookName(const QString& name);
// The name as messages show it: a name too long for a file name is cut short with "…", so a message
// never carries a line of megabytes.
QString displayName(const QString& name);

QString dataDir(); // "data"
QString bookFile(const QString& name); // "data/<name>.sto", relative to the working directory
QString templateFile(); // "data/NewBook.newS"
QString absoluteBookFile(const QString& name);
} // namespace BookPaths
