#pragma once

#include <QDialog>

class QDateEdit;
class QTableView;
class ShiftListModel;

// 日结历史: the Z reports of the book closed between two days, every till's; Enter (or a double click)
// shows the chosen one to print again. Reports are read only: nothing here changes them.
class CShiftHistoryDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CShiftHistoryDlg(QWidget* parent);

    QDateEdit* m_fromEdit = nullptr;
    QDateEdit* m_toEdit = nullptr;
    QTableView* m_reportView = nullptr;

    // Lists the reports of the days chosen.
    void ShowReports();
    // Shows the chosen report.
    void OpenChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ShiftListModel* m_model = nullptr;
};
