#pragma once

#include <QString>
#include <QStringList>

// The desktop trash, where replaced and deleted books go so that the user can take them back. Qt moves a
// file into a folder "files" beside the program when it finds no trash (the user's data folder missing,
// its trash folder being a file); these functions never leave a file there.
namespace DesktopTrash
{
// The home trash's folders that do not exist yet. A step that may make them and then fails calls
// removeMadeIfEmpty(), so that it leaves the user's folders as they were.
class MissingFolders
{
public:
    MissingFolders();
    void removeMadeIfEmpty() const;

private:
    QStringList m_missing; // deepest first
};

// Empty when a file of `folder` can go to the trash now; otherwise the reason, in Chinese. It tries:
// a small file made in `folder` is moved to the trash and removed from it again.
QString checkUsable(const QString& folder);
// Moves `path` to the trash. Empty on success, with *pathInTrash where the file went; otherwise the
// reason, and the file is where it was.
QString moveFile(const QString& path, QString* pathInTrash);
// Deletes a file that moveFile put in the trash, with its entry in the trash's list.
void removeFromTrash(const QString& pathInTrash);
} // namespace DesktopTrash
