#pragma once

#include <QString>

// The per-user settings files user/<name>.ini under the working directory.
namespace UserFiles
{
// "user/<name>.ini", or empty when the name would reach outside the folder user (a separator, "." or
// "..", a control character).
QString settingsFile(const QString& userName);
// Removes the user's settings file if there is one; a name that cannot be a file name there touches
// nothing.
void removeSettings(const QString& userName);
} // namespace UserFiles
