/*
 * Builds two lookups from the catalogue's entries: one keyed by the code before the first "--",
 * one keyed by the whole entry and by the text stripProductCode leaves. find tries the code first
 * and the names second, and gives an empty string when neither matches.
 */
#include "counter/ProductLookup.h"

#include "controls/MessageBox.h"
#include "db/RecordStatements.h"

bool ProductLookup::load(QWidget* parent)
{
    QStringList entries;
    if (!readTextsOrReport(parent, RecordStatements::productEntries(), &entries)) {
        return false;
    }
    setEntries(entries);
    return true;
}

void ProductLookup::setEntries(const QStringList& entries)
{
    m_byCode.clear();
    m_byName.clear();
    const QString separator = QStringLiteral("--");
    for (const QString& entry : entries) {
        // The code is the text before the first "--"; an entry without it, or one starting with
        // it, gets no code key.
        const qsizetype at = entry.indexOf(separator);
        // The first entry of a code or a name stands, as in the sale dialog's list.
        if (at > 0 && !m_byCode.contains(entry.left(at))) {
            m_byCode.insert(entry.left(at), entry);
        }
        // Both keys lead to the whole entry, and the first entry for a key wins here too. For
        // "123--Tea", the keys are "123--Tea" and what stripProductCode makes of it.
        for (const QString& key : {entry, stripProductCode(entry)}) {
            if (!m_byName.contains(key)) {
                m_byName.insert(key, entry);
            }
        }
    }
}

QString ProductLookup::find(const QString& typed) const
{
    // The typed text is trimmed before both lookups, and a code match is taken before a name
    // match.
    const QString text = typed.trimmed();
    if (const auto code = m_byCode.constFind(text); code != m_byCode.constEnd()) {
        return code.value();
    }
    return m_byName.value(text);
}
