#pragma once

#include "db/ListStatements.h"
#include "db/RecordStatements.h"
#include "db/RecordTotals.h"
#include "db/StoredRecord.h"
#include "ledger/RecordOperations.h"

#include <QDateTime>
#include <QDialog>

class BookConnection;
class CAutoCompleteCombo;
class CHoverButton;
#include "state/LedgerWindow.h"
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// What the purchase and the sale dialog share: the fields of one record, their exchange with the
// controls, the catalogue lists, the numeric key filter, the mouse wheel and the total's computation.
class RecordDialogBase : public QDialog
{
    Q_OBJECT
public:
    enum Mode {
        AddMode = 1,
        ModifyMode = 2,
    };

    RecordDialogBase(LedgerWindow* mainWindow, RecordTable table);

    int m_nMode = AddMode;
    qint64 m_nRecordId = 0;
    QDateTime m_tDate;
    QString m_strName;
    QString m_strNumber = QStringLiteral("1");
    QString m_strPrice = QStringLiteral("0");
    QString m_strMoney = QStringLiteral("0");
    int m_nPaid = 0; // 0 已付, 1 未付, -1 neither
    QString m_strPerson;
    QString m_strRemark;

    // A modify dialog saves only over the record as it was read when the dialog opened.
    StoredRecord m_opened;
    // What the modified record counted before and after the save, read in its transaction.
    RecordShare m_shareBefore;
    RecordShare m_shareAfter;

    QLabel* m_dateLabel = nullptr;
    QDateTimeEdit* m_dateEdit = nullptr;
    CHoverButton* m_termsButton = nullptr;
    CAutoCompleteCombo* m_nameCombo = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QLineEdit* m_priceEdit = nullptr;
    QLineEdit* m_moneyEdit = nullptr;
    QComboBox* m_paidCombo = nullptr;
    CAutoCompleteCombo* m_personCombo = nullptr;
    CAutoCompleteCombo* m_remarkCombo = nullptr;
    CHoverButton* m_saveButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    // The fields of a modify dialog from the record as stored (before or while the dialog is shown).
    void takeRecordValues(const StoredRecord& record);

    // "code--name" catalogue entries name the product after the first "--".
    static QString StripProductCode(const QString& text);
    void RecomputeMoney();
    // Steps the focused number field by one for a wheel turn (delta > 0: away from the user).
    void StepNumericField(int delta);
    virtual void SaveRecord() = 0;
    // ">>": the common terms dialog, then the lists filled again.
    void OpenTerms();
    // How long the last save's writes took (the transaction, from its start to its commit).
    qint64 lastWriteNanoseconds() const { return m_nLastWriteNs; }

protected:
    // Runs once, when the dialog is first shown, after the caller has set the members.
    virtual void OnInitDialog();
    virtual void onProductChosen(int index) = 0;
    virtual void onProductTyped() = 0;
    virtual void onPriceChanged();
    void onNumberChanged();

    // true: controls into members; false: members into controls.
    void UpdateData(bool fromControls);
    // The purchase dialog reads and writes the product box itself; the sale dialog exchanges it.
    virtual bool exchangesName() const = 0;

    void fillProductList();
    void fillRemarkList();
    void fillContactList();
    void selectProductEntry();

    // The product's row of remembered prices: row1 name, row2 purchase price, row3 sale price, row4
    // contact. False when the product has none.
    bool rememberedPrices(const QString& name, QStringList* row);
    // The total as saved: two decimals, shown in its field too.
    void reformatMoney();

    // False, after saying which field is out of range, when a quantity, price or total is too large for
    // the ledger's sums to stay exact.
    bool valuesInRange();
    QString paidText() const;
    // Date text, name, quantity, price, total, paid, contact, remark and user into the main window's
    // hand-over entries 1 to 9.
    void writeSaved(const QString& name);
    RecordValues recordValues(const QString& name) const;
    // The first value of a statement on `db`; reports a failure and returns false.
    bool lookUp(BookConnection& db, const ListQuery& statement, QVariant* value);
    // After a save another till's change refused: says what changed and shows the record's current
    // values (the dialog closes when it was deleted) and returns true. False for any other outcome.
    bool reportChangedMeanwhile(const RecordOutcome& outcome);
    // The modified record's product and quantity as they are stored now.
    virtual void rememberOpenedValues() { }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    LedgerWindow* m_main;
    RecordTable m_table;
    bool m_bTransferring = false;
    qint64 m_nLastWriteNs = 0;

private:
    void createControls();
    bool FilterNumericKey(QObject* watched, QEvent* event);
    // Refills the list keeping the typed text; `sorted` lists are shown in the order of sortForList.
    void fillCombo(CAutoCompleteCombo* combo, const ListQuery& statement, bool sorted);

    bool m_bInitialised = false;
};
