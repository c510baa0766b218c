#pragma once

#include <QDialog>

class CHoverButton;
class QComboBox;
class QLabel;
class QLineEdit;

// "确认操作": before a book other than the open one is deleted or renamed, someone names a user of that
// book and gives his password. The book is reachable under its own name for as long as the dialog lives.
// A shift closed with more cash difference than the till allows needs an administrator of the open book.
class CConfirmPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    enum Action {
        DeleteAction = 1,
        RenameAction = 2,
        CloseShiftAction = 3,
    };

    CConfirmPasswordDlg(const QString& book, int action, QWidget* parent = nullptr);
    ~CConfirmPasswordDlg() override;

    QString m_strBook;
    int m_nAction;

    QLabel* m_promptLabel = nullptr;
    QComboBox* m_userCombo = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    CHoverButton* m_confirmButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void Confirm();

private:
    void fillUsers();

    bool m_bRegistered = false;
    bool m_bServerJudges = false; // a guarded server book: the server checks name and password
};
