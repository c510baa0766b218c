/*
 * A two-tab dialog showing one product's sales and purchases. The caller sets the name and range
 * texts, and the first show copies them into both pages and fills them.
 */
#include "records/CDetailRecordsDlg.h"

#include "records/CDetailListPage.h"
#include "records/CDetailTabCtrl.h"

#include <QKeyEvent>
#include <QVBoxLayout>

CDetailRecordsDlg::CDetailRecordsDlg(QWidget* parent)
    : QDialog(parent)
    , m_tabs(new CDetailTabCtrl(this))
    , m_salePage(new CDetailListPage(RecordTable::Sales))
    , m_purchasePage(new CDetailListPage(RecordTable::Purchases))
{
    setWindowTitle(QStringLiteral("详细记录"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tabs);
    m_tabs->AddPage(QStringLiteral("销售详细表"), m_salePage);
    m_tabs->AddPage(QStringLiteral("进货详细表"), m_purchasePage);
    m_tabs->Activate();
}

void CDetailRecordsDlg::showEvent(QShowEvent* event)
{
    // The pages are filled once, when the dialog first appears with what the caller set.
    if (!m_bInitialised) {
        // The flag is set before filling, so later shows never re-query; values changed after the
        // first show are not seen.
        m_bInitialised = true;
        for (CDetailListPage* page : {m_salePage, m_purchasePage}) {
            page->m_strName = m_strName;
            page->m_strRangeStart = m_strRangeStart;
            page->m_strRangeEnd = m_strRangeEnd;
            page->Fill();
        }
    }
    QDialog::showEvent(event);
}

void CDetailRecordsDlg::keyPressEvent(QKeyEvent* event)
{
    // Only the close box or Escape closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
