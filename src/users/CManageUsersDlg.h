#pragma once

#include <QDialog>
#include <functional>

class BandListView;
class CHoverButton;
class QLabel;

// "管理用户": the administrator's list of the book's users, with adding, changing and deleting. The
// book always keeps one administrator, and the logged-in user cannot delete himself.
class CManageUsersDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CManageUsersDlg(QWidget* parent = nullptr);

    BandListView* m_userList = nullptr;
    QLabel* m_welcomeLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_adminLabel = nullptr;
    CHoverButton* m_addButton = nullptr;
    CHoverButton* m_modifyButton = nullptr;
    CHoverButton* m_deleteButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    // Called after every run of the modify dialog: the logged-in user may have changed himself.
    std::function<void()> m_onUserChanged;
    int m_nAdminCount = 0;

    void FillUserList();
    void AddUser();
    void ModifyUser();
    void DeleteUser();
};
