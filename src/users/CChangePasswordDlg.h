#pragma once

#include <QDialog>

class CHoverButton;
class QLineEdit;

// "修改当前用户密码": the logged-in user gives his current password and a new one twice.
class CChangePasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CChangePasswordDlg(QWidget* parent = nullptr);

    QLineEdit* m_currentEdit = nullptr;
    QLineEdit* m_newEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    CHoverButton* m_modifyButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void ChangePassword();
};
