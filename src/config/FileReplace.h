#pragma once

#include <QString>

// Files that replace others only when they are complete: built under a hidden name in the target's
// folder, then renamed over the target in one step (the old file stays until then).
namespace FileReplace
{
// A new, empty hidden file beside `target` ("." + `stem` + "-XXXXXX.part"); empty when the folder
// cannot take one. Its name is noted in the list of part files (see removeListedLeftovers) before the
// file is made, so that a process ended before it finished leaves nothing the next start cannot find.
QString partFileBeside(const QString& target, const QString& stem);
// Renames `part` over `target` in one step; false (errno set) when it cannot.
bool replace(const QString& part, const QString& target);
// Removes a part file that will not be used (and its journal) and takes it off the list.
void discardPart(const QString& part);
// Removes the part files (and their journals) a process that ended before finishing left in `folder`
// (".<stem>-XXXXXX.part", ".<stem>-XXXXXX.part-journal"). Only safe while no other process of this
// program can be writing there.
void removeLeftovers(const QString& folder);
// The list of part files: "part-files.lst" in the working folder (the current directory when the
// part file is made), one absolute path per line, kept only while such a file exists. Start-up removes every part file
// it names that is still there, wherever it lies (beside a backup or an export in a folder of the user's), and empties
// the list. Only safe while no other process of this program uses the same working folder.
QString partListFile();
void removeListedLeftovers();
// Renames `source` to `target` in one step only when nothing is named `target` yet; false (errno set,
// EEXIST when the name is taken) otherwise. Nothing is ever overwritten.
bool renameNew(const QString& source, const QString& target);
} // namespace FileReplace
