#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Reads of the current book's USER table that the user dialogs share. A failed read is reported to the
// user and false returned.
namespace UserLookups
{
// *taken: some user has exactly this name.
bool readNameTaken(QWidget* parent, const QString& userName, bool* taken);
// *code: the stored code of the user; *found: such a user exists.
bool readStoredCode(QWidget* parent, const QString& userName, QString* code, bool* found);
// The three roles in their fixed order.
QStringList roles();
} // namespace UserLookups
