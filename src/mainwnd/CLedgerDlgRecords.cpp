// The record commands: add, modify, delete, the paid toggle, and how a saved record reaches the list.
#include "mainwnd/CLedgerDlg.h"

#include "catalog/CContactDlg.h"
#include "config/Numbers.h"
#include "controls/MessageBox.h"
#include "counter/CCheckoutDlg.h"
#include "db/ContactStatements.h"
#include "db/DateText.h"
#include "db/RecordStatements.h"
#include "db/RowCursor.h"
#include "db/StoredRecord.h"
#include "ledger/CatalogOperations.h"
#include "ledger/RecordOperations.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"

#include <QComboBox>
#include <algorithm>
#include <functional>

namespace
{
// Row colours: kBlack for an ordinary row, kRed for an unpaid one and kGreen for a row whose
// number is negative (see colourRowFromSaved and TogglePaid).
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 150, 0);
// The paid column is compared against these exact texts, so the totals, the colours and the toggle
// all depend on the cell holding one of them.
const QString kPaid = QStringLiteral("已付");
const QString kUnpaid = QStringLiteral("未付");

// Column 0 of a record list holds the row number, which AppendSavedRecord writes as row + 1. The
// same numbers index m_strSaved, so column n of a row is copied from m_strSaved[n].
enum RecordListColumn {
    DateColumn = 1,
    NameColumn = 2,
    NumberColumn = 3,
    PriceColumn = 4,
    MoneyColumn = 5,
    PaidColumn = 6,
    PersonColumn = 7,
    RemarkColumn = 8,
    UserColumn = 9,
    IdColumn = 10,
};
// A contact row shows 11 texts in columns 1 to 11 and keeps its id after them, in column 12.
constexpr int ContactIdColumn = 12;

bool isRecordModule(int module)
{
    return module == ModulePurchases || module == ModuleSales;
}

// Any module other than purchases maps to Sales, so this is only meaningful after isRecordModule
// holds.
RecordTable tableOf(int module)
{
    return module == ModulePurchases ? RecordTable::Purchases : RecordTable::Sales;
}

// What a row of a record list counts toward the list's totals, from the texts it shows.
void countShownRow(const RecordListModel& model, int row, RecordTotals* totals)
{
    // Number and money are turned into whole cents so the totals add as integers. A row showing
    // money m adds m to money, and adds m to unpaid as well only when its paid cell is exactly
    // kUnpaid.
    const qint64 money = toWholeCents(model.decimalAt(row, MoneyColumn));
    totals->count += 1;
    totals->number += toWholeCents(model.decimalAt(row, NumberColumn));
    totals->money += money;
    totals->unpaid += model.text(row, PaidColumn) == kUnpaid ? money : 0;
}

// The row showing record (or contact) `id`, whose ids stand in `idColumn`; -1 when none does.
int shownRowOf(const RecordListModel& model, qint64 id, int idColumn = IdColumn)
{
    // The search runs from the last row backwards, so if two rows carry the same id, the later one
    // is found.
    for (int row = model.allRowCount() - 1; row >= 0; --row) {
        if (model.integerAt(row, idColumn) == id) {
            return row;
        }
    }
    return -1;
}
} // namespace

QDateTime CLedgerDlg::ParseListDate(const QString& text)
{
    return DateText::parseDisplay(text);
}

bool CLedgerDlg::ensureConnection()
{
    // An open connection is used as it is; otherwise one reopen is tried, and false tells the
    // caller to give up the command.
    return m_db.isOpen() || reopenConnection(true);
}

// Other modules open no dialog. The dialog's result is not looked at here, and the list takes the
// focus back in every case.
void CLedgerDlg::AddRecord()
{
    const int module = AppState::instance().m_nModule;
    if (module == ModulePurchases) {
        CPurchaseRecordDlg dialog(this);
        dialog.m_nMode = RecordDialogBase::AddMode;
        dialog.exec();
    } else if (module == ModuleSales) {
        CSaleRecordDlg dialog(this);
        dialog.m_nMode = RecordDialogBase::AddMode;
        dialog.exec();
    } else if (module == ModuleContacts) {
        CContactDlg dialog(this, CContactDlg::AddMode);
        dialog.exec();
    }
    m_recordList->setFocus();
}

void CLedgerDlg::setRowFromSaved(int row)
{
    // Columns 1 to 8 from the hand-over; user and id stay.
    for (int column = DateColumn; column <= RemarkColumn; ++column) {
        m_recordList->rowModel()->setCellText(row, column, m_strSaved.at(column));
    }
    // Only the texts are replaced, so the colour is worked out again from the same saved texts.
    colourRowFromSaved(row);
}

// Later checks override earlier ones: red replaces black for an unpaid row, and green replaces
// both when the number is negative, so an unpaid row with a negative number shows green.
void CLedgerDlg::colourRowFromSaved(int row)
{
    m_recordList->SetItemColor(row, kBlack);
    if (m_strSaved.at(PaidColumn) == kUnpaid) {
        m_recordList->SetItemColor(row, kRed);
    }
    if (leadingDecimal(m_strSaved.at(NumberColumn)) < 0) {
        m_recordList->SetItemColor(row, kGreen);
    }
}

// Rebuilds the record from the row's texts so it can be compared with the stored one. The date
// goes back to its stored form, and price comes last in the values, not in its column position.
// The record counts as existing because a shown row stands for one.
StoredRecord CLedgerDlg::shownRecord(int row) const
{
    const RecordListModel& model = *m_recordList->rowModel();
    StoredRecord shown;
    shown.exists = true;
    shown.values = {DateText::toStored(ParseListDate(model.text(row, DateColumn))),
                    model.text(row, NameColumn),
                    model.decimalAt(row, NumberColumn),
                    model.decimalAt(row, MoneyColumn),
                    model.text(row, PaidColumn),
                    model.text(row, PersonColumn),
                    model.text(row, RemarkColumn),
                    model.text(row, UserColumn),
                    model.text(row, PriceColumn)};
    return shown;
}

void CLedgerDlg::ModifyRecord()
{
    const AppState& state = AppState::instance();
    if (state.m_strRole == Role::Normal) {
        MessageBox::show(this, QStringLiteral("普通用户无法进行修改操作！"));
        return;
    }
    const CRecordListCtrl* shownList = state.m_nModule == ModuleStock ? m_stockList : m_recordList;
    const int row = shownList->selectionMark();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择您要修改的行!"));
    } else if (isRecordModule(state.m_nModule)) {
        std::unique_ptr<RecordDialogBase> dialog;
        if (state.m_nModule == ModulePurchases) {
            dialog = std::make_unique<CPurchaseRecordDlg>(this);
        } else {
            dialog = std::make_unique<CSaleRecordDlg>(this);
        }
        const CRecordListCtrl* list = m_recordList;
        dialog->m_nMode = RecordDialogBase::ModifyMode;
        // The dialog fields come from the row. m_nPaid is 0 only when the cell reads kPaid, so any
        // other text counts as unpaid.
        dialog->m_nRecordId = list->GetItemText(row, IdColumn).toLongLong();
        dialog->m_tDate = ParseListDate(list->GetItemText(row, DateColumn));
        dialog->m_strName = list->GetItemText(row, NameColumn);
        dialog->m_strNumber = list->GetItemText(row, NumberColumn);
        dialog->m_strPrice = list->GetItemText(row, PriceColumn);
        dialog->m_strMoney = list->GetItemText(row, MoneyColumn);
        dialog->m_nPaid = list->GetItemText(row, PaidColumn) == kPaid ? 0 : 1;
        dialog->m_strPerson = list->GetItemText(row, PersonColumn);
        dialog->m_strRemark = list->GetItemText(row, RemarkColumn);
        const RecordTable table = tableOf(state.m_nModule);
        // The dialog saves only over the record as it is stored now; one another till deleted is gone.
        if (!ensureConnection()) {
            return;
        }
        // The stored record goes into m_opened. On a read error the error is reported and the
        // dialog never opens.
        const QString error = readStoredRecord(m_db.database(), table, dialog->m_nRecordId, &dialog->m_opened);
        if (!error.isEmpty()) {
            reportDatabaseError(this, error);
            return;
        }
        if (!dialog->m_opened.exists) {
            MessageBox::warning(this, QStringLiteral("这条记录已在另一台电脑上被删除。"));
            // The vanished record's row is taken out of the list through followListRow.
            followListRow(table, dialog->m_nRecordId);
            return;
        }
        if (!changedFields(shownRecord(row), dialog->m_opened).isEmpty()) {
            // The list has not caught up with another till's change yet: the dialog shows the record as stored.
            dialog->takeRecordValues(dialog->m_opened);
        }
        if (dialog->exec() == QDialog::Accepted) {
            // The summary moves by what the record's row showed (another till's change may not have reached
            // the row yet) and counts now; the counters by what the record counted in the book before and
            // after the save. The row is found by its record: other tills' changes may have moved it.
            const qint64 id = dialog->m_nRecordId;
            const int shown = shownRowOf(*m_recordList->rowModel(), id);
            // listBefore keeps the dialog's before-share but takes number, money and unpaid from
            // the row as it shows now. Unpaid becomes a flag, so a row marked unpaid with money 0
            // counts as paid here.
            RecordShare listBefore = dialog->m_shareBefore;
            if (shown >= 0) {
                RecordTotals counted;
                countShownRow(*m_recordList->rowModel(), shown, &counted);
                listBefore.number = counted.number;
                listBefore.money = counted.money;
                listBefore.unpaid = counted.unpaid != 0;
                setRowFromSaved(shown);
                // Remembers where the changed row stands, so a later settleListRows can read it
                // again and move it to its sorted place.
                m_changedRows.insert(id, shown);
                SelectListRow(shown);
            }
            settleTotals(table, listBefore, dialog->m_shareBefore, dialog->m_shareAfter, false);
            if (shown < 0) {
                // The row was not found, so the record's current form is read into the list, or
                // the list is filled again.
                followListRow(table, id);
            }
        }
    } else if (state.m_nModule == ModuleContacts) {
        CContactDlg dialog(this, CContactDlg::ModifyMode);
        // The contact's 11 texts go to the dialog, and once it is accepted, m_strSaved[1..11] are
        // written back over them.
        dialog.m_nContactId = m_recordList->GetItemText(row, ContactIdColumn).toLongLong();
        for (int column = 1; column <= 11; ++column) {
            dialog.m_strValues.append(m_recordList->GetItemText(row, column));
        }
        if (dialog.exec() == QDialog::Accepted) {
            // Found again by its id: another till's change may have filled the list again meanwhile.
            const int shown = shownRowOf(*m_recordList->rowModel(), dialog.m_nContactId, ContactIdColumn);
            for (int column = 1; column <= 11 && shown >= 0; ++column) {
                m_recordList->rowModel()->setCellText(shown, column, m_strSaved.at(column));
            }
            // When the contact's row is gone, shown is -1 and SelectListRow ignores it.
            SelectListRow(shown);
        }
    }
    m_recordList->setFocus();
}

// With wholeTable the list statement is replaced by one without a filter (RangeAll for records);
// otherwise the current statement is filled again. Contacts need no summary or counters.
void CLedgerDlg::refillAfterDelete(int module, bool wholeTable)
{
    AppState& state = AppState::instance();
    if (module == ModuleContacts) {
        if (wholeTable) {
            state.m_strListSql = ListStatements::contactList();
        }
        FillContactList();
        return;
    }
    if (wholeTable) {
        state.m_strListSql = ListStatements::recordList(tableOf(module), RangeAll, m_dates);
    }
    state.m_strSummaryRange = m_rangeCombo->currentText();
    state.m_strSummaryProduct = QStringLiteral("所有");
    if (module == ModulePurchases) {
        FillPurchaseList();
    } else {
        FillSaleList();
    }
    UpdateRecordCounts();
    UpdateStatusTexts();
}

bool CLedgerDlg::settleListAfterDelete(int deletedRow, qint64 deletedId)
{
    RecordTotals left;
    RecordTotals arrived;
    // No followed record here, so the left and arrived totals are thrown away.
    return settleListRows(deletedRow, deletedId, 0, &left, &arrived);
}

// Reads the record through the list's statement into a one-row table, then compares its colour and
// columns Date to Id with the shown row. *same stays false when the statement no longer returns
// the record. The return value is false only for an invalid cursor or a read error.
bool CLedgerDlg::shownAsStored(const ListQuery& list, qint64 id, int row, bool* same)
{
    RowCursor cursor(m_db.database(), ListStatements::listRow(list, id));
    if (!cursor.isValid()) {
        return false;
    }
    *same = false;
    if (cursor.next()) {
        RowTable fresh(m_recordList->rowModel()->table().columns());
        RecordTotals ignored;
        const QRgb color = putRecordRow(fresh, fresh.appendRow(), cursor, &ignored);
        *same = m_recordList->rowModel()->itemColor(row).rgb() == color;
        for (int column = DateColumn; column <= IdColumn && *same; ++column) {
            *same = fresh.text(0, column) == m_recordList->rowModel()->text(row, column);
        }
    }
    return cursor.lastError().isEmpty();
}

// Moves rows in place instead of filling the whole list. False means the caller must fill again.
// Every read and check happens before any row is removed, so a false return leaves the rows
// untouched, though *left and *arrived may already hold part of the totals.
bool CLedgerDlg::settleListRows(int deletedRow,
                                qint64 deletedId,
                                qint64 followedId,
                                RecordTotals* left,
                                RecordTotals* arrived)
{
    RecordListModel* model = m_recordList->rowModel();
    const ListQuery list = AppState::instance().m_strListSql;
    // A sorted list or a limited statement is filled again instead.
    const qint64 anyId = deletedId > 0 ? deletedId : followedId;
    if (model->isSorted() || ListStatements::listRow(list, anyId).sql.isEmpty() || !ensureConnection()) {
        return false;
    }
    const int count = m_recordList->GetItemCount();
    // The rows to read again: each changed row where it was put, and the followed record where it shows.
    QHash<qint64, int> reread = m_changedRows;
    // The deleted record's row leaves anyway, so it is not read again.
    reread.remove(deletedId);
    if (followedId > 0 && !reread.contains(followedId)) {
        // A followed record that is not listed gets -1: nothing leaves for it, but a row may
        // arrive if the statement now returns it.
        const int shown = shownRowOf(*model, followedId);
        bool unchanged = false;
        if (shown >= 0 && !shownAsStored(list, followedId, shown, &unchanged)) {
            return false;
        }
        if (unchanged) {
            // This early return leaves m_changedRows as it is, and *left and *arrived unchanged.
            return true; // the list already shows the record as it is (a fill since the change)
        }
        reread.insert(followedId, shown);
    }
    std::vector<int> leaving;
    if (deletedRow >= 0) {
        leaving.push_back(deletedRow);
    }
    RowTable fresh(model->table().columns());
    std::vector<QRgb> colors;
    // For each record: its old row must still hold its id or the whole move is abandoned. Its
    // current row is read if the statement still returns it, and the colour and arrived totals are
    // collected. A record the statement no longer returns (deleted, or out of range) just leaves.
    for (auto it = reread.cbegin(); it != reread.cend(); ++it) {
        if (it.value() >= 0) {
            // Every changed row is where it was put; otherwise the bookkeeping lost track of it.
            if (it.value() >= count || model->integerAt(it.value(), IdColumn) != it.key()) {
                return false;
            }
            leaving.push_back(it.value());
        }
        RowCursor cursor(m_db.database(), ListStatements::listRow(list, it.key()));
        if (!cursor.isValid()) {
            return false;
        }
        if (cursor.next()) {
            colors.push_back(putRecordRow(fresh, fresh.appendRow(), cursor, arrived));
            arrived->count += 1;
        }
        if (!cursor.lastError().isEmpty()) {
            return false;
        }
    }
    // The rows that leave are counted while they are still in the model.
    for (auto it = reread.cbegin(); it != reread.cend(); ++it) {
        if (it.value() >= 0) {
            countShownRow(*model, it.value(), left);
        }
    }
    // Sorting high to low and dropping duplicates lets each removal leave the lower positions
    // valid. For example, {3, 7, 3} becomes {7, 3}, and firstTouched is 3, the last entry.
    std::sort(leaving.begin(), leaving.end(), std::greater<int>());
    leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
    // Numbers before the first row that left or arrived stay as they are.
    int firstTouched = leaving.empty() ? count : leaving.back();
    for (const int position : leaving) {
        model->removeRowAt(position, -1);
    }
    // The rows left are in the statement's order ("date", then id); each re-read row goes where it sorts.
    for (int i = 0; i < fresh.rowCount(); ++i) {
        const std::pair<qint64, qint64> key(fresh.integer(i, DateColumn), fresh.integer(i, IdColumn));
        int low = 0;
        int high = m_recordList->GetItemCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const std::pair<qint64, qint64> there(model->integerAt(middle, DateColumn),
                                                  model->integerAt(middle, IdColumn));
            if (there < key) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        model->insertRowAt(low, fresh, i, colors[size_t(i)]);
        firstTouched = std::min(firstTouched, low);
    }
    // Rows from firstTouched on are numbered again. Every changed row now stands where a fill
    // would put it, so the changed-row record starts over.
    model->renumber(0, firstTouched);
    m_changedRows.clear();
    return true;
}

void CLedgerDlg::fillAfterDelete(int module, const RecordShare& before)
{
    const RecordTable table = tableOf(module);
    if (table == RecordTable::Purchases) {
        FillPurchaseList();
    } else {
        FillSaleList();
    }
    // The counters follow from the deleted record alone.
    if (before.known && m_bTableTotalsKnown) {
        // Index 0 holds purchase counters and index 1 sales. Without a known share or known
        // counters, they are counted again from the book.
        m_tableTotals[table == RecordTable::Purchases ? 0 : 1].apply(before, RecordShare::absent(), false);
        showTableTotals();
    } else {
        UpdateRecordCounts();
    }
    UpdateStatusTexts();
}

void CLedgerDlg::DeleteRecords()
{
    const int module = AppState::instance().m_nModule;
    if (AppState::instance().m_strRole == Role::Normal) {
        MessageBox::show(this, QStringLiteral("普通用户无法进行删除操作！"));
        return;
    }
    const QList<int> selected = m_recordList->selectedRowNumbers();
    if (selected.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("请选择要删除的行!"));
        m_recordList->setFocus();
        return;
    }
    const bool deletable = isRecordModule(module) || module == ModuleContacts;

    // Deletes the record of one row; false when the user kept it, the engine refused or another till
    // changed or deleted it since the list showed it (said here; the list is then brought up to date).
    RecordShare before;
    auto deleteRow = [&](int row, bool* stop) {
        *stop = false;
        if (!ensureConnection()) {
            *stop = true;
            return false;
        }
        if (module == ModuleContacts) {
            // Deleted only as the row shows it: another till may have changed or deleted it since.
            const qint64 id = m_recordList->GetItemText(row, ContactIdColumn).toLongLong();
            QStringList shown;
            for (int column = 1; column <= 11; ++column) {
                shown.append(m_recordList->GetItemText(row, column));
            }
            BookConnection db;
            if (!openBookOrReport(this, &db)) {
                *stop = true;
                return false;
            }
            // The row's texts are handed over so the contact is deleted only if it is stored as
            // shown. On ChangedMeanwhile the contact list is filled again.
            const CatalogOutcome outcome = CatalogOperations::deleteContact(db.database(), id, shown);
            db.close();
            if (outcome.refused(Outcome::ChangedMeanwhile)) {
                MessageBox::warning(this,
                                    QStringLiteral("第 %1 条记录没有删除。\n").arg(row + 1) + outcome.change
                                        + QStringLiteral("\n\n列表现在显示它的当前内容。"));
                FillContactList();
            }
            const bool done = !reportIfFailed(this, outcome) && outcome.done();
            *stop = !done;
            return done;
        }
        if (module == ModulePurchases) {
            const QString name = m_recordList->GetItemText(row, NameColumn);
            // A purchase record whose product name already appears in any sale record needs a
            // second confirmation. A query error or a "no" stops.
            QVariant sold;
            const QString error
                = queryFirstValue(m_db.database(), RecordStatements::anyRecordOf(RecordTable::Sales, name), &sold);
            if (!error.isEmpty()) {
                reportDatabaseError(this, error);
                *stop = true;
                return false;
            }
            if (sold.isValid()
                && !MessageBox::askYesNo(
                    this,
                    QStringLiteral("商品“%1”已存在销售记录，删除该商品的记录会引起库存情况的紊乱，是否继续？")
                        .arg(name))) {
                *stop = true;
                return false;
            }
        }
        const qint64 id = m_recordList->GetItemText(row, IdColumn).toLongLong();
        RecordOutcome outcome;
        // On ChangedMeanwhile, changeShownRecord has already said why and followed the row, so no
        // further list work is done here.
        if (!changeShownRecord(
                row,
                QStringLiteral("删除"),
                [&](const QSqlDatabase& db, const StoredRecord& shown) {
                    return RecordOperations::deleteRecord(
                        db, tableOf(module), id, shown, recordListOf(tableOf(module)));
                },
                &outcome)) {
            *stop = true;
            return false;
        }
        before = outcome.before;
        return true;
    };

    if (selected.size() == 1) {
        // The marked row is preferred to the first selected one, so the number the user confirms
        // is the row that gets deleted.
        const int row = m_recordList->selectionMark() >= 0 ? m_recordList->selectionMark() : selected.first();
        if (!MessageBox::askYesNo(this, QStringLiteral("真的要删除第 %1 条记录吗？").arg(row + 1))) {
            m_recordList->setFocus();
            return;
        }
        // Modules other than records and contacts still ask for confirmation, then do nothing.
        if (!deletable) {
            m_recordList->setFocus();
            return;
        }
        const qint64 id = m_recordList->GetItemText(row, IdColumn).toLongLong();
        bool stop = false;
        if (!deleteRow(row, &stop)) {
            return;
        }
        if (isRecordModule(module)) {
            AppState& state = AppState::instance();
            state.m_strSummaryRange = m_rangeCombo->currentText();
            state.m_strSummaryProduct = QStringLiteral("所有");
            // The row leaves the list and the rows changed since the fill take the places a fill gives
            // them; the summary and counters follow from the record alone. A list that limits its rows
            // (最近20条) takes in another record instead: its few rows are read again.
            if (settleListAfterDelete(row, id)) {
                RecordChanged(tableOf(module), before, 0, true);
            } else {
                fillAfterDelete(module, before);
            }
        } else {
            refillAfterDelete(module, false);
        }
        // The same position is selected again, and it now holds the next row. For example,
        // deleting row 4 of 5 leaves 4 rows, so row 3 is selected.
        const int count = m_recordList->GetItemCount();
        if (count > 0) {
            SelectListRow(row >= count ? count - 1 : row);
        }
        m_recordList->setFocus();
        return;
    }

    if (!MessageBox::askYesNo(this, QStringLiteral("真的要删除所选中的多条记录吗？"))) {
        m_recordList->scrollToBottom();
        m_recordList->setFocus();
        return;
    }
    if (deletable) {
        // The rows are walked from the end of the selection, and the list is not touched between
        // successful deletions.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
            bool stop = false;
            deleteRow(*it, &stop);
            if (stop) {
                break;
            }
        }
        // The list shows the whole table afterwards, also when a refusal stopped the deletion part-way,
        // so that it never shows records that are gone.
        refillAfterDelete(module, true);
    }
    m_recordList->scrollToBottom();
    m_recordList->setFocus();
}

// The change runs on its own BookConnection, closed before any message. *outcome is filled even
// when false is returned. Apart from ChangedMeanwhile, false means reportIfFailed reported a
// failure.
bool CLedgerDlg::changeShownRecord(
    int row,
    const QString& action,
    const std::function<RecordOutcome(const QSqlDatabase&, const StoredRecord& shown)>& change,
    RecordOutcome* outcome)
{
    const RecordTable table = tableOf(AppState::instance().m_nModule);
    const qint64 id = m_recordList->GetItemText(row, IdColumn).toLongLong();
    const StoredRecord shown = shownRecord(row);
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return false;
    }
    *outcome = change(db.database(), shown);
    db.close();
    if (outcome->refused(Outcome::ChangedMeanwhile)) {
        MessageBox::warning(this,
                            QStringLiteral("第 %1 条记录没有%2。").arg(row + 1).arg(action) + QLatin1Char('\n')
                                + describeRecordChange(shown, outcome->current)
                                + QStringLiteral("\n\n列表现在显示它的当前内容。"));
        followListRow(table, id);
        return false;
    }
    return !reportIfFailed(this, *outcome);
}

void CLedgerDlg::TogglePaid()
{
    const QList<int> selected = m_recordList->selectedRowNumbers();
    const int module = AppState::instance().m_nModule;
    if (selected.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("请选择要修改的行!"));
        m_recordList->setFocus();
        return;
    }
    if (!isRecordModule(module) || !ensureConnection()) {
        m_recordList->setFocus();
        return;
    }
    const RecordTable table = tableOf(module);
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        const int row = *it;
        // Each row flips on its own: kPaid becomes kUnpaid, and any other text becomes kPaid.
        const bool nowPaid = m_recordList->GetItemText(row, PaidColumn) != kPaid;
        const QString text = nowPaid ? kPaid : kUnpaid;
        const qint64 id = m_recordList->GetItemText(row, IdColumn).toLongLong();
        RecordOutcome outcome;
        if (!changeShownRecord(
                row,
                QStringLiteral("改变付否"),
                [&](const QSqlDatabase& db, const StoredRecord& shown) {
                    return RecordOperations::setPaid(db, table, id, shown, text, recordListOf(table));
                },
                &outcome)) {
            // The first refusal ends the loop, and the rows already toggled stay changed.
            break;
        }
        // The colour depends only on the new paid state, black or red, whatever the row showed
        // before.
        m_recordList->SetItemColor(row, nowPaid ? kBlack : kRed);
        m_recordList->rowModel()->setCellText(row, PaidColumn, text);
        m_changedRows.insert(id, row);
        // The unpaid total follows the toggle, so the summary never shows a total the list contradicts.
        settleTotals(table, outcome.before, outcome.before, outcome.after, false);
    }
    m_recordList->setFocus();
}

void CLedgerDlg::AppendSavedRecord(qint64 newId)
{
    const int module = AppState::instance().m_nModule;
    if (module == ModuleContacts) {
        // A contact row takes m_strSaved[0..11] with the id appended at 12 (ContactIdColumn); a
        // record row takes [0..9] with the id at 10 (IdColumn). Index 0 is then replaced by the
        // row number, so m_strSaved must hold at least that many texts.
        const int row = m_recordList->GetItemCount();
        QStringList texts = m_strSaved.mid(0, 12);
        texts[0] = QString::number(row + 1);
        texts.append(QString::number(newId));
        m_recordList->rowModel()->appendRow(texts);
        m_recordList->SetItemColor(row, kBlack);
        return;
    }
    if (!isRecordModule(module)) {
        return;
    }
    const int row = m_recordList->GetItemCount();
    QStringList texts = m_strSaved.mid(0, 10);
    texts[0] = QString::number(row + 1);
    texts.append(QString::number(newId));
    m_recordList->rowModel()->appendRow(texts);
    colourRowFromSaved(row);
    // The row goes last rather than in its sorted place, so it is recorded as changed for
    // settleListRows.
    m_changedRows.insert(newId, row);
}

int CLedgerDlg::RecordRowCount() const
{
    return m_recordList->GetItemCount();
}

void CLedgerDlg::SelectListRow(int row)
{
    // Negative or too-large rows, such as -1 from a failed search, are ignored.
    if (row < 0 || row >= m_recordList->GetItemCount()) {
        return;
    }
    const QModelIndex index = m_recordList->model()->index(row, 0);
    m_recordList->scrollTo(index, QAbstractItemView::EnsureVisible);
    m_recordList->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CLedgerDlg::SalesRecorded(const QList<qint64>& ids)
{
    // Each record joins the window as a sale saved in the sale dialog does: its row last in the sale list,
    // the summary and the counters moved by what it counts. The records and their shares are read in one
    // go for the whole receipt. A record that cannot be read back fills the list again.
    const bool listShown = AppState::instance().m_nModule == ModuleSales;
    QHash<qint64, StoredRecord> records;
    QHash<qint64, RecordShare> shares;
    // The records themselves are read only while the sale list is shown; the shares are always
    // read. Any read failure while the list is shown means a refill.
    const bool read
        = ensureConnection()
          && (!listShown || readStoredRecords(m_db.database(), RecordTable::Sales, ids, &records).isEmpty())
          && readRecordShares(m_db.database(), RecordTable::Sales, recordListOf(RecordTable::Sales), ids, &shares)
                 .isEmpty();
    bool refill = listShown && !read;
    for (const qint64 id : ids) {
        // Once refill is set, the remaining ids add neither rows nor totals; the recount below
        // covers them.
        if (listShown && !refill) {
            const StoredRecord record = records.value(id);
            if (record.exists) {
                const QStringList texts = {DateText::displayFromStored(record.date()),
                                           record.name(),
                                           record.number(),
                                           record.unitPrice(),
                                           record.money(),
                                           record.paid(),
                                           record.person(),
                                           record.remark(),
                                           record.user()};
                for (int i = 0; i < texts.size(); ++i) {
                    // i = 0..8 fills m_strSaved[1..9], Date to User in column order, before
                    // AppendSavedRecord copies it into the row.
                    m_strSaved[i + 1] = texts.at(i);
                }
                AppendSavedRecord(id);
            } else {
                refill = true;
            }
        }
        if (!refill) {
            // Shares that could not be read stay unknown: the totals are then counted again.
            const RecordShare after = read ? shares.value(id) : RecordShare();
            settleTotals(RecordTable::Sales, RecordShare::absent(), RecordShare::absent(), after, false);
        }
    }
    if (refill) {
        FillSaleList();
        UpdateRecordCounts();
        UpdateStatusTexts();
    } else if (listShown && RecordRowCount() > 0) {
        // The last row is the newest appended sale.
        SelectListRow(RecordRowCount() - 1);
    }
}

void CLedgerDlg::OpenCheckout()
{
    // Without a connection the checkout dialog is not opened, and the list keeps whatever focus it
    // had.
    if (!ensureConnection()) {
        return;
    }
    CCheckoutDlg checkout(this);
    checkout.exec();
    m_recordList->setFocus();
}
