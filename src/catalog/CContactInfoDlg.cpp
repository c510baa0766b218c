/*
 * Shows one contact's stored fields as a read-only card. The constructor reads the contact's row
 * by name into the m_str members, then builds one line edit per member. The edits copy those
 * strings when they are created, so the order in the constructor matters. If the book cannot be
 * opened or the query fails, loading stops and the card shows only the name, with every other
 * field empty. OK accepts and Exit rejects; neither writes anything back.
 */
#include "catalog/CContactInfoDlg.h"

#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ContactStatements.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

CContactInfoDlg::CContactInfoDlg(const QString& name, QWidget* parent)
    : QDialog(parent)
    , m_strName(name)
{
    setWindowTitle(QStringLiteral("联系人信息"));
    // Must run before createControls, because each edit takes its text from a member at the moment
    // it is built.
    loadContact();
    createControls();
}

void CContactInfoDlg::loadContact()
{
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    QSqlQuery query(db.database());
    if (!runQuery(db.database(), ContactStatements::byName(m_strName), &query)) {
        reportDatabaseError(this, query.lastError());
        return;
    }
    // Only the first matching row is read, since names are unique in the address book. Columns 0
    // and 2 are not read, so the name shown is m_strName as passed in. With no match, every field
    // except the name stays empty.
    if (query.next()) {
        m_strItems = query.value(1).toString();
        m_strSex = query.value(3).toString();
        m_strCompany = query.value(4).toString();
        m_strMobilePhone = query.value(5).toString();
        m_strTelephone = query.value(6).toString();
        m_strQQ = query.value(7).toString();
        m_strEmail = query.value(8).toString();
        m_strAddress = query.value(9).toString();
        m_strOther = query.value(10).toString();
        m_strRemark = query.value(11).toString();
    }
}

void CContactInfoDlg::createControls()
{
    // The card is white throughout, fields included, so it reads like a printed card.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int row = 0;
    // Captures row by reference, so each call places its label and edit on the current row, and
    // the ++row lines move down. The label goes in `column` and the edit in column + 1. A wide
    // edit spans three columns: for the address at column 0, the edit covers columns 1 to 3, the
    // width of a left and right pair.
    auto field = [&](const char* caption, const QString& value, int column, bool wide = false) {
        auto* edit = new QLineEdit(value, this);
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border-bottom: 1px solid #b0b0b0; }"));
        // Shows the start of long texts rather than their end.
        edit->setCursorPosition(0);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column);
        grid->addWidget(edit, row, column + 1, 1, wide ? 3 : 1);
        return edit;
    };
    m_nameEdit = field("姓名：", m_strName, 0);
    m_sexEdit = field("性别：", m_strSex, 2);
    ++row;
    m_itemsEdit = field("分组：", m_strItems, 0);
    m_companyEdit = field("单位：", m_strCompany, 2);
    ++row;
    m_mobileEdit = field("手机：", m_strMobilePhone, 0);
    m_telephoneEdit = field("电话：", m_strTelephone, 2);
    ++row;
    m_qqEdit = field("QQ：", m_strQQ, 0);
    m_emailEdit = field("邮箱：", m_strEmail, 2);
    ++row;
    m_addressEdit = field("通信地址：", m_strAddress, 0, true);
    ++row;
    m_otherEdit = field("其他信息：", m_strOther, 0, true);
    ++row;
    m_remarkEdit = field("备注信息：", m_strRemark, 0, true);
    // Columns 1 and 3 hold the edits of the left and right pairs.
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(3, 150);

    m_okButton = new CHoverButton(QStringLiteral("确定(&M)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    // Enter closes the card accepted.
    m_okButton->setDefault(true);
    for (CHoverButton* button : {m_okButton, m_exitButton}) {
        button->setFixedSize(75, 24);
    }
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_exitButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}
