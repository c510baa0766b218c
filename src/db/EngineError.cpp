/*
 * Turns engine failures into a fixed Chinese explanation, followed by the engine's text as detail.
 * describe(QSqlError) picks a route: a lost server connection first, then anything that looks like
 * a server error goes to serverExplanationFor. Everything else goes to explanationFor, using an
 * SQLite code taken from the error or guessed from SQLite's own words. The is* tests recognise a
 * described text by its leading explanation, so they rely on these helper functions being where
 * those sentences come from.
 */
#include "db/EngineError.h"

#include "db/BookPaths.h"

#include <QSqlError>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace
{
QString withDetail(const QString& explanation, const QString& detail)
{
    const QString trimmed = detail.trimmed();
    // With an empty or blank detail, the explanation is returned alone; otherwise the detail
    // follows after a blank line.
    return trimmed.isEmpty() ? explanation : explanation + QStringLiteral("\n\n详细信息：") + trimmed;
}

QString diskFull()
{
    return QStringLiteral("磁盘空间已满，帐本无法写入，刚才的操作没有保存。\n请清理磁盘空间后再试。");
}

QString diskError()
{
    return QStringLiteral("读写帐本文件时磁盘出错，刚才的操作可能没有保存。\n请检查磁盘后再试。");
}

QString explanationFor(int primaryCode)
{
    switch (primaryCode) {
    case SQLITE_FULL:
        return diskFull();
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("帐本正被另一个程序使用，暂时无法访问。\n请关闭正在使用该帐本的其他程序后再试。");
    case SQLITE_READONLY:
        return QStringLiteral(
            "帐本文件是只读的，无法写入，刚才的操作没有保存。\n请检查帐本文件及其所在文件夹的写入权限。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("帐本文件已损坏，无法读取。\n请从备份恢复帐本。");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("无法打开帐本文件。\n请检查帐本文件是否存在，以及是否有权限访问它。");
    case SQLITE_IOERR:
        return diskError();
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，操作没有完成。\n请关闭其他程序后再试。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合帐本的约束，操作没有完成。");
    // Any primary code not listed gets the generic failure sentence.
    default:
        return QStringLiteral("帐本操作失败，刚才的操作没有完成。");
    }
}
// A PostgreSQL server's SQLSTATE (five characters), by its class and the codes users meet.
QString writeConflict()
{
    // isWriteConflict compares a described text with this sentence, so class 40 errors must keep
    // getting it from this function.
    return QStringLiteral("另一台电脑正在同时修改同样的记录，刚才的操作没有完成。\n请再试一次。");
}

// The checks run in order, from the specific to the general. The code-less libpq text matches must
// come before the catch-all noCode branch, and 42501 and 23514 must come before their class-wide
// branches 42 and 23.
QString serverExplanationFor(const QString& state, const QString& text)
{
    // A connection that failed carries no SQLSTATE, only libpq's English text.
    const bool noCode = state.isEmpty();
    if (noCode && text.contains(QLatin1String("no password supplied"))) {
        return QStringLiteral("服务器要求输入帐本帐户的密码。\n请在提示时输入密码，或把密码写进本机的 PostgreSQL "
                              "密码文件（~/.pgpass）。");
    }
    // 28P01 is a wrong password and 28000 an invalid authorization.
    if (state == QLatin1String("28P01") || state == QLatin1String("28000")
        || (noCode && text.contains(QLatin1String("authentication failed")))) {
        return QStringLiteral("服务器拒绝了帐本帐户的登录（用户名或密码不对）。\n请检查服务器帐本的帐户和密码。");
    }
    // The shop's CA and TLS, when the book's settings name a CA certificate (libpq's words).
    if (noCode && text.contains(QLatin1String("root certificate file"))) {
        return QStringLiteral("找不到或读不了商店的 CA 证书文件，没有连接服务器。\n"
                              "请在服务器帐本的连接设置中重新选择 CA 证书。");
    }
    if (noCode
        && (text.contains(QLatin1String("does not match host name"))
            || text.contains(QLatin1String("certificate verify failed")))) {
        return QStringLiteral("服务器的证书不是商店的 CA 签发的，或与服务器的地址不符，连接被拒绝"
                              "（可能连到了冒充的服务器）。\n请检查服务器地址和 CA 证书。");
    }
    if (noCode && text.contains(QLatin1String("server does not support SSL"))) {
        return QStringLiteral("服务器没有提供加密连接（TLS），而这个帐本要求加密并核对服务器的证书，没有连接。\n"
                              "请检查服务器的 TLS 设置。");
    }
    // 3D000 means the named database does not exist.
    if (state == QLatin1String("3D000")
        || (noCode && text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))) {
        return QStringLiteral("服务器上没有这个帐本的数据库。\n请检查服务器帐本的连接设置。");
    }
    // Class 08 covers connection exceptions and 57P operator intervention, such as a server
    // shutdown. Every code-less error not matched above ends here, so the checks below only see a
    // real SQLSTATE.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))
        || noCode) { // any other connection that never came about: no server, no such host, refused

        return EngineError::serverUnreachable();
    }
    // Checked before the class 42 branch, which would otherwise give the wrong-layout message.
    if (state == QLatin1String("42501")) {
        // A book the server guards: the login may not do this (the detail says what).
        return QStringLiteral("服务器不允许当前用户做这件事（没有权限），操作没有完成。");
    }
    if (state.startsWith(QLatin1String("53"))) {
        return QStringLiteral("帐本服务器的磁盘或资源不足，刚才的操作没有保存。\n请联系管理服务器的人员。");
    }
    if (state == QLatin1String("23514") && text.contains(QStringLiteral("库存不足"))) {
        // The book's own stock rule on the server: its words name the product and the quantities.
        const qsizetype from = text.indexOf(QStringLiteral("库存不足"));
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        // Keeps the server's text from the marker up to the next newline, or to the end if there
        // is none. For example, with the marker at 7 and the newline at 20, mid(7, 13) keeps only
        // the marker's line.
        return text.mid(from, end < 0 ? -1 : end - from) + QStringLiteral("\n这笔销售没有保存。");
    }
    if (state.startsWith(QLatin1String("23"))) {
        return QStringLiteral("数据不符合帐本的约束，操作没有完成。");
    }
    // 55P03 means a lock could not be obtained in time.
    if (state == QLatin1String("55P03")) {
        return QStringLiteral("帐本的数据被另一个连接占用，等了 10 秒仍未放开，刚才的操作没有完成。\n"
                              "请稍后再试；一直如此时，请管理服务器的人员查看是谁占用着帐本。");
    }
    // Class 40 covers a transaction rollback, such as a serialization failure or a deadlock.
    if (state.startsWith(QLatin1String("40"))) {
        return writeConflict();
    }
    if (state.startsWith(QLatin1String("42"))) {
        return QStringLiteral("服务器上的帐本与本程序的帐本格式不符，操作没有完成。");
    }
    return QStringLiteral("帐本操作失败，刚才的操作没有完成。");
}
} // namespace

namespace EngineError
{
QString describe(int sqliteCode, const QString& engineText)
{
    // & 0xff reduces an extended code to its primary code: SQLITE_IOERR_WRITE (778) becomes
    // SQLITE_IOERR (10).
    return withDetail(explanationFor(sqliteCode & 0xff), engineText);
}

QString describe(const QSqlError& error)
{
    // A server's SQLSTATE has five characters; SQLite's result codes have at most four digits. A connection
    // that never came about, or was lost in the middle of a statement, carries no code, only the client
    // library's text.
    const QString state = error.nativeErrorCode();
    // Tested before the error type, so a connection lost mid-statement always reads as an
    // unreachable server.
    if (state.isEmpty() && isLostServerConnection(error.text())) {
        return withDetail(serverUnreachable(), error.text());
    }
    // A code-less connection error reaches the server explanations only when its text or driver
    // text points to the server driver; otherwise it takes the SQLite route below.
    if (state.size() == 5 || isServerPasswordProblem(error)
        || (state.isEmpty() && error.type() == QSqlError::ConnectionError
            && (error.text().contains(QLatin1String("server")) || error.driverText().contains(QLatin1String("QPSQL"))
                || error.text().contains(QLatin1String("QPSQL"))))) {
        return withDetail(serverExplanationFor(state, error.text()), error.text());
    }
    bool numeric = false;
    // An empty or non-numeric code leaves numeric false and falls through to matching the text.
    int code = error.nativeErrorCode().toInt(&numeric);
    if (!numeric) {
        // Qt gives some of SQLite's failures (a failed commit) without a code, with SQLite's own words.
        code = SQLITE_ERROR;
        // The first listed code whose standard SQLite message appears in the text wins. If none
        // appears, SQLITE_ERROR leads to the generic sentence.
        for (const int known : {SQLITE_FULL, SQLITE_IOERR, SQLITE_BUSY, SQLITE_READONLY, SQLITE_CORRUPT}) {
            if (error.text().contains(QLatin1String(sqlite3_errstr(known)))) {
                code = known;
                break;
            }
        }
    }
    return describe(code, error.text());
}

bool isWriteConflict(const QString& described)
{
    // startsWith, because withDetail appends the detail after the explanation.
    return described.startsWith(writeConflict());
}

QString serverUnreachable()
{
    return QStringLiteral("与帐本服务器的连接中断或无法建立，刚才的操作没有完成，服务器上也没有留下一半的改动。\n"
                          "请检查网络和服务器；服务器恢复后再操作即可，不必重新启动程序。");
}

bool isDiskFull(const QString& described)
{
    return described.startsWith(diskFull());
}

bool isDiskError(const QString& described)
{
    return described.startsWith(diskError());
}

bool isLostServerConnection(const QString& clientText)
{
    // libpq's own words when the server went away under a statement (stopped, crashed, cable cut).
    static const char* const phrases[] = {"server closed the connection unexpectedly",
                                          "no connection to the server",
                                          "could not receive data from server",
                                          "could not send data to server",
                                          "connection to server was lost",
                                          "SSL SYSCALL error"};
    // Substring matches anywhere in the text, since libpq may put prefixes or more lines around
    // these phrases.
    for (const char* phrase : phrases) {
        if (clientText.contains(QLatin1String(phrase))) {
            return true;
        }
    }
    return false;
}

bool isServerPasswordProblem(const QSqlError& error)
{
    const QString state = error.nativeErrorCode();
    const QString text = error.text();
    // Only 28P01, or a code-less connection error with libpq's password wording, counts; 28000
    // does not.
    return state == QLatin1String("28P01")
           || (state.isEmpty() && error.type() == QSqlError::ConnectionError
               && (text.contains(QLatin1String("no password supplied"))
                   || text.contains(QLatin1String("password authentication failed"))));
}

bool isPermissionDenied(const QSqlError& error)
{
    return error.nativeErrorCode() == QLatin1String("42501");
}

QString notABook(const QString& bookName, const QString& detail)
{
    // %1 is the file name BookPaths builds from the book's display name.
    return withDetail(QStringLiteral("文件“%1”不是本程序的帐本（缺少数据表，或数据表的列与帐本格式不符），无法打开。\n"
                                     "请打开其他帐本，或从备份恢复这个帐本。")
                          .arg(BookPaths::bookFile(BookPaths::displayName(bookName))),
                      detail);
}

QString notAServerBook(const QString& database, const QString& detail)
{
    return withDetail(
        QStringLiteral("服务器上的数据库“%1”不是本程序的帐本，或是本版本不认识的帐本格式。").arg(database), detail);
}

QString describeServer(pg_conn* server, pg_result* result)
{
    // With a result, the SQLSTATE and message come from it; without one, only the connection's
    // message is used and the code stays empty.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(server)).trimmed();
    // A connection that is no longer OK becomes a ConnectionError. Its "QPSQL" driver text then
    // routes a code-less error to the server explanations in describe.
    const bool connectionLost = PQstatus(server) != CONNECTION_OK;
    return describe(QSqlError(QStringLiteral("QPSQL"),
                              text,
                              connectionLost ? QSqlError::ConnectionError : QSqlError::StatementError,
                              state ? QString::fromLatin1(state) : QString()));
}

QString bookNotOpen()
{
    return QStringLiteral("帐本没有打开，无法读取记录。\n请重新登录或重新打开帐本后再试。");
}
} // namespace EngineError
