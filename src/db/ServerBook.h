#pragma once

#include <QString>

// A book on a PostgreSQL server. Its connection lives in data/<name>.server, a small text file of lines
// "host=…", "port=…", "database=…", "user=…"; it never holds a password: libpq takes it from the user's
// password file (~/.pgpass) when the server asks for one.
struct ServerBookSettings {
    QString host; // a host name, or the folder of the server's Unix socket
    int port = 5432;
    QString database;
    QString user;
};

namespace ServerBook
{
QString settingsFile(const QString& bookName); // "data/<name>.server"
bool exists(const QString& bookName);
// False with the reason when the file cannot be read or names no database.
bool read(const QString& bookName, ServerBookSettings* settings, QString* error);
// Written whole or not at all; false with the reason.
bool write(const QString& bookName, const ServerBookSettings& settings, QString* error);
} // namespace ServerBook
