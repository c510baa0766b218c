#pragma once

#include "db/ListStatements.h"
#include "db/RecordTotals.h"

#include <QStringList>

class QWidget;

// What the record, contact and query dialogs ask of the window that shows the lists. A dialog says what
// it saved or which statement it chose in these terms, and the window does the list work; no dialog knows
// the window's own class or its list controls.
class LedgerWindow
{
public:
    virtual ~LedgerWindow() = default;

    // The window the dialogs stand over.
    virtual QWidget* dialogParent() = 0;

    // The texts of the record or contact a dialog saved, one per list column (column 0 is the list's).
    QStringList m_strSaved;

    // A dialog saved the record or contact of m_strSaved under `newId`: it becomes the last row.
    virtual void AppendSavedRecord(qint64 newId) = 0;
    // Makes `row` the only selected row, focused and in view.
    virtual void SelectListRow(int row) = 0;
    // The rows of the record or contact list on screen.
    virtual int RecordRowCount() const = 0;
    // One record changed: `before` is its share read before the change, `id` the record now (0: gone).
    virtual void RecordChanged(RecordTable table, const RecordShare& before, qint64 id, bool fillWording = false) = 0;
    // The counter sold records `ids` of the sales table: the list, summary and counters take them in as if
    // they had been entered one by one.
    virtual void SalesRecorded(const QList<qint64>& ids) = 0;
    // The statement behind the list on screen when it lists `table`; otherwise an empty statement.
    virtual ListQuery ListStatementOf(RecordTable table) const = 0;
    // A query dialog has put its statement in AppState::m_strListSql: the list of `module` is filled from
    // it. A dated stock or profit query gives the range texts its rows show; others give none.
    virtual void ShowQueryResult(int module, const QString& rangeStart = QString(), const QString& rangeEnd = QString())
        = 0;

protected:
    LedgerWindow() = default;
    LedgerWindow(const LedgerWindow&) = default;
    LedgerWindow& operator=(const LedgerWindow&) = default;
};
