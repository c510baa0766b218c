#pragma once

#include <QDialog>

class CHoverButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

// "修改用户信息": another name, role or password for one user. The last administrator keeps his role;
// a user who changes himself carries the change into the program's state at once.
class CModifyUserDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CModifyUserDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog is shown.
    QString m_strUserName;
    qint64 m_nUserId = 0;
    QString m_strRole;
    int m_nAdminCount = 0;

    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_changePasswordCheck = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    QComboBox* m_roleCombo = nullptr;
    CHoverButton* m_infoButton = nullptr;
    CHoverButton* m_modifyButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void ModifyUser();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onChangePasswordClicked();

    QString m_strOpenedName;
    bool m_bInitialised = false;
};
