#pragma once

#include <QDialog>

class CDetailListPage;
class CDetailTabCtrl;

// "详细记录": the sales and the purchases behind one row of the stock or profit list, on two tabs
// ("销售详细表" first). Read-only; Enter does not close it.
class CDetailRecordsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDetailRecordsDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog is shown.
    QString m_strName;
    QString m_strRangeStart;
    QString m_strRangeEnd;

    CDetailTabCtrl* m_tabs = nullptr;
    CDetailListPage* m_salePage = nullptr;
    CDetailListPage* m_purchasePage = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bInitialised = false;
};
