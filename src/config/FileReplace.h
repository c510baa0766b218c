#pragma once

#include <QString>

// Files that replace others only when they are complete: built under a hidden name in the target's
// folder, then renamed over the target in one step (the old file stays until then).
namespace FileReplace
{
// A new, empty hidden file beside `target` ("." + `stem` + "-XXXXXX.part"); empty when the folder
// cannot take one.
QString partFileBeside(const QString& target, const QString& stem);
// Renames `part` over `target` in one step; false (errno set) when it cannot.
bool replace(const QString& part, const QString& target);
// Removes the part files a process that ended before finishing left in `folder` (".<stem>-XXXXXX.part").
// Only safe while no other process of this program can be writing there.
void removeLeftovers(const QString& folder);
// Renames `source` to `target` in one step only when nothing is named `target` yet; false (errno set,
// EEXIST when the name is taken) otherwise. Nothing is ever overwritten.
bool renameNew(const QString& source, const QString& target);
} // namespace FileReplace
