#pragma once

#include <QString>
#include <QStringList>

// The eight tables of a book, with their columns in the order readers rely on.
namespace BookSchema
{
QString ddl();
QStringList tableNames();

// Makes a new, empty book file at `path` from the schema, holding only the user admin with an
// empty password and the administrator role. Refuses to overwrite an existing file.
bool createBookFile(const QString& path, QString* error = nullptr);
} // namespace BookSchema
