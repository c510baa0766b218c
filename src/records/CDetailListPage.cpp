/*
 * Shows one product's purchase or sale records. The constructor sets up ten columns, with the date
 * heading chosen by table. Fill, called after the owner has set the product name and the range
 * texts, queries the book and loads every row into the sortable list in one step. Without a name
 * it only clears the list.
 */
#include "records/CDetailListPage.h"

#include "config/Numbers.h"
#include "controls/CSortListCtrl.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/DateText.h"
#include "db/RecordStatements.h"
#include "db/RowCursor.h"
#include "state/AppState.h"

namespace
{
// These are column positions in the cursor's row, not in the list: the unit price is read from 9
// but shown fourth.
enum RecordColumn {
    ColId = 0,
    ColDate = 1,
    ColName = 2,
    ColNumber = 3,
    ColMoney = 4,
    ColPaid = 5,
    ColPerson = 6,
    ColRemark = 7,
    ColUser = 8,
    ColUnitPrice = 9,
};

// A stored number as the engine would write it: no trailing zeros.
QString numberText(double value)
{
    // 'g' with 15 significant digits drops trailing zeros: 12.50 gives "12.5" and 3.0 gives "3".
    return QString::number(value, 'g', 15);
}
} // namespace

CDetailListPage::CDetailListPage(RecordTable table, QWidget* parent)
    : QWidget(parent)
    , m_list(new CSortListCtrl(this))
    , m_table(table)
{
    const bool sales = table == RecordTable::Sales;
    // Only 序号 and 单价 get a numeric cell kind; 数量 and 总金额 are stored as text.
    m_list->ResetColumns({{QStringLiteral("序号"), 43, Qt::AlignLeft, CellKind::Integer},
                          {sales ? QStringLiteral("销售日期") : QStringLiteral("进货日期"), 100},
                          {QStringLiteral("商品名称"), 90},
                          {QStringLiteral("数量"), 60, Qt::AlignRight},
                          {QStringLiteral("单价"), 60, Qt::AlignRight, CellKind::Decimal},
                          {QStringLiteral("总金额(元)"), 70, Qt::AlignRight},
                          {QStringLiteral("付否"), 43},
                          {QStringLiteral("联系人"), 70},
                          {QStringLiteral("备注"), 80},
                          {QStringLiteral("记录人"), 66}});
    m_list->setGeometry(6, 6, 656, 460);
    setMinimumSize(668, 472);
}

void CDetailListPage::Fill()
{
    // The list is cleared first, so any early return leaves it empty.
    m_list->DeleteAllItems();
    // Without a product (no row was chosen) there is nothing to show.
    if (m_strName.isEmpty()) {
        return;
    }
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    // The range texts are parsed back to days; the dated flag from AppState decides whether the
    // range restricts the records.
    const ListQuery statement = RecordStatements::productRecords(m_table,
                                                                 m_strName,
                                                                 AppState::instance().m_bQueryDated,
                                                                 DateText::parseRangeDay(m_strRangeStart),
                                                                 DateText::parseRangeDay(m_strRangeEnd));
    RowCursor cursor(db.database(), statement);
    if (!cursor.isValid()) {
        reportDatabaseError(this, cursor.lastError());
        return;
    }
    // Rows are built in a separate table with the list's columns and handed over in one call to
    // SetRows at the end.
    RowTable rows(m_list->rowModel()->table().columns());
    while (cursor.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, cursor.integer(ColId));
        const QDate day = DateText::fromStored(cursor.text(ColDate)).date();
        rows.setText(row, 1, QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day()));
        rows.setTextUtf8(row, 2, cursor.utf8(ColName));
        rows.setText(row, 3, numberText(cursor.number(ColNumber)));
        // List column 4 is 单价, taken from cursor column 9 with leadingDecimal applied to the
        // stored text.
        rows.setDecimal(row, 4, leadingDecimal(cursor.utf8(ColUnitPrice)));
        rows.setText(row, 5, numberText(cursor.number(ColMoney)));
        rows.setTextUtf8(row, 6, cursor.utf8(ColPaid));
        rows.setTextUtf8(row, 7, cursor.utf8(ColPerson));
        rows.setTextUtf8(row, 8, cursor.utf8(ColRemark));
        rows.setTextUtf8(row, 9, cursor.utf8(ColUser));
    }
    // An error during iteration is reported after the loop; the rows read before it are still
    // shown.
    if (!cursor.lastError().isEmpty()) {
        reportDatabaseError(this, cursor.lastError());
    }
    m_list->SetRows(std::move(rows));
}
