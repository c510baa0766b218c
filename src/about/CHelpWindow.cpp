/*
 * A help dialog whose list on the left and whose page names both come from the one Pages table.
 * The table's order therefore fixes both the list rows and pageNames. Choosing a row loads the
 * bundled resource page qrc:/help/<name>.html into the browser. ShowPage maps a name to a row
 * through pageNames, so an unknown name falls back to the first row.
 */
#include "about/CHelpWindow.h"

#include "state/AppState.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QTextBrowser>
#include <QUrl>

namespace
{
struct Page {
    // The name is the base name of the page's resource file, and it is stored on the list item
    // under Qt::UserRole.
    const char* name;
    const char* title;
};
const Page Pages[] = {{"login", "登录与用户"},
                      {"purchases", "进货记录"},
                      {"sales", "销售记录"},
                      {"counter", "收银"},
                      {"stock", "库存与余量报警"},
                      {"profit", "盈利情况"},
                      {"queries", "查询"},
                      {"contacts", "通讯录与常用名词"},
                      {"export", "导出"},
                      {"import", "导入"},
                      {"web", "浏览器查看"},
                      {"charts", "图表分析"},
                      {"books", "帐本管理"},
                      {"backup", "备份与恢复"},
                      {"users", "用户与密码"}};
} // namespace

CHelpWindow::CHelpWindow(QWidget* parent)
    : QDialog(parent)
    , m_contents(new QListWidget(this))
    , m_browser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("帮助文档"));
    for (const Page& page : Pages) {
        auto* item = new QListWidgetItem(QString::fromUtf8(page.title), m_contents);
        item->setData(Qt::UserRole, QString::fromLatin1(page.name));
    }
    m_contents->setFixedWidth(160);
    // Links clicked in a page are not followed by the browser itself.
    m_browser->setOpenLinks(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_contents);
    layout->addWidget(m_browser, 1);
    resize(720, 480);
    connect(m_contents, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of −1, meaning no current item, loads nothing.
        if (row >= 0) {
            m_browser->setSource(
                QUrl(QStringLiteral("qrc:/help/%1.html").arg(m_contents->item(row)->data(Qt::UserRole).toString())));
        }
    });
    // This call must come after the connect. It fires the row-changed handler, which loads the
    // first page.
    m_contents->setCurrentRow(0);
}

QStringList CHelpWindow::pageNames()
{
    QStringList names;
    for (const Page& page : Pages) {
        names.append(QString::fromLatin1(page.name));
    }
    return names;
}

QString CHelpWindow::pageForModule(int module)
{
    switch (module) {
    case ModulePurchases:
        return QStringLiteral("purchases");
    case ModuleSales:
        return QStringLiteral("sales");
    case ModuleStock:
        return QStringLiteral("stock");
    case ModuleProfit:
        return QStringLiteral("profit");
    case ModuleContacts:
        return QStringLiteral("contacts");
    case ModuleChart:
        return QStringLiteral("charts");
    // Any module without its own page, including the login panel, gets the "login" page.
    default:
        return QStringLiteral("login");
    }
}

void CHelpWindow::ShowPage(const QString& name)
{
    const int row = int(pageNames().indexOf(name));
    // An unknown name gives indexOf −1, which becomes row 0, the "login" page.
    m_contents->setCurrentRow(row < 0 ? 0 : row);
}

QString CHelpWindow::currentPage() const
{
    const QListWidgetItem* item = m_contents->currentItem();
    // With no current item, the result is an empty string.
    return item ? item->data(Qt::UserRole).toString() : QString();
}
