#include "db/ServerBook.h"

#include "config/GbkText.h"
#include "db/BookPaths.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"
#include "db/EngineError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace
{
QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> kept;
    return kept;
}
} // namespace

namespace ServerBook
{
QString settingsFile(const QString& bookName)
{
    return BookPaths::dataDir() + QLatin1Char('/') + bookName + QStringLiteral(".server");
}

bool exists(const QString& bookName)
{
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
        if (equals <= 0) {
            continue;
        }
        const QString key = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1).trimmed();
        if (key == QLatin1String("host")) {
            settings->host = value;
        } else if (key == QLatin1String("port")) {
            settings->port = value.toInt();
        } else if (key == QLatin1String("database")) {
            settings->database = value;
        } else if (key == QLatin1String("user")) {
            settings->user = value;
        } else if (key == QLatin1String("ca")) {
            settings->caFile = value;
        }
    }
    if (settings->database.isEmpty() || settings->port <= 0) {
        *error = QStringLiteral("服务器帐本的连接设置文件“%1”没有写明数据库或端口。").arg(settingsFile(bookName));
        return false;
    }
    return true;
}

bool write(const QString& bookName, const ServerBookSettings& settings, QString* error)
{
    QSaveFile file(settingsFile(bookName));
    QString text = QStringLiteral("host=%1\r\nport=%2\r\ndatabase=%3\r\nuser=%4\r\n")
                       .arg(settings.host)
                       .arg(settings.port)
                       .arg(settings.database, settings.user);
    if (!settings.caFile.isEmpty()) {
        text += QStringLiteral("ca=%1\r\n").arg(settings.caFile);
    }
    const QByteArray bytes = GbkText::encode(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
void rememberPassword(const QString& bookName, const QString& password)
{
    passwords().insert(bookName, password);
}

QString rememberedPassword(const QString& bookName)
{
    return passwords().value(bookName);
}

QString programOrigin()
{
    static const QString origin = QStringLiteral("korvane-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return origin;
}

QSqlDatabase addConnection(const QString& connectionName, const ServerBookSettings& settings, const QString& password)
{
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
        path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        path.remove(QLatin1Char(';'));
        options += QStringLiteral(";sslmode=verify-full;sslrootcert='%1'").arg(path);
    }
    db.setConnectOptions(options);
    return db;
}

ServerSecurity securityOf(const QSqlDatabase& db, const ServerBookSettings& settings)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()")) || !query.next()
        || !query.value(0).toBool()) {
        return ServerSecurity::Plain;
    }
    return settings.caFile.isEmpty() ? ServerSecurity::Encrypted : ServerSecurity::Verified;
}

QString securityText(ServerSecurity security)
{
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
            if (security) {
                *security = securityOf(db, settings);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

QString upload(const ServerBookSettings& settings, const QString& password, const QString& bookFile)
{
    const QString name = QStringLiteral("server-upload-") + QUuid::createUuid().toString();
    QString problem;
    {
        QSqlDatabase db = addConnection(name, settings, password);
        if (!db.open()) {
            problem = EngineError::describe(db.lastError());
        } else {
            BookTransfer::fileToServer(bookFile, db, BookTransfer::ServerTarget::Upload, &problem);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}
} // namespace ServerBook
