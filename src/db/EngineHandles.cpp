/*
 * Reads the native engine handle from Qt's driver, which comes as a QVariant. Each function checks
 * the type name the driver gave it and returns the pointer stored inside, or null for another
 * driver or no driver.
 */
#include "db/EngineHandles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace EngineHandles
{
sqlite3* fileHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type is compared by name, so any other driver's handle, or none, gives null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    // The variant holds the pointer itself, so constData points at a sqlite3* that is dereferenced
    // once.
    return *static_cast<sqlite3* const*>(handle.constData());
}

pg_conn* serverHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by the structure behind libpq's typedef.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)) {
        return nullptr;
    }
    return *static_cast<pg_conn* const*>(handle.constData());
}
} // namespace EngineHandles
