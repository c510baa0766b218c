#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QTableView;
class ReceiptListModel;

// 重印收据: a receipt of the book printed again, marked 重印, found by its number or among the receipts
// of a day. Type a number and Enter, or ↑↓ choose one of the day's receipts and Enter; PgUp/PgDn the
// day before or after; Esc closes.
class CReprintDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CReprintDlg(QWidget* parent);

    QDateEdit* m_dateEdit = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QTableView* m_receiptView = nullptr;

    // Lists the receipts of `day`.
    void ShowDay(const QDate& day);
    // Prints the receipt whose number is typed or, with none typed, the one chosen in the list.
    void PrintChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectRow(int row);

    ReceiptListModel* m_model = nullptr;
};
