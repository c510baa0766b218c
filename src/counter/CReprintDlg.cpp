/*
 * Finds a stored receipt and prints it again marked 重印. ShowDay fills the list with one day's
 * receipts and selects the latest. PrintChosen prints the typed number or, with none typed, the
 * list's current row. The number field keeps the focus throughout. eventFilter turns its arrow
 * keys into moves of the list's selection and its page keys into a change of day, which reloads
 * the list through the date edit's signal.
 */
#include "counter/CReprintDlg.h"

#include "controls/MessageBox.h"
#include "counter/ReceiptListModel.h"
#include "counter/ReceiptPrinter.h"
#include "db/BookDatabase.h"
#include "ledger/CheckoutOperations.h"
#include "state/Clock.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

CReprintDlg::CReprintDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("重印收据"));
    resize(640, 400);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dateEdit->setCalendarPopup(true);
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setPlaceholderText(QStringLiteral("收据号，或在下面的列表中选择"));
    m_model = new ReceiptListModel(this);
    m_receiptView = new QTableView(this);
    m_receiptView->setModel(m_model);
    m_receiptView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_receiptView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_receiptView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list never takes the focus, so every key reaches the number field and its event filter.
    // Selecting by mouse and double-clicking still work.
    m_receiptView->setFocusPolicy(Qt::NoFocus);
    m_receiptView->verticalHeader()->hide();
    m_receiptView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_receiptView->horizontalHeader()->setStretchLastSection(true);
    auto* keys = new QLabel(QStringLiteral("回车 打印　↑↓ 选择　PgUp/PgDn 前一天/后一天　Esc 关闭"), this);
    keys->setStyleSheet(QStringLiteral("color: #555;"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(m_dateEdit);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("收据号："), this));
    top->addWidget(m_numberEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_receiptView, 1);
    layout->addWidget(keys);

    m_numberEdit->installEventFilter(this);
    connect(m_numberEdit, &QLineEdit::returnPressed, this, &CReprintDlg::PrintChosen);
    connect(m_dateEdit, &QDateEdit::dateChanged, this, &CReprintDlg::ShowDay);
    // A double-click selects the row first because PrintChosen reads the current row, though a
    // typed number still takes precedence.
    connect(m_receiptView, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        selectRow(index.row());
        PrintChosen();
    });
    const QDate today = Clock::now().date();
    m_dateEdit->setDate(today);
    if (m_model->rowCount() == 0) {
        ShowDay(today); // setDate does not signal a date it already holds
    }
    m_numberEdit->setFocus();
}

void CReprintDlg::ShowDay(const QDate& day)
{
    QList<ReceiptContents> receipts;
    BookConnection db;
    // When the book will not open, the list is emptied rather than left showing another day.
    if (openBookOrReport(this, &db)) {
        const QString error = CheckoutOperations::receiptsOfDay(db.database(), day, &receipts);
        if (!error.isEmpty()) {
            reportDatabaseError(this, error);
        }
    }
    m_model->setReceipts(receipts);
    // With no receipts this passes -1, which selectRow ignores.
    selectRow(int(receipts.size()) - 1); // the latest first: a copy is mostly asked for just after a sale
}

void CReprintDlg::selectRow(int row)
{
    // Rows out of range are ignored. Both the selection and the current index are set, because
    // PrintChosen reads the current index.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    m_receiptView->selectRow(row);
    m_receiptView->setCurrentIndex(m_model->index(row, 0));
    m_receiptView->scrollTo(m_model->index(row, 0));
}

void CReprintDlg::PrintChosen()
{
    const QString typed = m_numberEdit->text().trimmed();
    qint64 number = 0;
    if (!typed.isEmpty()) {
        bool ok = false;
        number = typed.toLongLong(&ok);
        // Only a positive whole number counts as a receipt number. Anything else is selected in
        // the field for retyping.
        if (!ok || number <= 0) {
            MessageBox::warning(this, QStringLiteral("“%1”不是收据号。").arg(typed));
            m_numberEdit->selectAll();
            return;
        }
    } else if (m_receiptView->currentIndex().isValid()) {
        number = m_model->receipts().at(m_receiptView->currentIndex().row()).number;
    } else {
        MessageBox::warning(this, QStringLiteral("请输入收据号，或在列表中选择一张收据。"));
        return;
    }
    // Settings are loaded afresh for each print, so changes saved in the meantime apply.
    const QString failure = ReceiptPrinter::printStored(ReceiptPrinterSettings::load(), number, QStringLiteral("重印"));
    if (!failure.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("收据没有打印出来：%1").arg(failure));
        return;
    }
    // The field is cleared only after a successful print, so a failed one can be retried with
    // Enter.
    m_numberEdit->clear();
}

bool CReprintDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_numberEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int row = m_receiptView->currentIndex().isValid() ? m_receiptView->currentIndex().row() : -1;
            // With no current row, Down picks row 0 and Up clamps to row 0. The clamp keeps the
            // arrows from moving past either end of the list.
            selectRow(std::clamp(row + (key->key() == Qt::Key_Up ? -1 : 1), 0, m_model->rowCount() - 1));
            return true;
        }
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Changing the date emits dateChanged, which reloads the list through ShowDay.
            // Returning true keeps the key from reaching the line edit.
            m_dateEdit->setDate(m_dateEdit->date().addDays(key->key() == Qt::Key_PageUp ? -1 : 1));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
