// Following what other tills change in a book on a server: the server announces each change, and the
// window brings its list, summary line and counters up to date.
#include "mainwnd/CLedgerDlg.h"

#include "controls/MessageBox.h"
#include "db/BookChanges.h"
#include "db/EngineError.h"
#include "db/ListQuery.h"
#include "db/ListStatements.h"
#include "db/ServerBook.h"
#include "state/AppState.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

CLedgerDlg::ListReading::ListReading(CLedgerDlg* window)
    : m_window(window)
{
    ++m_window->m_nListReaders;
}

CLedgerDlg::ListReading::~ListReading()
{
    if (--m_window->m_nListReaders == 0 && m_window->m_bFollowPending) {
        m_window->m_bFollowPending = false;
        QTimer::singleShot(0, m_window, [window = m_window] { window->FollowOtherTill(BookChange()); });
    }
}

void CLedgerDlg::FollowOtherTill(const BookChange& change)
{
    if (m_nListReaders > 0) {
        m_bFollowPending = true;
        return;
    }
    if (!m_bLoggedIn) {
        if (change.kind == BookChange::WholeBook || change.table == QLatin1String("USER")) {
            FillUserCombo(); // the login panel offers the users the book has now
        }
        return;
    }
    const int module = AppState::instance().m_nModule;
    const auto refillScreen = [this, module] {
        if (module == ModuleChart) {
            RefreshCharts();
        } else if (module != ModuleNone) {
            fillModuleList(module);
        }
    };
    const bool purchases = change.table == QLatin1String("BUY_IN");
    const bool sales = change.table == QLatin1String("SALE_OUT");
    if (change.kind == BookChange::WholeBook || (change.kind == BookChange::Emptied && (purchases || sales))) {
        followOwnAccount();
        if (m_bLoggedIn) {
            UpdateRecordCounts();
            UpdateStatusTexts();
            refillScreen();
        }
        return;
    }
    if (purchases || sales) {
        // The counters move by what the record counted before and after, as for the window's own changes;
        // the list on screen is read again when it shows that table, or the stock and profit it feeds.
        const int table = purchases ? 0 : 1;
        if (m_bTableTotalsKnown) {
            m_tableTotals[table].apply(change.before, change.after, false);
            showTableTotals();
        } else {
            UpdateRecordCounts();
        }
        UpdateStatusTexts();
        if ((purchases && module == ModulePurchases) || (sales && module == ModuleSales)) {
            followListRow(purchases ? RecordTable::Purchases : RecordTable::Sales, change.id);
        } else if (module == ModuleStock || module == ModuleProfit || module == ModuleChart) {
            refillScreen(); // sums over every record of a product or month
        }
        return;
    }
    if (change.table == QLatin1String("USER")) {
        followOwnAccount();
    } else if (change.table == QLatin1String("ADDRESS") && module == ModuleContacts) {
        refillScreen();
    }
}

void CLedgerDlg::followListRow(RecordTable table, qint64 id)
{
    // The record's row leaves and its current form stands where a fill puts it, as after the window's own
    // delete; the summary moves by what the rows counted before and after. A list that cannot follow one
    // record (sorted, limited to the latest records, unreadable) is filled again.
    const ListQuery list = AppState::instance().m_strListSql;
    RecordTotals left;
    RecordTotals arrived;
    if (id <= 0 || !settleListRows(-1, 0, id, &left, &arrived)) {
        table == RecordTable::Purchases ? FillPurchaseList() : FillSaleList();
        return;
    }
    if (m_listTotalsOf == list) {
        m_listTotals.count += arrived.count - left.count;
        m_listTotals.number += arrived.number - left.number;
        m_listTotals.money += arrived.money - left.money;
        m_listTotals.unpaid += arrived.unpaid - left.unpaid;
        m_strSummary = recordSummary(table, true, m_listTotals);
        showSummary(m_strSummary);
    } else {
        sumRecordList(table, true);
    }
}

void CLedgerDlg::followOwnAccount()
{
    AppState& state = AppState::instance();
    BookConnection db;
    QSqlQuery user;
    // Only the role is read: on a guarded book a user who is no administrator may not read the passwords.
    const bool opened = OpenBookDatabase(&db);
    const bool read = opened && runQuery(db.database(), UserStatements::roleOf(state.m_strUserName), &user);
    // On a guarded book a deleted user's login is gone, or has lost every right while it is connected.
    const bool loginGone
        = ServerBook::usesUserLogins(state.m_strBookName)
          && (opened ? !read && EngineError::isPermissionDenied(user.lastError()) : db.passwordRefused());
    if (!read && !loginGone) {
        return; // the book cannot be read now: the next action says why
    }
    if (loginGone || !user.next()) {
        // Deleted on another till: nobody is logged in here any more.
        const QString name = state.m_strUserName;
        user = QSqlQuery();
        db.close();
        logOut();
        MessageBox::warning(this, QStringLiteral("用户“%1”已在另一台电脑上被删除，请重新登录。").arg(name));
        return;
    }
    const QString power = user.value(0).toString();
    if (power != state.m_strRole) {
        state.m_strRole = power;
        setCaptionForUser(); // the caption names the role
        followOwnRole();
        if (state.m_strRole == Role::Admin) {
            applyRoleMenu();
        }
    }
}
