#pragma once

#include <QDialog>

class CHoverButton;
#include "state/LedgerWindow.h"
class QComboBox;
class QLineEdit;

// Adds contacts one after another, or changes one. Names are unique in the address book: purchase and
// sale records and the contact card find a contact by its name.
class CContactDlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode {
        AddMode = 0,
        ModifyMode = 1,
    };

    CContactDlg(LedgerWindow* mainWindow, Mode mode);

    // Modify mode: the contact's id and its eleven texts in column order (group, name, sex, company,
    // mobile, telephone, QQ, e-mail, address, other, remark).
    qint64 m_nContactId = 0;
    QStringList m_strValues;

    QComboBox* m_groupCombo = nullptr;
    CHoverButton* m_termsButton = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_sexCombo = nullptr;
    QLineEdit* m_companyEdit = nullptr;
    QLineEdit* m_mobileEdit = nullptr;
    QLineEdit* m_telephoneEdit = nullptr;
    QLineEdit* m_qqEdit = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_otherEdit = nullptr;
    QLineEdit* m_remarkEdit = nullptr;
    CHoverButton* m_saveButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    void SaveContact();
    // The common terms dialog, then the group list read again (no group chosen afterwards).
    void OpenTerms();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // m_strValues into the fields.
    void showValues();
    void fillGroups();
    QStringList values() const;
    // The nine edits emptied after an add; group and sex stay.
    QList<QLineEdit*> textEdits() const;

    LedgerWindow* m_main;
    Mode m_mode;
    bool m_bInitialised = false;
};
