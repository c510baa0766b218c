#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Reads of the current book's USER table that the user dialogs share. A failed read is reported to the
// user and false returned.
namespace UserLookups
{
// *taken: some user has exactly this name.
bool readNameTaken(QWidget* parent, const QString& userName, bool* taken);
// What a user is told when a guarded server book refuses a user without a password.
QString passwordNeeded();
// Whether `password` is the password of `userName` in the book `bookName`: on a book the server guards the
// server decides (a login tried on a connection of its own), otherwise the stored hash. *role: the
// user's role when it is. False when the question could not be answered (said to the user).
bool checkPassword(QWidget* parent,
                   const QString& bookName,
                   const QString& userName,
                   const QString& password,
                   bool* right,
                   QString* role = nullptr);
// The three roles in their fixed order.
QStringList roles();
} // namespace UserLookups
