#pragma once

#include <functional>
#include <thread>

#include <QSqlDatabase>
#include <QString>

enum class DataSourceResult {
    Registered,
    BookFileMissing, // the check was asked for and data/<name>.sto does not exist
    UnsafeName, // the name would leave data/
};

// Makes the book named `bookName` reachable under its own name: a Qt SQL connection for
// data/<name>.sto. With `checkFile`, a missing book file is reported and nothing is registered.
DataSourceResult RegisterBookDataSource(const QString& bookName, bool checkFile);
// Keeps a typed password of the server book `bookName` for this run (in memory only); the book's
// registration, when there is one, connects with it from now on.
void RememberServerBookPassword(const QString& bookName, const QString& password);
// On a server book the server guards: the book's user `userName` logs in with `password` (kept in memory
// for this run); the book's registration connects as him from now on. An empty name logs out: the
// book's open connections close and nothing connects until the next login.
void LogInToServerBook(const QString& bookName, const QString& userName, const QString& password);
// Frees the name again. Removing a name that was never registered does nothing.
void UnregisterBookDataSource(const QString& bookName);
// How long a statement waits for a book that another program holds before it fails (5 s by default;
// tests shorten it). Applies to books registered afterwards.
void setBookBusyTimeout(int milliseconds);
// Called on the main thread when one of the program's own connections to a book file has to wait for the
// book: the program's long reads between events (a big list still coming in) let go of it first, so that
// a save never waits for a read the same thread would only continue after the save.
void setBookWaitHook(std::function<void()> hook);
// Starts `read` on a worker thread over a connection of its own to the registered book `bookName`: a plain
// copy of its registration, opened and closed in that thread (a connection belongs to the thread that
// opened it, so it never joins the pool of server connections). `read` gets an invalid database when the
// book does not open. The caller joins the thread.
std::thread readBookInThread(const QString& bookName, std::function<void(const QSqlDatabase& db)> read);
bool isBookDataSourceRegistered(const QString& bookName);

// One open connection to a registered book. Dialogs hold one for the length of an operation; the
// main window keeps one and reopens it before every list fill. Closing happens on destruction. A server
// book's connection is not closed but kept open for the next open of that book (ServerConnections).
class BookConnection
{
public:
    BookConnection() = default;
    ~BookConnection();
    BookConnection(const BookConnection&) = delete;
    BookConnection& operator=(const BookConnection&) = delete;

    // Opens the registered book `bookName`; false when it is not registered, its file is missing or
    // it is not a book (the eight tables with their columns in order). lastError() then says why, in
    // Chinese, with the engine's text as detail.
    bool open(const QString& bookName);
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;
    QString lastError() const { return m_lastError; }
    // The last open failed because a server wants a password it was not given, or refused the one given.
    bool passwordRefused() const { return m_passwordRefused; }

private:
    QString m_connectionName;
    QString m_lastError;
    bool m_passwordRefused = false;
    QString m_poolSource; // a server book's connection goes back to the pool of this source when closed
    int m_poolGeneration = 0;
};

// Opens a short-lived connection to the registered book `bookName`. (The program's current book is opened
// through the overload without a name, declared with the program's state in state/AppState.h.)
bool OpenBookDatabase(BookConnection* connection, const QString& bookName);
