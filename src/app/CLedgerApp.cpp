#include "app/CLedgerApp.h"

#include "books/COpenBookDlg.h"
#include "config/BookSetting.h"
#include "config/FileReplace.h"
#include "config/InstanceLock.h"
#include "config/OptionsFile.h"
#include "controls/MessageBox.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

CLedgerApp::CLedgerApp(const QString& lockPath)
    : m_openBookDialog([] {
        COpenBookDlg dialog;
        dialog.exec();
    })
    , m_lockPath(lockPath.isEmpty() ? defaultLockPath() : lockPath)
{
}

CLedgerApp::~CLedgerApp() = default;

QString CLedgerApp::defaultLockPath()
{
    // Beside the books, so that two copies can never work in one folder whatever their environment.
    return QDir::current().absoluteFilePath(QStringLiteral(".korvane-ledger.lock"));
}

bool CLedgerApp::setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("korvane-ledger"));
    // Qt's own windows and menus (file dialogs, a text field's context menu, standard buttons) in
    // Simplified Chinese, as the rest of the program, from Qt's installed translations.
    static QTranslator qtTexts;
    const bool loaded = qtTexts.load(QLocale(QLocale::Chinese, QLocale::China),
                                     QStringLiteral("qtbase"),
                                     QStringLiteral("_"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    return loaded;
}

bool CLedgerApp::startUp(int* exitCode)
{
    *exitCode = 0;
    AppState& state = AppState::instance();

    // One copy at a time in this folder: the lock is held until the process ends.
    m_lock = std::make_unique<InstanceLock>(m_lockPath);
    switch (m_lock->acquire()) {
    case InstanceLock::Acquired:
        break;
    case InstanceLock::HeldByAnother:
        MessageBox::show(nullptr, QStringLiteral("当前已有一个帐本程序在运行！"));
        return false;
    case InstanceLock::Failed:
        MessageBox::show(nullptr, QStringLiteral("创建Mutex失败! "), QStringLiteral("mervalo"));
        return false;
    }

    state.m_strWorkDir = QDir::currentPath();
    // Holding the lock, this is the only copy at work here: part files in data/, and those the list of part
    // files names beside backups and exports, are what a copy that was ended in the middle of a write left.
    FileReplace::removeLeftovers(BookPaths::dataDir());
    FileReplace::removeListedLeftovers();
    QFile::remove(QStringLiteral("version.txt"));

    QString bookName;
    if (!BookSetting::readCurrentBook(&bookName)) {
        MessageBox::show(nullptr, QStringLiteral("DatabaseSet.ini 文件丢失!"), QString(), MessageBox::Critical);
        return false;
    }
    state.m_strBookName = bookName;
    if (BookPaths::isSafeBookName(bookName)) {
        BookBackup::finishInterruptedRestore(BookPaths::bookFile(bookName));
    }

    const bool serverBook = BookPaths::isSafeBookName(bookName) && ServerBook::exists(bookName);
    if (serverBook) {
        // A server book opens here, so that its password (when the server wants one) is asked before any
        // window, and a server that cannot be reached or refuses is said once, with the books to choose from.
        if (!openServerBook(bookName) && m_openBookDialog) {
            m_openBookDialog();
        }
    }
    const bool bookFound
        = serverBook || (BookPaths::isSafeBookName(bookName) && QFile::exists(BookPaths::bookFile(bookName)));
    if (!bookFound) {
        MessageBox::show(
            nullptr,
            QStringLiteral("未找到数据库文件 “%1.sto” ，请选择需要打开的数据库!").arg(BookPaths::displayName(bookName)),
            QString(),
            MessageBox::Critical);
        if (m_openBookDialog) {
            m_openBookDialog();
        }
    }

    OptionsFile::ensureExists();
    return true;
}

bool CLedgerApp::openServerBook(const QString& bookName)
{
    if (RegisterBookDataSource(bookName, true) == DataSourceResult::Registered) {
        // A book the server guards can be reached only by a user's own login: the login panel asks.
        if (ServerBook::awaitsLogin(bookName)) {
            return true;
        }
        BookConnection connection;
        if (openAskingPassword(nullptr, &connection, bookName)) {
            return true;
        }
        MessageBox::show(nullptr, QStringLiteral("不能打开数据库\n\n") + connection.lastError());
    } else {
        MessageBox::show(nullptr,
                         QStringLiteral("不能打开数据库\n\n无法读取服务器帐本的连接设置“%1”。")
                             .arg(ServerBook::settingsFile(BookPaths::displayName(bookName))));
    }
    UnregisterBookDataSource(bookName);
    return false;
}

int CLedgerApp::InitInstance()
{
    int exitCode = 0;
    if (!startUp(&exitCode)) {
        return exitCode;
    }
    CLedgerDlg window;
    if (!window.initialised()) {
        return 0;
    }
    // Without a window manager "maximised" means nothing; the screen's working area is the same thing.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window.setGeometry(screen->availableGeometry());
    }
    window.showMaximized();
    return QApplication::exec();
}
