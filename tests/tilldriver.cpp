// One till of a shop whose book is on a server: logs in as admin in the working directory it is started
// in and saves records one after another through the program's own dialogs, printing a line per record:
//
//   korvane-tilldriver sell PRODUCT COUNT    sales of 1 unit: "sold <n>" or "refused <n>"
//   korvane-tilldriver buy PREFIX COUNT      purchases of products PREFIX-<n>: "bought <n>"
//   korvane-tilldriver users PREFIX COUNT    users PREFIX-<n> added through 管理用户: "added <n>"
//   korvane-tilldriver contacts PREFIX COUNT contacts PREFIX-<n> added in 通讯录: "added <n>" or "exists <n>"
//   korvane-tilldriver remarks PREFIX COUNT  remarks PREFIX-<n> added in 设置常用名词: "added <n>" or
//                                            "exists <n>"
//   korvane-tilldriver modify ID NUMBER      the purchase with record number ID gets quantity NUMBER
//                                            through 修改: "modified <id>"
//   korvane-tilldriver delete ID 1           the purchase with record number ID is deleted: "deleted <id>"
//
// The concurrency tests run several at once against one server book.
#include "catalog/CContactDlg.h"
#include "catalog/CTermDlg.h"
#include "catalog/CTermsDlg.h"
#include "config/BookSetting.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/MessageBox.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"
#include "users/CAddUserDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QStringList modes = {QStringLiteral("sell"),
                               QStringLiteral("buy"),
                               QStringLiteral("users"),
                               QStringLiteral("contacts"),
                               QStringLiteral("remarks"),
                               QStringLiteral("modify"),
                               QStringLiteral("delete")};
    if (args.size() != 4 || !modes.contains(args.at(1))) {
        std::fprintf(stderr, "usage: korvane-tilldriver sell|buy|users|contacts|remarks|modify|delete TEXT COUNT\n");
        return 2;
    }
    MessageBox::enableTestMode(true);
    AutoBackupRunner::setSuppressedForTesting(true);
    PasswordHash::setCostForTesting(true);
    AppState::instance().m_strWorkDir = QDir::currentPath();
    if (!BookSetting::readCurrentBook(&AppState::instance().m_strBookName)) {
        std::fprintf(stderr, "tilldriver: no DatabaseSet.ini here\n");
        return 1;
    }
    CLedgerDlg window;
    window.m_userCombo->setCurrentIndex(window.m_userCombo->findText(QStringLiteral("admin")));
    window.m_passwordEdit->clear();
    window.Login();
    if (!window.m_bLoggedIn) {
        std::fprintf(stderr, "tilldriver: cannot log in\n");
        return 1;
    }
    window.m_nDisplayRange = RangeLatest20;
    if (args.at(1) == QLatin1String("modify") || args.at(1) == QLatin1String("delete")) {
        window.m_nDisplayRange = RangeAll;
        window.ShowPurchases();
        int row = window.m_recordList->GetItemCount() - 1;
        while (row >= 0 && window.m_recordList->GetItemText(row, 10) != args.at(2)) {
            --row;
        }
        window.SelectListRow(row);
        if (args.at(1) == QLatin1String("delete")) {
            MessageBox::setNextAnswer(MessageBox::Yes);
            window.DeleteRecords();
        } else {
            QTimer::singleShot(0, [&args] {
                auto* dialog = qobject_cast<CPurchaseRecordDlg*>(QApplication::activeModalWidget());
                if (dialog) {
                    dialog->m_numberEdit->setText(args.at(3));
                    dialog->SaveRecord();
                }
            });
            window.ModifyRecord();
        }
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        for (const MessageBox::Shown& message : shown) {
            if (!message.text.startsWith(QStringLiteral("真的要删除"))) {
                std::fprintf(stderr, "tilldriver: %s\n", qPrintable(message.text));
                return 1;
            }
        }
        std::printf("%s %s\n", args.at(1) == QLatin1String("delete") ? "deleted" : "modified", qPrintable(args.at(2)));
        return 0;
    }
    const int count = args.at(3).toInt();
    if (args.at(1) == QLatin1String("users")) {
        for (int n = 1; n <= count; ++n) {
            CAddUserDlg dialog(&window);
            dialog.show();
            dialog.m_nameEdit->setText(QStringLiteral("%1-%2").arg(args.at(2)).arg(n));
            dialog.AddUser();
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            if (!shown.isEmpty()) {
                std::fprintf(stderr, "tilldriver: %d: %s\n", n, qPrintable(shown.first().text));
                return 1;
            }
            std::printf("added %d\n", n);
            std::fflush(stdout);
        }
        return 0;
    }
    // An entry the other till saved first is refused with the dialog's own message.
    const auto reportEntry = [](int n, const QString& exists) {
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        if (shown.size() == 1 && shown.first().text == exists) {
            std::printf("exists %d\n", n);
        } else if (!shown.isEmpty()) {
            std::fprintf(stderr, "tilldriver: %d: %s\n", n, qPrintable(shown.first().text));
            return false;
        } else {
            std::printf("added %d\n", n);
        }
        std::fflush(stdout);
        return true;
    };
    if (args.at(1) == QLatin1String("contacts")) {
        window.ShowContacts();
        for (int n = 1; n <= count; ++n) {
            CContactDlg dialog(&window, CContactDlg::AddMode);
            dialog.show();
            dialog.m_nameEdit->setText(QStringLiteral("%1-%2").arg(args.at(2)).arg(n));
            dialog.SaveContact();
            if (!reportEntry(n, QStringLiteral("此联系人已存在!"))) {
                return 1;
            }
        }
        return 0;
    }
    if (args.at(1) == QLatin1String("remarks")) {
        for (int n = 1; n <= count; ++n) {
            CTermsDlg terms(&window);
            terms.show();
            terms.m_categoryCombo->setCurrentIndex(TermStatements::Remarks);
            CTermDlg dialog(&terms, TermStatements::Remarks, CTermDlg::AddMode);
            dialog.show();
            dialog.m_contentEdit->setText(QStringLiteral("%1-%2").arg(args.at(2)).arg(n));
            dialog.SaveTerm();
            if (!reportEntry(n, QStringLiteral("此项已存在!"))) {
                return 1;
            }
        }
        return 0;
    }
    const bool sell = args.at(1) == QLatin1String("sell");
    if (sell) {
        window.ShowSales();
    } else {
        window.ShowPurchases();
    }
    for (int n = 1; n <= count; ++n) {
        std::unique_ptr<RecordDialogBase> dialog;
        if (sell) {
            dialog = std::make_unique<CSaleRecordDlg>(&window);
        } else {
            dialog = std::make_unique<CPurchaseRecordDlg>(&window);
        }
        dialog->show();
        dialog->m_nameCombo->setEditText(sell ? args.at(2) : QStringLiteral("%1-%2").arg(args.at(2)).arg(n));
        dialog->m_numberEdit->setText(QStringLiteral("1"));
        dialog->m_priceEdit->setText(QStringLiteral("3.00"));
        dialog->SaveRecord();
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        if (sell && shown.size() == 1 && shown.first().text.startsWith(QStringLiteral("销售数量不能大于库存量"))) {
            std::printf("refused %d\n", n);
        } else if (!shown.isEmpty()) {
            std::fprintf(stderr, "tilldriver: %d: %s\n", n, qPrintable(shown.first().text));
            return 1;
        } else if (sell) {
            std::printf("sold %d\n", n);
        } else {
            std::printf("bought %d\n", n);
        }
        std::fflush(stdout);
    }
    return 0;
}
