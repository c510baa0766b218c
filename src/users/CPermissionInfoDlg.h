#pragma once

#include <QDialog>

class CHoverButton;
class QComboBox;
class QHBoxLayout;

// "用户权限说明": what each of the three roles may do.
class CPermissionInfoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CPermissionInfoDlg(QWidget* parent = nullptr);

    CHoverButton* m_exitButton = nullptr;

    // The role row of the user dialogs: `roles` and beside it a "说明" button that opens this dialog.
    static QHBoxLayout* roleRow(QDialog* dialog, QComboBox* roles, CHoverButton** infoButton);
};
