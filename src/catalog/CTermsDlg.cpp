/*
 * Keeps one catalogue category on screen at a time. The product list (five columns) and the name
 * list (two columns) are both built, and only the one for the current category is shown. Changing
 * the category swaps the shown list and reloads it. Add and modify open a CTermDlg, and delete
 * calls CatalogOperations; afterwards ReloadList and SelectRow restore the list and its selection.
 * Each reload rebuilds the list whole, numbering rows from 1 in query order.
 */
#include "catalog/CTermsDlg.h"

#include "catalog/CTermDlg.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/RecordStatements.h"
#include "db/StoredRecord.h"
#include "ledger/CatalogOperations.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

using TermStatements::Category;

CTermsDlg::CTermsDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置常用名词选项"));
    auto* categoryBox = new QGroupBox(QStringLiteral("选择类别"), this);
    m_categoryCombo = new QComboBox(categoryBox);
    // category() casts the combo index, so this order must match the Category values.
    m_categoryCombo->addItems({QStringLiteral("商品名称"), QStringLiteral("通讯录分组"), QStringLiteral("备注")});
    auto* categoryLayout = new QHBoxLayout(categoryBox);
    categoryLayout->addWidget(m_categoryCombo);

    m_productList = new CSortListCtrl(this);
    m_productList->ResetColumns({{QStringLiteral("序号"), 37, Qt::AlignLeft, CellKind::Integer},
                                 {QStringLiteral("商品名称"), 103},
                                 {QStringLiteral("进货价"), 60},
                                 {QStringLiteral("销售价"), 60},
                                 {QStringLiteral("联系人"), 66}});
    m_nameList = new CSortListCtrl(this);
    m_nameList->ResetColumns(
        {{QStringLiteral("序号"), 37, Qt::AlignLeft, CellKind::Integer}, {QStringLiteral("名目"), 257}});
    for (CSortListCtrl* list : {m_productList, m_nameList}) {
        // Wide enough for every column in the font in use: no column runs past the right edge.
        list->setMinimumSize(qMax(360, list->fittingWidth()), 300);
        connect(list, &QAbstractItemView::doubleClicked, this, [this] { ModifyTerm(); });
    }

    m_addButton = new CHoverButton(QStringLiteral("添加(&A)..."), this);
    m_modifyButton = new CHoverButton(QStringLiteral("修改(&M)..."), this);
    m_deleteButton = new CHoverButton(QStringLiteral("删除(&D)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    m_addButton->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (CHoverButton* button : {m_addButton, m_modifyButton, m_deleteButton, m_exitButton}) {
        button->setFixedSize(90, 26);
        if (button != m_addButton) {
            // Only Add is the default button, so Enter adds; the other buttons do not take Enter
            // when focused.
            button->setAutoDefault(false);
        }
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(categoryBox);
    left->addWidget(m_productList, 1);
    left->addWidget(m_nameList, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(m_categoryCombo, &QComboBox::currentIndexChanged, this, &CTermsDlg::onCategoryChanged);
    connect(m_addButton, &QPushButton::clicked, this, &CTermsDlg::AddTerm);
    connect(m_modifyButton, &QPushButton::clicked, this, &CTermsDlg::ModifyTerm);
    connect(m_deleteButton, &QPushButton::clicked, this, &CTermsDlg::DeleteTerm);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);

    // Items were added before the signal was connected, so the first category is loaded here
    // directly.
    m_nameList->hide();
    loadProducts();
}

Category CTermsDlg::category() const
{
    // qMax maps an index of -1 to the first category.
    return Category(qMax(0, m_categoryCombo->currentIndex()));
}

CSortListCtrl* CTermsDlg::visibleList() const
{
    return category() == TermStatements::Products ? m_productList : m_nameList;
}

void CTermsDlg::onCategoryChanged(int index)
{
    const bool products = index == TermStatements::Products;
    m_productList->setVisible(products);
    m_nameList->setVisible(!products);
    ReloadList();
}

void CTermsDlg::ReloadList()
{
    if (category() == TermStatements::Products) {
        loadProducts();
    } else {
        loadNames();
    }
}

void CTermsDlg::loadProducts()
{
    m_productList->DeleteAllItems();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    QSqlQuery query;
    if (!runQuery(db.database(), TermStatements::productsWithPrices(), &query)) {
        reportDatabaseError(this, query.lastError());
        return;
    }
    // Columns come from the list's own model, so the table matches the columns set in the
    // constructor.
    RowTable rows(m_productList->rowModel()->table().columns());
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        // Query columns 0 to 3 go to list columns 1 to 4, after the row number; for example, the
        // third row is numbered 3.
        for (int column = 0; column < 4; ++column) {
            rows.setText(row, column + 1, query.value(column).toString());
        }
    }
    m_productList->SetRows(std::move(rows));
}

void CTermsDlg::loadNames()
{
    m_nameList->DeleteAllItems();
    QStringList names;
    if (!readTextsOrReport(this, TermStatements::names(category()), &names)) {
        return;
    }
    RowTable rows(m_nameList->rowModel()->table().columns());
    for (const QString& name : std::as_const(names)) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setText(row, 1, name);
    }
    m_nameList->SetRows(std::move(rows));
}

int CTermsDlg::firstSelectedRow() const
{
    const QList<int> rows = visibleList()->selectedRowNumbers();
    return rows.isEmpty() ? -1 : rows.first();
}

void CTermsDlg::SelectRow(int row)
{
    CSortListCtrl* list = visibleList();
    // Focus is given even when the row is out of range, for example -1 after the list is emptied.
    list->setFocus();
    if (row < 0 || row >= list->GetItemCount()) {
        return;
    }
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index, QAbstractItemView::EnsureVisible);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CTermsDlg::AddTerm()
{
    // No reload here, because CTermDlg reloads the owner after each add.
    CTermDlg dialog(this, category(), CTermDlg::AddMode);
    dialog.exec();
}

void CTermsDlg::ModifyTerm()
{
    const int row = firstSelectedRow();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择需要修改的项!"));
        return;
    }
    const CSortListCtrl* list = visibleList();
    CTermDlg dialog(this, category(), CTermDlg::ModifyMode);
    // The dialog fills its fields from these values on its first show.
    dialog.m_strOldText = list->GetItemText(row, 1);
    if (category() == TermStatements::Products) {
        dialog.m_strOldBuyPrice = list->GetItemText(row, 2);
        dialog.m_strOldSalePrice = list->GetItemText(row, 3);
        dialog.m_strOldContact = list->GetItemText(row, 4);
    }
    if (dialog.exec() == QDialog::Accepted) {
        ReloadList();
    }
    // Reselects the same position, which after a reload may hold a different entry.
    SelectRow(row);
}

void CTermsDlg::DeleteTerm()
{
    const int row = firstSelectedRow();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择需要修改的项!"));
        return;
    }
    const QString text = visibleList()->GetItemText(row, 1);
    if (!MessageBox::askYesNo(this, QStringLiteral("真的要删除 “%1” 名目吗？").arg(text))) {
        return;
    }
    const Category current = category();
    // Deleted only as the row shows it: another till may have changed or deleted it since.
    QStringList shown;
    // Products send four shown values (text, two prices, contact); other categories send only the
    // text.
    for (int column = 1; column <= (current == TermStatements::Products ? 4 : 1); ++column) {
        shown.append(visibleList()->GetItemText(row, column));
    }
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const CatalogOutcome outcome = CatalogOperations::deleteEntry(db.database(), current, shown);
    db.close();
    if (outcome.refused(Outcome::ChangedMeanwhile)) {
        MessageBox::warning(this, outcome.change + QStringLiteral("\n\n没有删除。列表现在显示当前的内容。"));
        ReloadList();
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    ReloadList();
    const int count = visibleList()->GetItemCount();
    // When the last of 5 rows (row 4) is deleted, count becomes 4 and row 3 is selected. In an
    // emptied list, -1 only sets the focus.
    SelectRow(row < count ? row : count - 1);
}
