/*
 * A fixed-size dialog that lists what each of the three roles may do, together with the helper
 * that builds the role row of the add and modify user dialogs. roleRow creates the info button
 * inside `dialog` and hands it back through `infoButton`. It connects the button to open this
 * dialog modally over `dialog`.
 */
#include "users/CPermissionInfoDlg.h"

#include "controls/CHoverButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CPermissionInfoDlg::CPermissionInfoDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("用户权限说明"));
    auto* layout = new QVBoxLayout(this);
    for (const QString& line : {QStringLiteral("管理员：拥有可操作软件的所有权限。"),
                                QStringLiteral("普通用户：没有管理用户的权限，只能查看、添加记录。"),
                                QStringLiteral("销售员：只能操作销售模块和查看库存余量。")}) {
        layout->addWidget(new QLabel(line, this));
    }
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    m_exitButton->setFixedSize(80, 26);
    // As the default button, Exit is pressed by Enter and closes the dialog.
    m_exitButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exitButton);
    buttons->addStretch();
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(sizeHint());
}

QHBoxLayout* CPermissionInfoDlg::roleRow(QDialog* dialog, QComboBox* roles, CHoverButton** infoButton)
{
    *infoButton = new CHoverButton(QStringLiteral("说明"), dialog);
    (*infoButton)->setAutoDefault(false);
    (*infoButton)->setFixedSize(50, 24);
    // A new dialog is made on the stack for each click and destroyed when exec() returns.
    connect(*infoButton, &QPushButton::clicked, dialog, [dialog] { CPermissionInfoDlg(dialog).exec(); });
    auto* row = new QHBoxLayout;
    // The combo takes the spare width while the button keeps its fixed 50×24.
    row->addWidget(roles, 1);
    row->addWidget(*infoButton);
    return row;
}
