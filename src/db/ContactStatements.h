#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"

#include <QStringList>

// Statements on the address book (ADDRESS).
namespace ContactStatements
{
// Every column of the contacts with this name: id, items, name, sex, company, mobilephone, telephone, QQ,
// E_mail, address, other, remark.
ListQuery byName(const QString& name);
// Every contact's id and name, in id order.
ListQuery idsAndNames();
// Taken in a contact's save before its name is looked for again: on a server, two tills saving a contact
// of the same name wait for each other, so the name stays unique. Empty on a file book.
ListQuery lockName(BookEngine engine, const QString& name);
ListQuery deleteContact(qint64 id);
// The contact's eleven fields as the list shows them (group to remark); on a server its row stays locked
// until the transaction ends.
ListQuery lockedContact(BookEngine engine, qint64 id);
// The eleven texts of a contact in column order: items, name, sex, company, mobilephone, telephone, QQ,
// E_mail, address, other, remark.
ListQuery insertContact(const QStringList& values);
ListQuery updateContact(qint64 id, const QStringList& values);
// The contact groups (ADDRESS_ITEMS) in table order.
ListQuery groupEntries();
} // namespace ContactStatements
