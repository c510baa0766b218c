#pragma once

#include <QDialog>

class CHoverButton;
class QComboBox;
class QLineEdit;

// "添加用户": a new user of the current book with a role and a password (stored as its hash). The
// user gets the smallest positive id no other user has.
class CAddUserDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAddUserDlg(QWidget* parent = nullptr);

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    QComboBox* m_roleCombo = nullptr;
    CHoverButton* m_infoButton = nullptr;
    CHoverButton* m_addButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void AddUser();
};
