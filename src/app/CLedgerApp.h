#pragma once

#include <QString>
#include <functional>
#include <memory>

class InstanceLock;

// The start-up routine: single instance, working directory, leftover update file, current book,
// options file, then the main window until it closes.
class CLedgerApp
{
public:
    // `lockPath` is the single-instance lock; empty means the lock file in the working directory.
    explicit CLedgerApp(const QString& lockPath = QString());
    ~CLedgerApp();

    // Runs start-up and the main window; returns the process's exit code.
    int InitInstance();

    // The checks before the main window. False when start-up ends; *exitCode says with which code.
    bool startUp(int* exitCode);

    // Shown when the current book's file is missing or its server book does not open: the open/delete book dialog,
    // unless a test replaces it.
    std::function<void()> m_openBookDialog;

    static QString defaultLockPath();
    // Names the application. No display name is set: the window system would append it to every window
    // title and message box caption, which must read exactly as given. Loads Qt's own Simplified Chinese
    // texts; false when they are not installed (Qt's windows then speak English).
    static bool setUpApplication();

private:
    // Registers and opens the server book `bookName`, asking for its password when the server wants one;
    // false after saying why it does not open (the book is then left unregistered).
    bool openServerBook(const QString& bookName);

    QString m_lockPath;
    std::unique_ptr<InstanceLock> m_lock;
};
