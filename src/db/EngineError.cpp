#include "db/EngineError.h"

#include "db/BookPaths.h"

#include <QSqlError>
#include <sqlite3.h>

namespace
{
QString withDetail(const QString& explanation, const QString& detail)
{
    const QString trimmed = detail.trimmed();
    return trimmed.isEmpty() ? explanation : explanation + QStringLiteral("\n\n详细信息：") + trimmed;
}

QString explanationFor(int primaryCode)
{
    switch (primaryCode) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满，帐本无法写入，刚才的操作没有保存。\n请清理磁盘空间后再试。");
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
        return QStringLiteral("读写帐本文件时磁盘出错，刚才的操作可能没有保存。\n请检查磁盘后再试。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，操作没有完成。\n请关闭其他程序后再试。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合帐本的约束，操作没有完成。");
    default:
        return QStringLiteral("帐本操作失败，刚才的操作没有完成。");
    }
}
} // namespace

namespace EngineError
{
QString describe(int sqliteCode, const QString& engineText)
{
    return withDetail(explanationFor(sqliteCode & 0xff), engineText);
}

QString describe(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return describe(numeric ? code : SQLITE_ERROR, error.text());
}

QString notABook(const QString& bookName, const QString& detail)
{
    return withDetail(QStringLiteral("文件“%1”不是本程序的帐本（缺少数据表，或数据表的列与帐本格式不符），无法打开。\n"
                                     "请打开其他帐本，或从备份恢复这个帐本。")
                          .arg(BookPaths::bookFile(BookPaths::displayName(bookName))),
                      detail);
}

QString bookNotOpen()
{
    return QStringLiteral("帐本没有打开，无法读取记录。\n请重新登录或重新打开帐本后再试。");
}
} // namespace EngineError
