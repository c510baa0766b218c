// Import of products, contacts and records from a spreadsheet.
#include "mainwnd/CLedgerDlg.h"

#include "books/CImportDlg.h"
#include "controls/MessageBox.h"
#include "db/BookChanges.h"
#include "import/ImportFields.h"
#include "import/ImportRights.h"
#include "state/AppState.h"

void CLedgerDlg::ImportData(bool fromList)
{
    if (!m_bLoggedIn) {
        return;
    }
    const AppState& state = AppState::instance();
    const QList<ImportBatch::Kind> allowed = ImportRights::kindsFor(state.m_strRole);
    ImportBatch::Kind kind = ImportBatch::Purchases;
    switch (state.m_nModule) {
    case ModuleSales:
        kind = ImportBatch::Sales;
        break;
    case ModuleStock:
        kind = ImportBatch::Products;
        break;
    case ModuleContacts:
        kind = ImportBatch::Contacts;
        break;
    default:
        break;
    }
    if (!allowed.contains(kind)) {
        if (fromList) {
            MessageBox::warning(this,
                                QStringLiteral("%1不能导入%2。").arg(state.m_strRole, ImportFields::kindTitle(kind)));
            return;
        }
        kind = allowed.first();
    }
    CImportDlg dialog(this, state.m_strUserName, state.m_strRole, kind, fromList);
    // The list of what was imported comes up; otherwise what the import wrote is read back as a change of
    // the whole book.
    connect(&dialog, &CImportDlg::imported, this, [this](int imported) {
        m_bTableTotalsKnown = false; // the counters are read again with the list
        switch (imported) {
        case ImportBatch::Purchases:
            ShowPurchases();
            break;
        case ImportBatch::Sales:
            ShowSales();
            break;
        case ImportBatch::Contacts:
            ShowContacts();
            break;
        default:
            FollowOtherTill(BookChange());
            break;
        }
    });
    dialog.exec();
}
