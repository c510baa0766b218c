/*
 * A dialog that lists the closed shift reports between two chosen days in a ShiftListModel table.
 * Changing either date reads the list again from the book. Enter or a double click opens the
 * selected report in a modal CShiftReportDlg, which shows it and prints it.
 */
#include "counter/CShiftHistoryDlg.h"

#include "controls/MessageBox.h"
#include "counter/CShiftReportDlg.h"
#include "counter/ShiftListModel.h"
#include "db/BookDatabase.h"
#include "ledger/ShiftOperations.h"
#include "state/Clock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

CShiftHistoryDlg::CShiftHistoryDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("日结历史"));
    resize(860, 480);
    const QDate today = Clock::now().date();
    // The range opens at the last 30 days up to today by the clock.
    m_fromEdit = new QDateEdit(today.addDays(-30), this);
    m_toEdit = new QDateEdit(today, this);
    for (QDateEdit* edit : {m_fromEdit, m_toEdit}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        // Each date change reloads at once, so the list always matches both edits.
        connect(edit, &QDateEdit::dateChanged, this, &CShiftHistoryDlg::ShowReports);
    }
    m_model = new ShiftListModel(this);
    m_reportView = new QTableView(this);
    m_reportView->setModel(m_model);
    m_reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_reportView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_reportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_reportView->verticalHeader()->hide();
    m_reportView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_reportView->horizontalHeader()->setStretchLastSection(true);
    auto* keys = new QLabel(QStringLiteral("回车 查看并打印选中的日结单　Esc 关闭"), this);
    keys->setStyleSheet(QStringLiteral("color: #555;"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日结日期从："), this));
    top->addWidget(m_fromEdit);
    top->addWidget(new QLabel(QStringLiteral("到："), this));
    top->addWidget(m_toEdit);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_reportView, 1);
    layout->addWidget(keys);
    connect(m_reportView, &QTableView::doubleClicked, this, &CShiftHistoryDlg::OpenChosen);
    ShowReports();
    m_reportView->setFocus();
}

// On a failed open or read the list is emptied instead of keeping reports from the previous range;
// the error has already been reported to the user.
void CShiftHistoryDlg::ShowReports()
{
    QList<ShiftReport> reports;
    BookConnection db;
    if (openBookOrReport(this, &db)) {
        const QString error
            = ShiftOperations::closedReports(db.database(), m_fromEdit->date(), m_toEdit->date(), &reports);
        if (!error.isEmpty()) {
            reportDatabaseError(this, error);
        }
    }
    m_model->setReports(reports);
    if (!reports.isEmpty()) {
        // The last row is selected, so Enter opens the last report of the list without moving the
        // cursor.
        m_reportView->selectRow(int(reports.size()) - 1);
    }
}

// Does nothing when no row is current. The report is taken from the model's list by row, so the
// model rows must stay in the same order as that list.
void CShiftHistoryDlg::OpenChosen()
{
    const QModelIndex current = m_reportView->currentIndex();
    if (!current.isValid()) {
        return;
    }
    CShiftReportDlg report(m_model->reports().at(current.row()), this);
    report.exec();
}

void CShiftHistoryDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the chosen report instead of reaching QDialog's default handling; other keys,
    // Esc among them, pass on.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OpenChosen();
        return;
    }
    QDialog::keyPressEvent(event);
}
