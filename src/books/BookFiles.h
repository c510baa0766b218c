#pragma once

#include <QString>
#include <QStringList>

// The book files in data/: listing, a new book from the template, renaming and moving to the desktop
// trash. Each operation either completes or leaves every file as it was; a failure comes back as a
// Chinese reason with the system's text as detail, success as an empty text.
namespace BookFiles
{
// The books in data/, in the order the file system gives them: every entry that is not a folder and
// whose text after the first "." is exactly "sto", named by the text before that ".".
QStringList listBooks();
// The books on a server: every data/<name>.server, named by the text before the first ".".
QStringList listServerBooks();
// data/<name>.sto exists as something other than a folder.
bool bookExists(const QString& name);
bool templateExists();

QString createFromTemplate(const QString& name);
// A server book is renamed and trashed as its settings file; its database on the server stays as it is.
QString renameBook(const QString& oldName, const QString& newName);
// *pathInTrash receives where the file went, so it can be brought back from there.
QString moveToTrash(const QString& name, QString* pathInTrash = nullptr);

// Why `name` cannot name a book, or empty when it can: it must be a safe file name, and it may hold no "."
// (a book is listed by the text before the first "." of its file name, so such a book could be neither
// opened, deleted nor renamed back).
QString unusableNameMessage(const QString& name);
// A file book or a server book already has this name.
bool nameTaken(const QString& name);
QString existsMessage();
} // namespace BookFiles

// DatabaseSet.ini names AppState::m_strBookName, so the next start opens it. False, with the reason, when
// the file could not be written; it then stays as it was.
bool WriteBookSetting(QString* error);
