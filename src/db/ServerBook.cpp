/*
 * Keeps each server book's connection settings in a small GBK text file of key=value lines, keeps
 * passwords and logins typed in this run in a map shared between threads under one lock, and opens
 * short-lived Qt PostgreSQL connections to check a login, check a book or upload one. read fills
 * the settings from the file and, for a book the server guards, swaps the stored user for the
 * server login of the user remembered by rememberLogin. write is the inverse and leaves that user
 * out. checkLogin, check and upload each add a connection under a fresh UUID name, use it inside
 * an inner block, then remove it.
 */
#include "db/ServerBook.h"

#include "config/GbkText.h"
#include "db/BookPaths.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"
#include "db/EngineError.h"
#include "db/ServerGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace
{
// What a till typed in this run, per book: the password, and on a guarded book whose login it is. The
// automatic backup reads it from its own thread.
struct Credentials {
    QString password;
    QString userName; // a guarded book's user logged in
};

// A function-local static is built on first call, and C++ makes that first construction
// thread-safe, so the backup thread and the main thread always share one lock.
QMutex& credentialsLock()
{
    static QMutex lock;
    return lock;
}

// Keyed by book name; read and written only while credentialsLock() is held.
QHash<QString, Credentials>& credentials()
{
    static QHash<QString, Credentials> kept;
    return kept;
}
} // namespace

namespace ServerBook
{
// For a book named "shop" this gives the data directory followed by "/shop.server".
QString settingsFile(const QString& bookName)
{
    return BookPaths::dataDir() + QLatin1Char('/') + bookName + QStringLiteral(".server");
}

bool exists(const QString& bookName)
{
    // The name is checked before it is joined into a path, so a rejected name never reaches the
    // file system.
    return BookPaths::isSafeBookName(bookName) && QFileInfo(settingsFile(bookName)).isFile();
}

bool read(const QString& bookName, ServerBookSettings* settings, QString* error)
{
    QList<QByteArray> lines;
    if (!GbkText::readLineFile(settingsFile(bookName), &lines)) {
        *error = QStringLiteral("无法读取服务器帐本的连接设置文件“%1”。").arg(settingsFile(bookName));
        return false;
    }
    *settings = ServerBookSettings();
    for (const QByteArray& line : lines) {
        const QString text = GbkText::decode(line);
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips lines with no '=' (-1) and lines whose key would be empty ('=' at 0); later
        // duplicates of a key overwrite earlier ones.
        if (equals <= 0) {
            continue;
        }
        const QString key = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1).trimmed();
        if (key == QLatin1String("host")) {
            settings->host = value;
        } else if (key == QLatin1String("port")) {
            // A port that is not a number becomes 0, which the check below turns into an error.
            settings->port = value.toInt();
        } else if (key == QLatin1String("database")) {
            settings->database = value;
        } else if (key == QLatin1String("user")) {
            settings->user = value;
        } else if (key == QLatin1String("ca")) {
            settings->caFile = value;
        } else if (key == QLatin1String("logins")) {
            // Only the exact value "user" turns user logins on; any other value leaves them off.
            settings->userLogins = value == QLatin1String("user");
        }
    }
    // On a guarded book the file's user is ignored: before anyone logs in this run the user is
    // empty, afterwards it is the server login that ServerGuard::loginName gives for that book
    // user.
    if (settings->userLogins) {
        const QString userName = loggedInUser(bookName);
        settings->user = userName.isEmpty() ? QString() : ServerGuard::loginName(settings->database, userName);
    }
    // Checked after the guarded-book step, so a guarded book with nobody logged in still reads
    // successfully with an empty user.
    if (settings->database.isEmpty() || settings->port <= 0) {
        *error = QStringLiteral("服务器帐本的连接设置文件“%1”没有写明数据库或端口。").arg(settingsFile(bookName));
        return false;
    }
    return true;
}

bool write(const QString& bookName, const ServerBookSettings& settings, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the settings file only on commit, so a
    // failed write leaves the old file as it was.
    QSaveFile file(settingsFile(bookName));
    // Lines end in CRLF; read trims each value, which removes the '\r' again.
    QString text = QStringLiteral("host=%1\r\nport=%2\r\ndatabase=%3\r\nuser=%4\r\n")
                       .arg(settings.host)
                       .arg(settings.port)
                       // Whose login a till of a guarded book uses is decided at each login, never kept.
                       .arg(settings.database, settings.userLogins ? QString() : settings.user);
    if (!settings.caFile.isEmpty()) {
        text += QStringLiteral("ca=%1\r\n").arg(settings.caFile);
    }
    if (settings.userLogins) {
        text += QStringLiteral("logins=user\r\n");
    }
    // Encoded in GBK, the same encoding read decodes.
    const QByteArray bytes = GbkText::encode(text);
    // A short write counts as failure; without commit() the temporary file is discarded when
    // `file` goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
void rememberPassword(const QString& bookName, const QString& password)
{
    const QMutexLocker locker(&credentialsLock());
    // operator[] creates the entry if it is missing and leaves an existing entry's user name
    // untouched.
    credentials()[bookName].password = password;
}

QString rememberedPassword(const QString& bookName)
{
    const QMutexLocker locker(&credentialsLock());
    // value() returns an empty Credentials for an unknown book without inserting one, so the
    // result is an empty password.
    return credentials().value(bookName).password;
}

void rememberLogin(const QString& bookName, const QString& userName, const QString& password)
{
    const QMutexLocker locker(&credentialsLock());
    // An empty user name drops the whole entry, including a password stored earlier by
    // rememberPassword.
    if (userName.isEmpty()) {
        credentials().remove(bookName);
    } else {
        credentials()[bookName] = {password, userName};
    }
}

QString loggedInUser(const QString& bookName)
{
    const QMutexLocker locker(&credentialsLock());
    return credentials().value(bookName).userName;
}

bool usesUserLogins(const QString& bookName)
{
    ServerBookSettings settings;
    QString error;
    // Short-circuits: without a settings file nothing is read, and read's error text is thrown
    // away.
    return exists(bookName) && read(bookName, &settings, &error) && settings.userLogins;
}

bool awaitsLogin(const QString& bookName)
{
    // Reads the settings file on every call.
    return usesUserLogins(bookName) && loggedInUser(bookName).isEmpty();
}

LoginCheck
checkLogin(const QString& bookName, const QString& userName, const QString& password, QString* role, QString* error)
{
    ServerBookSettings settings;
    if (!read(bookName, &settings, error)) {
        return LoginCheck::Failed;
    }
    // The local copy gets the login of `userName`, not of the user already logged in, so the
    // remembered login is left unchanged.
    settings.user = ServerGuard::loginName(settings.database, userName);
    // A UUID makes the connection name unique, so concurrent checks never take each other's or
    // another part's connection.
    const QString name = QStringLiteral("server-login-") + QUuid::createUuid().toString();
    LoginCheck result = LoginCheck::Failed;
    {
        QSqlDatabase db = addConnection(name, settings, password);
        if (!db.open()) {
            // A password problem means the server turned the login down (Refused); any other
            // failure to connect is Failed.
            result = EngineError::isServerPasswordProblem(db.lastError()) ? LoginCheck::Refused : LoginCheck::Failed;
            *error = EngineError::describe(db.lastError());
        } else {
            QSqlQuery query(db);
            // "USER" is quoted because user is a reserved word in PostgreSQL; if several rows
            // share the name, the one with the lowest id gives the role.
            query.prepare(QStringLiteral("select power from \"USER\" where userName = ? order by id limit 1"));
            query.addBindValue(userName);
            // On a failed query `result` stays Failed and *role is not touched.
            if (!query.exec()) {
                *error = EngineError::describe(query.lastError());
            } else {
                // A login left behind by a user since renamed or deleted has no row: not a user of the book.
                result = query.next() ? LoginCheck::Accepted : LoginCheck::Refused;
                *role = result == LoginCheck::Accepted ? query.value(0).toString() : QString();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString programOrigin()
{
    // Built once per process from the process id and a random 32-bit number written as 8
    // zero-padded hex digits, e.g. pid 4321 and random 0x1a2b give "…-4321-00001a2b".
    static const QString origin = QStringLiteral("korvane-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return origin;
}

QSqlDatabase addConnection(const QString& connectionName, const ServerBookSettings& settings, const QString& password)
{
    // QPSQL is Qt's PostgreSQL driver; addDatabase replaces any connection already added under the
    // same name.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(password);
    // The program's name on the server tells its own changes from other tills' in the announcements.
    QString options = QStringLiteral("connect_timeout=10;application_name=") + programOrigin();
    if (!settings.caFile.isEmpty()) {
        // A value of libpq's connection string in single quotes (backslash and quote escaped); Qt turns the
        // options' semicolons into the spaces between them, so the path may hold none.
        QString path = QFileInfo(settings.caFile).absoluteFilePath();
        // Backslashes are doubled first, then quotes escaped, so an escaping backslash is not
        // doubled again: C:\a'b becomes C:\\a\'b.
        path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        path.remove(QLatin1Char(';'));
        // verify-full makes libpq check that the server certificate chains to this CA and names
        // the host connected to.
        options += QStringLiteral(";sslmode=verify-full;sslrootcert='%1'").arg(path);
    }
    db.setConnectOptions(options);
    return db;
}

ServerSecurity securityOf(const QSqlDatabase& db, const ServerBookSettings& settings)
{
    QSqlQuery query(db);
    // Any failure (query error, no row for this backend, ssl false) counts as Plain.
    if (!query.exec(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()")) || !query.next()
        || !query.value(0).toBool()) {
        return ServerSecurity::Plain;
    }
    // With a CA file the connection was opened with verify-full, so TLS here means the certificate
    // was checked; without one, TLS is unchecked.
    return settings.caFile.isEmpty() ? ServerSecurity::Encrypted : ServerSecurity::Verified;
}

QString securityText(ServerSecurity security)
{
    // Plain breaks to the final return, which also covers a value outside the enum.
    switch (security) {
    case ServerSecurity::Verified:
        return QStringLiteral("连接已加密（TLS），服务器的证书已用商店的 CA 证书核对。");
    case ServerSecurity::Encrypted:
        return QStringLiteral("连接已加密（TLS），但没有核对服务器的证书：选择商店的 CA 证书后，"
                              "冒充的服务器会被拒绝。");
    case ServerSecurity::Plain:
        break;
    }
    return QStringLiteral("连接没有加密：服务器没有提供 TLS（或经本机的套接字连接）。");
}

QString check(const ServerBookSettings& settings, const QString& password, ServerSecurity* security)
{
    const QString name = QStringLiteral("server-check-") + QUuid::createUuid().toString();
    QString problem;
    {
        QSqlDatabase db = addConnection(name, settings, password);
        if (!db.open()) {
            problem = EngineError::describe(db.lastError());
        } else {
            QString detail;
            int code = 0;
            // Matches leaves `problem` empty; Differs reports the database as not a book of this
            // program; EngineFailed reports the engine error by its code.
            switch (BookSchema::checkLayout(db, &detail, &code)) {
            case BookSchema::LayoutCheck::Matches:
                break;
            case BookSchema::LayoutCheck::Differs:
                problem = EngineError::notAServerBook(settings.database, detail);
                break;
            case BookSchema::LayoutCheck::EngineFailed:
                problem = EngineError::describe(code, detail);
                break;
            }
            // Compared only once the layout is right; a mismatch in either direction gets a
            // message saying which way the checkbox must be set.
            if (problem.isEmpty() && ServerGuard::isGuarded(db) != settings.userLogins) {
                problem = settings.userLogins
                              ? QStringLiteral("服务器上的帐本“%1”还没有由服务器核对每个用户（没有各用户的登录）。\n"
                                               "请在服务器上用 korvane-server-book --guard 设置，或不勾选"
                                               "“服务器核对每个用户”，用服务器的帐户连接。")
                                    .arg(settings.database)
                              : QStringLiteral("服务器上的帐本“%1”由服务器核对每个用户：请勾选“服务器核对每个用户”，"
                                               "用帐本的用户名和密码连接。")
                                    .arg(settings.database);
            }
            // Set only on an opened connection; when opening fails, *security is left as the
            // caller had it.
            if (security) {
                *security = securityOf(db, settings);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

QString upload(const ServerBookSettings& settings,
               const QString& password,
               const QString& bookFile,
               QStringList* withoutPassword)
{
    const QString name = QStringLiteral("server-upload-") + QUuid::createUuid().toString();
    QString problem;
    {
        QSqlDatabase db = addConnection(name, settings, password);
        if (!db.open()) {
            problem = EngineError::describe(db.lastError());
        } else {
            // The transfer runs on this connection and reports failure through `problem`.
            BookTransfer::fileToServer(bookFile, db, BookTransfer::ServerTarget::Upload, &problem, withoutPassword);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}
} // namespace ServerBook
