#pragma once

#include "db/TermStatements.h"

#include <QDialog>

class CAutoCompleteCombo;
class CHoverButton;
class BookConnection;
class CTermsDlg;
class QLineEdit;

// Adds entries of one catalogue category one after another, or changes one entry. Code, prices and
// contact belong to products only.
class CTermDlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode {
        AddMode = 0,
        ModifyMode = 1,
    };

    CTermDlg(CTermsDlg* owner, TermStatements::Category category, Mode mode);
    // Adds one product, its code or name filled in, from outside the catalogue's dialog (what the counter
    // did not find); it closes accepted once the product is added, its entry in m_strOldText.
    CTermDlg(QWidget* parent, const QString& productCode, const QString& productName);

    // Modify mode: the entry as stored and, for products, its prices and contact.
    QString m_strOldText;
    QString m_strOldBuyPrice;
    QString m_strOldSalePrice;
    QString m_strOldContact;

    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_contentEdit = nullptr;
    QLineEdit* m_buyPriceEdit = nullptr;
    QLineEdit* m_salePriceEdit = nullptr;
    CAutoCompleteCombo* m_contactCombo = nullptr;
    CHoverButton* m_saveButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    void SaveTerm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isProduct() const { return m_category == TermStatements::Products; }
    // The catalogue's list behind the dialog shows the book again.
    void reloadOwner();
    // True after saying so when the entry would duplicate another one.
    bool alreadyExists(const QString& entry, const QString& name);

    CTermDlg(QWidget* parent, CTermsDlg* owner, TermStatements::Category category, Mode mode);

    CTermsDlg* m_owner; // null when opened from outside the catalogue's dialog
    TermStatements::Category m_category;
    Mode m_mode;
    bool m_bInitialised = false;
};
