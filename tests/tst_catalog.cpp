/*
 * Qt Test cases for the catalogue dialogs: the common-terms dialog CTermsDlg with its add and
 * modify dialog CTermDlg, and the contact dialog CContactDlg reached from the main window's
 * contact list. Shop fixes the clock, seeds the contact 张三 in the group 供应商 and opens a CLedgerDlg
 * logged in as admin. A product is stored twice, as "code--name" text in GOODS_ITEMS and as name,
 * buying price, selling price and contact in row1 to row4 of table2, and the tests check both
 * after each save. Dialogs opened by ModifyTerm, ModifyRecord or a button block until they close,
 * so singleShot callbacks find them through activeModalWidget and drive them from inside that
 * wait.
 */
#include "LedgerFixture.h"
#include "catalog/CContactDlg.h"
#include "catalog/CTermDlg.h"
#include "catalog/CTermsDlg.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace
{
// A logged-in main window; the book holds the contact 张三 and the group 供应商.
struct Shop {
    Shop()
    {
        // A fixed time keeps whatever the dialogs fill in from the clock the same on each run.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        fixture.exec("insert into ADDRESS (items, name, sex) values ('供应商', '张三', '男')");
        fixture.exec("insert into ADDRESS_ITEMS (items) values ('供应商')");
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        // Selecting admin and clicking login relies on admin having an empty password in the
        // fixture's book.
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText("admin"));
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
    }
    // Runs a count query on the current book and returns it as an int.
    int count(const QString& sql, const QVariantList& values = {}) { return fixture.scalar(sql, values).toInt(); }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

QStringList listRow(const CSortListCtrl* list, int row)
{
    QStringList texts;
    // Starts at column 1, so only the columns from 1 on are compared.
    for (int column = 1; column < list->model()->columnCount(); ++column) {
        texts.append(list->GetItemText(row, column));
    }
    return texts;
}

void selectRow(CSortListCtrl* list, int row)
{
    list->selectRow(row);
}

// Adds a product through the term dialog of `terms`.
void addProduct(CTermsDlg* terms,
                const QString& code,
                const QString& name,
                const QString& buy,
                const QString& sell,
                const QString& contact)
{
    // Shown non-modally, so save can be clicked directly and its messages returned by click.
    CTermDlg dialog(terms, TermStatements::Products, CTermDlg::AddMode);
    dialog.show();
    dialog.m_codeEdit->setText(code);
    dialog.m_contentEdit->setText(name);
    dialog.m_buyPriceEdit->setText(buy);
    dialog.m_salePriceEdit->setText(sell);
    dialog.m_contactCombo->setEditText(contact);
    QVERIFY(click(dialog.m_saveButton).isEmpty());
    // After a save the dialog stays for the next product: the name is cleared, the code and the
    // other fields are kept.
    QVERIFY(dialog.isVisible()); // stays for the next entry
    QVERIFY(dialog.m_contentEdit->text().isEmpty());
    QCOMPARE(dialog.m_codeEdit->text(), code); // the rest is kept
}
} // namespace

class TestCatalog : public QObject
{
    Q_OBJECT
private slots:
    void productWithCode();
    void doubleHyphenRefused_data();
    void doubleHyphenRefused();
    void modifyProduct();
    void namesRefuseDuplicates_data();
    void namesRefuseDuplicates();
    void withoutSelection();
    void deleteAsks();
    void sortProducts();
    void purchaseDialogPath();
    void contactTwice();
    void contactModify();
    void contactAddState();
    void contactDeletedGroup();
    void textsSaveUnchanged();
};

void TestCatalog::productWithCode()
{
    Shop shop;
    CTermsDlg terms(shop.window.get());
    terms.show();
    QCOMPARE(terms.windowTitle(), QString("设置常用名词选项"));
    QCOMPARE(terms.m_categoryCombo->currentText(), QString("商品名称"));
    QVERIFY(terms.m_productList->isVisible() && !terms.m_nameList->isVisible());
    // Every column fits the list: nothing runs past its right edge.
    int columnsWidth = 0;
    // The summed column widths must fit the viewport; the sum is printed when the check fails.
    for (int column = 0; column < terms.m_productList->model()->columnCount(); ++column) {
        columnsWidth += terms.m_productList->columnWidth(column);
    }
    QVERIFY2(columnsWidth <= terms.m_productList->viewport()->width(), qPrintable(QString::number(columnsWidth)));
    addProduct(&terms, "A01", "可乐", "2.5", "3", "张三");
    // The code and the name are joined with "--", so A01 and 可乐 are stored as A01--可乐.
    QCOMPARE(shop.fixture.scalar("select items from GOODS_ITEMS").toString(), QString("A01--可乐"));
    // The four table2 columns are joined with "|" so one comparison checks them all.
    QCOMPARE(shop.fixture.scalar("select row1 || '|' || row2 || '|' || row3 || '|' || row4 from table2").toString(),
             QString("可乐|2.5|3|张三"));
    QCOMPARE(listRow(terms.m_productList, 0), QStringList({"A01--可乐", "2.5", "3", "张三"}));
    // The new product's row is left selected.
    QCOMPARE(terms.m_productList->selectedRowNumbers(), QList<int>{0});
    // Without a code the bare name goes to both tables; the same product again is refused.
    addProduct(&terms, "", "雪碧", "2", "", "");
    QCOMPARE(shop.count("select count(*) from table2 where row1 = '雪碧'"), 1);
    // 可乐 without a code is still a duplicate of A01--可乐: the check is made on the name.
    CTermDlg again(&terms, TermStatements::Products, CTermDlg::AddMode);
    again.show();
    again.m_contentEdit->setText("可乐");
    const auto shown = click(again.m_saveButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("此项已存在!"));
    QCOMPARE(shown.first().caption, QString("注意"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    // Two products, 可乐 and 雪碧; the refused one added nothing.
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 2);
    // A product without a table2 row shows empty prices.
    shop.fixture.exec("insert into GOODS_ITEMS (items) values ('面包')");
    terms.ReloadList();
    QCOMPARE(listRow(terms.m_productList, 2), QStringList({"面包", "", "", ""}));
}

void TestCatalog::doubleHyphenRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("content");
    QTest::newRow("in the name") << ""
                                 << "雪碧--大瓶";
    QTest::newRow("in the code") << "B--7"
                                 << "雪碧";
    // With "--" as the joiner, code B- and name 雪碧 would give B---雪碧, which splits at its first
    // "--" into code B and name -雪碧.
    QTest::newRow("code ending in a hyphen") << "B-"
                                             << "雪碧";
}

// The stored text splits at its first "--": a "--" inside a code or a name is refused, not split wrongly.
void TestCatalog::doubleHyphenRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, content);
    Shop shop;
    CTermsDlg terms(shop.window.get());
    terms.show();
    CTermDlg dialog(&terms, TermStatements::Products, CTermDlg::AddMode);
    dialog.show();
    dialog.m_codeEdit->setText(code);
    dialog.m_contentEdit->setText(content);
    dialog.m_buyPriceEdit->setText("2");
    const auto shown = click(dialog.m_saveButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("商品的代码和内容里都不能有“--”：它用来分开代码和商品名称。\n请换一种写法。"));
    QCOMPARE(shown.first().caption, QString("注意"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QVERIFY(dialog.isVisible());
    // The refusal writes to neither table.
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 0);
    QCOMPARE(shop.count("select count(*) from table2"), 0);
}

void TestCatalog::modifyProduct()
{
    Shop shop;
    shop.fixture.exec("insert into GOODS_ITEMS (items) values ('A01--可乐')");
    shop.fixture.exec("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.5', '3', '张三')");
    // A purchase named 可乐 shows below that renaming a product leaves stored records alone.
    shop.fixture.addRecord(true, "2026-03-01 08:00:00", "可乐", 1, 2.5);
    CTermsDlg terms(shop.window.get());
    terms.show();
    selectRow(terms.m_productList, 0);
    // Unchanged: closes without writing.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CTermDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("修改商品名称"));
        QCOMPARE(dialog->m_codeEdit->text(), QString("A01"));
        QCOMPARE(dialog->m_contentEdit->text(), QString("可乐"));
        QCOMPARE(dialog->m_saveButton->text(), QString("修改(&M)"));
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
        // Saving unchanged values closes the dialog.
        QVERIFY(!dialog->isVisible());
    });
    terms.ModifyTerm();
    // Only the sale price changes: both tables written, the entry keeps its text.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CTermDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->m_salePriceEdit->setText("3.5");
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    });
    terms.ModifyTerm();
    // The list is refreshed with the new price and the modified row stays selected.
    QCOMPARE(listRow(terms.m_productList, 0), QStringList({"A01--可乐", "2.5", "3.5", "张三"}));
    QCOMPARE(terms.m_productList->selectedRowNumbers(), QList<int>{0});
    // A new name reaches the catalogue; the stored records keep their text.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CTermDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->m_contentEdit->setText("百事");
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    });
    terms.ModifyTerm();
    // The new name reaches both tables while the purchase keeps the old one.
    QCOMPARE(shop.fixture.scalar("select items from GOODS_ITEMS").toString(), QString("A01--百事"));
    QCOMPARE(shop.fixture.scalar("select row1 from table2").toString(), QString("百事"));
    QCOMPARE(shop.fixture.scalar("select name from BUY_IN").toString(), QString("可乐"));
}

void TestCatalog::namesRefuseDuplicates_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("title");
    // The category number serves both as the combo index and as the TermStatements::Category
    // value, so the two must agree.
    QTest::newRow("groups") << int(TermStatements::Groups) << "ADDRESS_ITEMS"
                            << "添加通讯录分组";
    QTest::newRow("remarks") << int(TermStatements::Remarks) << "REMARK_ITEMS"
                             << "添加备注";
}

void TestCatalog::namesRefuseDuplicates()
{
    QFETCH(int, category);
    QFETCH(QString, table);
    QFETCH(QString, title);
    Shop shop;
    CTermsDlg terms(shop.window.get());
    terms.show();
    terms.m_categoryCombo->setCurrentIndex(category);
    QVERIFY(terms.m_nameList->isVisible() && !terms.m_productList->isVisible());
    CTermDlg dialog(&terms, TermStatements::Category(category), CTermDlg::AddMode);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), title);
    // Code and contact apply to products only and are disabled for other categories.
    QVERIFY(!dialog.m_codeEdit->isEnabled() && !dialog.m_contactCombo->isEnabled());
    const auto empty = click(dialog.m_saveButton);
    // An empty name is refused before any duplicate check.
    QCOMPARE(empty.first().text, QString("名词不能为空!"));
    const int before = shop.count("select count(*) from " + table);
    dialog.m_contentEdit->setText("批发客户");
    QVERIFY(click(dialog.m_saveButton).isEmpty());
    dialog.m_contentEdit->setText("批发客户");
    const auto shown = click(dialog.m_saveButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("此项已存在!"));
    // Only the first save added a row.
    QCOMPARE(shop.count("select count(*) from " + table), before + 1);
    // The new name becomes the last row of the list.
    QCOMPARE(terms.m_nameList->GetItemText(terms.m_nameList->GetItemCount() - 1, 1), QString("批发客户"));
}

void TestCatalog::withoutSelection()
{
    Shop shop;
    CTermsDlg terms(shop.window.get());
    terms.show();
    // Modify and delete share the same no-selection warning.
    for (CHoverButton* button : {terms.m_modifyButton, terms.m_deleteButton}) {
        const auto shown = click(button);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("请选择需要修改的项!"));
        QCOMPARE(shown.first().caption, QString("注意"));
        QCOMPARE(shown.first().icon, MessageBox::Warning);
    }
}

void TestCatalog::deleteAsks()
{
    Shop shop;
    shop.fixture.exec("insert into GOODS_ITEMS (items) values ('A01--可乐')");
    shop.fixture.exec("insert into GOODS_ITEMS (items) values ('雪碧')");
    shop.fixture.exec("insert into table2 (row1, row2) values ('可乐', '2.5')");
    CTermsDlg terms(shop.window.get());
    terms.show();
    // Row 1 is 雪碧, the second product inserted.
    selectRow(terms.m_productList, 1);
    // The answer applies to the next question only; the later clicks, given none, go on to delete.
    MessageBox::setNextAnswer(MessageBox::No);
    const auto asked = click(terms.m_deleteButton);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, QString("真的要删除 “雪碧” 名目吗？"));
    QCOMPARE(asked.first().buttons, MessageBox::Yes | MessageBox::No);
    QCOMPARE(asked.first().icon, MessageBox::Warning);
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 2);
    // Yes on the last row: gone, and the row before it is selected.
    click(terms.m_deleteButton);
    QCOMPARE(terms.m_productList->GetItemCount(), 1);
    // After the last row is deleted, the row before it, 可乐, is selected.
    QCOMPARE(terms.m_productList->selectedRowNumbers(), QList<int>{0});
    // A coded product takes its table2 row with it.
    click(terms.m_deleteButton);
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 0);
    QCOMPARE(shop.count("select count(*) from table2"), 0);
    QCOMPARE(terms.m_productList->GetItemCount(), 0);
}

void TestCatalog::sortProducts()
{
    Shop shop;
    // Inserted in neither order checked below, so each sort must really reorder the rows.
    for (const auto& [name, price] :
         {std::pair{"咖啡", "8.50"}, std::pair{"可乐", "12.00"}, std::pair{"阿胶", "2.25"}}) {
        shop.fixture.exec("insert into GOODS_ITEMS (items) values (?)", {QString(name)});
        shop.fixture.exec("insert into table2 (row1, row2) values (?, ?)", {QString(name), QString(price)});
    }
    CTermsDlg terms(shop.window.get());
    terms.show();
    auto column = [&](int col) {
        QStringList texts;
        for (int row = 0; row < terms.m_productList->GetItemCount(); ++row) {
            texts.append(terms.m_productList->GetItemText(row, col));
        }
        return texts;
    };
    terms.m_productList->SortByColumn(1); // GBK order: 阿 (B0A2), 咖 (BFA7), 可 (BFC9)
    QCOMPARE(column(1), QStringList({"阿胶", "咖啡", "可乐"}));
    // As text, 12.00 would come before 2.25; compared as numbers the order is 2.25, 8.50, 12.00.
    terms.m_productList->SortByColumn(2); // decimals, not text
    QCOMPARE(column(2), QStringList({"2.25", "8.50", "12.00"}));
}

void TestCatalog::purchaseDialogPath()
{
    Shop shop;
    // The main window shows purchases before the record dialog is made.
    shop.window->ShowPurchases();
    CPurchaseRecordDlg dialog(shop.window.get());
    dialog.show();
    // Text typed in the name box must survive a visit to the terms dialog.
    dialog.m_nameCombo->setEditText("还在");
    QTimer::singleShot(0, [] {
        auto* terms = qobject_cast<CTermsDlg*>(QApplication::activeModalWidget());
        QVERIFY(terms);
        // The terms dialog opens on category 0, the products.
        QCOMPARE(terms->m_categoryCombo->currentIndex(), 0);
        addProduct(terms, "B02", "矿泉水", "1", "2", "张三");
        // Closing the terms dialog returns control to mouseClick below.
        terms->reject();
    });
    QTest::mouseClick(dialog.m_termsButton, Qt::LeftButton);
    // The product added there is offered in the name box, and the typed text is kept.
    QVERIFY(dialog.m_nameCombo->findText("B02--矿泉水") >= 0);
    QCOMPARE(dialog.m_nameCombo->currentText(), QString("还在"));
}

void TestCatalog::contactTwice()
{
    Shop shop;
    shop.window->ShowContacts();
    CContactDlg dialog(shop.window.get(), CContactDlg::AddMode);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("添加联系人"));
    const auto empty = click(dialog.m_saveButton);
    // An empty name is refused before the duplicate check.
    QCOMPARE(empty.first().text, QString("姓名一项不能为空!"));
    dialog.m_nameEdit->setText("张三");
    const auto shown = click(dialog.m_saveButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("此联系人已存在!"));
    QCOMPARE(shown.first().caption, QString("注意"));
    // The refused duplicate added no row.
    QCOMPARE(shop.count("select count(*) from ADDRESS"), 1);
    QCOMPARE(dialog.m_nameEdit->text(), QString("张三")); // kept
}

void TestCatalog::contactModify()
{
    Shop shop;
    shop.fixture.exec("insert into ADDRESS (items, name, sex) values ('供应商', '李四', '女')");
    shop.window->ShowContacts();
    CRecordListCtrl* list = shop.window->m_recordList;
    // Row 0 is 张三, the only contact in the list.
    list->selectRow(0);
    // 张三's telephone changes: he is the only 张三, so the save goes through.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CContactDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("修改联系人"));
        QCOMPARE(dialog->m_nameEdit->text(), QString("张三"));
        dialog->m_telephoneEdit->setText("0755-1234");
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    });
    // Blocks until the callback above has saved and closed the dialog.
    shop.window->ModifyRecord();
    QCOMPARE(shop.fixture.scalar("select telephone from ADDRESS where name = '张三'").toString(), QString("0755-1234"));
    // Column 6 of the contact list shows the telephone.
    QCOMPARE(list->GetItemText(0, 6), QString("0755-1234"));
    // Renamed to another contact's name: refused.
    QStringList messages;
    QTimer::singleShot(0, [&messages] {
        auto* dialog = qobject_cast<CContactDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->m_nameEdit->setText("李四");
        // Earlier messages are cleared so only this save's messages are collected; the outer code
        // cannot see what the click returned.
        MessageBox::takeShown();
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
        for (const auto& shown : MessageBox::takeShown()) {
            messages.append(shown.text);
        }
        // Rejecting ends the modal wait of ModifyRecord below.
        dialog->reject();
    });
    shop.window->ModifyRecord();
    QCOMPARE(messages, QStringList({"此联系人已存在!"}));
    QCOMPARE(shop.count("select count(*) from ADDRESS where name = '李四'"), 1);
}

void TestCatalog::contactAddState()
{
    Shop shop;
    shop.fixture.exec("insert into ADDRESS_ITEMS (items) values ('朋友')");
    shop.window->ShowContacts();
    CContactDlg dialog(shop.window.get(), CContactDlg::AddMode);
    dialog.show();
    // Index 1 is 朋友, the group added above, and sex index 1 is 女.
    dialog.m_groupCombo->setCurrentIndex(1);
    dialog.m_nameEdit->setText("王五");
    dialog.m_sexCombo->setCurrentIndex(1);
    dialog.m_mobileEdit->setText("13900000000");
    QVERIFY(click(dialog.m_saveButton).isEmpty());
    QVERIFY(dialog.isVisible());
    // After a save the name and mobile are cleared, while group and sex are kept for the next
    // entry.
    QVERIFY(dialog.m_nameEdit->text().isEmpty() && dialog.m_mobileEdit->text().isEmpty());
    QCOMPARE(dialog.m_groupCombo->currentText(), QString("朋友"));
    QCOMPARE(dialog.m_sexCombo->currentText(), QString("女"));
    const CRecordListCtrl* list = shop.window->m_recordList;
    // The new contact joins 张三 as row 1 and is selected.
    QCOMPARE(list->GetItemCount(), 2);
    QCOMPARE(list->selectedRowNumbers(), QList<int>{1});
    QCOMPARE(list->GetItemText(1, 2), QString("王五"));
    // Column 12 holds the contact's id.
    QCOMPARE(list->GetItemText(1, 12), shop.fixture.scalar("select id from ADDRESS where name = '王五'").toString());
}

void TestCatalog::contactDeletedGroup()
{
    Shop shop;
    // 老客户 has no row in ADDRESS_ITEMS, so the contact's group is not among the stored groups.
    shop.fixture.exec("insert into ADDRESS (items, name, sex) values ('老客户', '赵六', '男')");
    shop.window->ShowContacts();
    // Row 1 is 赵六, after 张三.
    shop.window->m_recordList->selectRow(1);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CContactDlg*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->m_groupCombo->currentText(), QString("老客户"));
        dialog->m_companyEdit->setText("六号店");
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    });
    shop.window->ModifyRecord();
    // The group the contact already had is kept through the save even though it is not a stored
    // group.
    QCOMPARE(shop.fixture.scalar("select items || '|' || company from ADDRESS where name = '赵六'").toString(),
             QString("老客户|六号店"));
}

void TestCatalog::textsSaveUnchanged()
{
    Shop shop;
    shop.window->ShowContacts();
    CContactDlg dialog(shop.window.get(), CContactDlg::AddMode);
    dialog.show();
    // A quote, "%" and "_" in a name, and a newline in a remark, must be stored exactly as typed.
    const QString name = "O'Brien 100%";
    const QString remark = "第一行\n'第二行' 50%_";
    dialog.m_nameEdit->setText(name);
    dialog.m_remarkEdit->setText(remark);
    QVERIFY(click(dialog.m_saveButton).isEmpty());
    // The query binds the name as a value, so it matches the stored text exactly.
    QCOMPARE(shop.fixture.scalar("select remark from ADDRESS where name = ?", {name}).toString(), remark);
    CTermsDlg terms(shop.window.get());
    terms.show();
    terms.m_categoryCombo->setCurrentIndex(TermStatements::Remarks);
    CTermDlg term(&terms, TermStatements::Remarks, CTermDlg::AddMode);
    term.show();
    // The same kind of text must also save unchanged as a remark term.
    term.m_contentEdit->setText("it's 100%");
    QVERIFY(click(term.m_saveButton).isEmpty());
    QCOMPARE(shop.count("select count(*) from REMARK_ITEMS where items = ?", {"it's 100%"}), 1);
}

QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
