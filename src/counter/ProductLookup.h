#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

// The catalogue's products as the counter finds them: by the code of a code--name entry (what a scanner
// reads), by the whole entry, or by the product's name typed by hand.
class ProductLookup
{
public:
    // Reads the entries of the current book; a failure is reported and false returned.
    bool load(QWidget* parent);
    // Takes the entries given (code--name or a name).
    void setEntries(const QStringList& entries);

    // The entry `typed` names, or an empty string.
    QString find(const QString& typed) const;

private:
    QHash<QString, QString> m_byCode;
    QHash<QString, QString> m_byName; // the entry text and the product's name both lead to the entry
};
