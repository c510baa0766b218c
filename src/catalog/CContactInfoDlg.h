/*
 * Declares the contact card: the eleven strings hold what loadContact read from the book, and the
 * line edits built by createControls show them read-only. Both are public, so the caller can read
 * the loaded values once the dialog is constructed.
 */
#pragma once

#include <QDialog>

class CHoverButton;
class QLineEdit;

// A read-only card of one contact, looked up by name in the address book.
class CContactInfoDlg : public QDialog
{
    Q_OBJECT
public:
    // Reads the book at once, so constructing the card opens the database.
    explicit CContactInfoDlg(const QString& name, QWidget* parent = nullptr);

    QString m_strName;
    QString m_strItems;
    QString m_strSex;
    QString m_strCompany;
    QString m_strMobilePhone;
    QString m_strTelephone;
    QString m_strQQ;
    QString m_strEmail;
    QString m_strAddress;
    QString m_strOther;
    QString m_strRemark;

    QLineEdit* m_itemsEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_sexEdit = nullptr;
    QLineEdit* m_companyEdit = nullptr;
    QLineEdit* m_mobileEdit = nullptr;
    QLineEdit* m_telephoneEdit = nullptr;
    QLineEdit* m_qqEdit = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_otherEdit = nullptr;
    QLineEdit* m_remarkEdit = nullptr;
    CHoverButton* m_okButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

private:
    void loadContact();
    void createControls();
};
