/*
 * Asks for a new name for a book and renames it through BookFiles. The edit starts with the old
 * name selected, so typing replaces it. RenameBook stops at the first problem with a warning and
 * keeps the dialog open. Accept means either the rename happened or the name was left unchanged.
 */
#include "books/CRenameBookDlg.h"

#include "books/BookFiles.h"
#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookPaths.h"
#include "state/AppState.h"

#include <QLineEdit>

CRenameBookDlg::CRenameBookDlg(const QString& oldName, QWidget* parent)
    : QDialog(parent)
    , m_strOldName(oldName)
{
    setWindowTitle(QStringLiteral("重命名 “%1”").arg(BookPaths::displayName(oldName)));
    m_nameEdit = new QLineEdit(oldName, this);
    m_okButton = new CHoverButton(QStringLiteral("确定(&O)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    FormLayout::layOut(this, {{QStringLiteral("输入新名称："), m_nameEdit}}, m_okButton, m_cancelButton, 200);
    connect(m_okButton, &QPushButton::clicked, this, &CRenameBookDlg::RenameBook);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_nameEdit->selectAll();
    m_nameEdit->setFocus();
}

void CRenameBookDlg::RenameBook()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("帐本名称不能为空!"));
        return;
    }
    // The open book keeps its name: its connection and DatabaseSet.ini name it.
    if (m_strOldName == AppState::instance().m_strBookName) {
        MessageBox::warning(this, QStringLiteral("不能更改当前正在使用的帐本文件！"));
        return;
    }
    // An unchanged name accepts without touching any file, and only after the open-book check has
    // passed.
    if (name == m_strOldName) {
        accept();
        return;
    }
    if (const QString problem = BookFiles::unusableNameMessage(name); !problem.isEmpty()) {
        MessageBox::warning(this, problem);
        return;
    }
    const QString failure = BookFiles::renameBook(m_strOldName, name);
    if (!failure.isEmpty()) {
        // The "exists" message is shown as 注意; any other failure is shown as 错误.
        MessageBox::warning(
            this, failure, failure == BookFiles::existsMessage() ? QStringLiteral("注意") : QStringLiteral("错误"));
        return;
    }
    accept();
}
