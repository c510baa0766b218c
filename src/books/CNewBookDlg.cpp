/*
 * Builds the dialog that names a new book, creates its file from the template and makes it the
 * current book. The constructor lays out a name field, an icon and two notes, then wires OK to
 * CreateBook and Cancel to reject. CreateBook checks the name in a fixed order: empty, unusable,
 * already taken, template missing. It stops at the first problem with a warning and the dialog
 * stays open. Only after createFromTemplate succeeds does it release the old book's data source,
 * store the new name in AppState and accept.
 */
#include "books/CNewBookDlg.h"

#include "books/BookFiles.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "state/AppState.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CNewBookDlg::CNewBookDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("创建新建帐本"));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setMinimumWidth(200);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/art/book.svg")).pixmap(48, 48));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("新帐本名称："), this));
    nameRow->addWidget(m_nameEdit, 1);
    auto* text = new QVBoxLayout;
    text->addLayout(nameRow);
    text->addWidget(new QLabel(QStringLiteral("点击“确定”则新帐本创建成功，新帐本中默认有"), this));
    text->addWidget(new QLabel(QStringLiteral("一个用户名：admin，密码为空，拥有管理员权限。"), this));
    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(text, 1);

    m_okButton = new CHoverButton(QStringLiteral("确定(&O)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    m_okButton->setDefault(true);
    m_cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (CHoverButton* button : {m_okButton, m_cancelButton}) {
        button->setFixedSize(80, 26);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Done after every widget is in the layouts, so the hint covers them all. The dialog is then
    // locked at that size and cannot be resized.
    setFixedSize(sizeHint());

    connect(m_okButton, &QPushButton::clicked, this, &CNewBookDlg::CreateBook);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_nameEdit->setFocus();
}

void CNewBookDlg::CreateBook()
{
    AppState& state = AppState::instance();
    // Unless AppState's work directory holds the literal text "null", it becomes the process's
    // current directory before any of the file checks below run.
    if (state.m_strWorkDir != QLatin1String("null")) {
        QDir::setCurrent(state.m_strWorkDir);
    }
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("帐本名称不能为空!"));
        return;
    }
    if (const QString problem = BookFiles::unusableNameMessage(name); !problem.isEmpty()) {
        MessageBox::warning(this, problem);
        return;
    }
    if (BookFiles::nameTaken(name)) {
        MessageBox::warning(this, BookFiles::existsMessage());
        return;
    }
    if (!BookFiles::templateExists()) {
        MessageBox::show(this,
                         QStringLiteral("NewBook.newS 文件丢失！无法创建新帐！\n\n请重新安装程序以解决此问题！"),
                         QStringLiteral("错误"),
                         MessageBox::Critical);
        return;
    }
    // The open book stays current until the new file is complete and in place.
    const QString failure = BookFiles::createFromTemplate(name);
    // The caption depends on the text of the failure. The "exists" message, meaning the name was
    // taken after the check above, is shown as 注意; any other failure is shown as 错误.
    if (!failure.isEmpty()) {
        MessageBox::warning(
            this, failure, failure == BookFiles::existsMessage() ? QStringLiteral("注意") : QStringLiteral("错误"));
        return;
    }
    // The previous book's data source is released and the name switched only here, after the file
    // exists, so every failure above leaves the current book as it was.
    UnregisterBookDataSource(state.m_strBookName);
    state.m_strBookName = name;
    accept();
}
