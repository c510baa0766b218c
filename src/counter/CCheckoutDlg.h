#pragma once

#include "counter/ProductLookup.h"
#include "ledger/Basket.h"
#include "ledger/CheckoutOperations.h"
#include "ledger/ShiftOperations.h"

#include <QDialog>

class BasketModel;
class CAutoCompleteCombo;
class LedgerWindow;
class QLabel;
class QLineEdit;
class QTableView;
class ScannerInput;

// 收银: the counter's screen. The code field always has the focus: a scan or a typed code or name and
// Enter adds a line (the same product again adds one to its quantity), Enter on an empty field takes
// the money. Keys: ↑↓ choose a line, F2 quantity, F3 unit price, F4 the line's discount, F5 the
// discount on the whole sale, Delete (empty field) removes the line, F6 puts money into or takes it from
// the drawer, F7 prints a receipt again, F8 takes goods back against a receipt, F10 shows the shift's X
// report, F11 closes the shift (日结, the Z report), F12 pays, Esc empties the basket or closes the
// screen. The first screen of a shift asks for the drawer's opening float.
class CCheckoutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCheckoutDlg(LedgerWindow* mainWindow);

    QLineEdit* m_codeEdit = nullptr;
    CAutoCompleteCombo* m_customerCombo = nullptr;
    QTableView* m_basketView = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QLabel* m_lastSaleLabel = nullptr;

    const Basket& basket() const { return m_basket; }
    // How long the last checkout's transaction took.
    qint64 lastCheckoutNanoseconds() const { return m_lastCheckoutNs; }
    // What the code field or a scan delivered: adds its product, or says why not.
    void AddCode(const QString& code);
    void ChangeQuantity();
    void ChangePrice();
    void ChangeLineDiscount();
    void ChangeWholeDiscount();
    void RemoveLine();
    // Takes the money and sells the basket in one step; the basket empties when it is sold.
    void Pay();
    void CancelSale();
    // F7: a receipt of the book printed again, found by its number or date.
    void PrintAgain();
    // Opens this till's shift with the float the cashier gives, unless one is open.
    void EnsureShift();
    // F6: money put into the drawer or taken from it, with its reason.
    void MoveCash();
    // F10: the X report of this till's shift.
    void ShowXReport();
    // F11: the drawer counted and the shift closed with its Z report.
    void CloseShift();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    int currentLine() const;
    void selectLine(int line);
    // The basket changed: the list, the total and the selection follow.
    void showBasket(int selectLine);
    // Asks for a sum of money (or a quantity) for the current line; false when cancelled or unreadable.
    bool askAmount(const QString& question, qint64 current, qint64* value);
    // True when basket line `line` is chosen; otherwise says what to do first.
    bool lineChosen(int line);
    // True when the book's stock of `line`'s product covers `quantity` (hundredths); otherwise says so.
    bool stockCovers(const BasketLine& line, qint64 quantity);
    qint64 rememberedPrice(const QString& name);
    // A code or name the catalogue does not hold: an administrator may add it as a product there and then;
    // the new entry, or empty when it was not added (said to anyone else).
    QString registerUnknown(const QString& code);
    // The X report of this till's open shift; false after saying why there is none.
    bool readXReport(ShiftReport* report);
    // Prints receipt `number`, just saved, when this till has a receipt printer; a printer that does not
    // take it is said, and the sale stays saved.
    void printReceipt(qint64 number);

    LedgerWindow* m_main;
    Basket m_basket;
    BasketModel* m_model = nullptr;
    ProductLookup m_products;
    ScannerInput* m_scanner = nullptr;
    qint64 m_lastCheckoutNs = 0;
    bool m_shiftAsked = false;
};
