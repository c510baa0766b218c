/*
 * Collects titled pages while fewer than MaxPages are held, then adds them all as tabs at once and
 * selects the first.
 */
#include "records/CDetailTabCtrl.h"

CDetailTabCtrl::CDetailTabCtrl(QWidget* parent)
    : QTabWidget(parent)
{
}

bool CDetailTabCtrl::AddPage(const QString& title, QWidget* page)
{
    if (m_pages.size() >= MaxPages) {
        return false;
    }
    m_pages.append({title, page});
    return true;
}

void CDetailTabCtrl::Activate()
{
    for (const auto& [title, page] : std::as_const(m_pages)) {
        addTab(page, title);
    }
    setCurrentIndex(0);
}
