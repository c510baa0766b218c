#pragma once

#include <QString>

// Whether a password is a user's: on a book the server guards the server decides (a login tried on a
// connection of its own), otherwise the book's stored hash. For every front end: the windows, the
// browser view.
namespace PasswordCheck
{
enum class Result {
    Right, // *role: the user's role
    Wrong, // a wrong password, or no such user
    Failed, // *error: why the book could not be asked, in Chinese
};
Result check(const QString& bookName, const QString& userName, const QString& password, QString* role, QString* error);
} // namespace PasswordCheck
