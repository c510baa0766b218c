#pragma once

#include <QDialog>

class CHoverButton;

// "用户权限说明": what each of the three roles may do.
class CPermissionInfoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CPermissionInfoDlg(QWidget* parent = nullptr);

    CHoverButton* m_exitButton = nullptr;
};
