// Drives one write path of the program in a loop, through the program's own code, and prints a line
// for every step it has completed: "<step> <n>". The kill test ends it with SIGKILL at random moments and
// checks what it left behind. Runs in the working directory it is started in (a prepared shop folder).
#include "books/BookFiles.h"
#include "catalog/CContactDlg.h"
#include "catalog/CTermDlg.h"
#include "catalog/CTermsDlg.h"
#include "config/BookSetting.h"
#include "config/OptionsFile.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/AutoBackupRunner.h"
#include "controls/MessageBox.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/PasswordHash.h"
#include "export/ExportWriters.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "state/AppState.h"
#include "users/CAddUserDlg.h"
#include "users/CChangePasswordDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Ends the driver when a step did not do what it should: no fault was injected, so that is a fault.
void expect(bool ok, const char* step, qint64 n)
{
    // Exit code 3 sets a failed step apart from the usage exit code 2 and from a kill. The
    // messages the program showed are printed to explain the failure.
    if (!ok) {
        std::fprintf(stderr, "crashdriver: %s %lld failed\n", step, static_cast<long long>(n));
        for (const MessageBox::Shown& shown : MessageBox::takeShown()) {
            std::fprintf(stderr, "  message: %s\n", qPrintable(shown.text));
        }
        std::fflush(stderr);
        std::exit(3);
    }
}

void done(const char* step, qint64 n)
{
    // Each line is flushed at once, since a line still in the stdio buffer would be lost when the
    // process is killed.
    std::printf("%s %lld\n", step, static_cast<long long>(n));
    std::fflush(stdout);
}

std::unique_ptr<CLedgerDlg> loggedInWindow()
{
    auto window = std::make_unique<CLedgerDlg>();
    // Logs in as admin with an empty password. RangeAll makes the list show every purchase, so the
    // row indexes below cover the whole table.
    window->m_userCombo->setCurrentIndex(window->m_userCombo->findText(QStringLiteral("admin")));
    window->m_passwordEdit->clear();
    window->Login();
    window->m_nDisplayRange = RangeAll;
    window->ShowPurchases();
    return window;
}

// Purchases added, changed, marked unpaid and deleted, each through the dialog or command a user uses.
void records(qint64 start)
{
    auto window = loggedInWindow();
    // The loop never ends on its own. Names carry n, so a run started at a later n does not reuse
    // names of earlier runs.
    for (qint64 n = start;; ++n) {
        const QString product = QStringLiteral("品%1").arg(n);
        CPurchaseRecordDlg add(window.get());
        add.m_nMode = RecordDialogBase::AddMode;
        add.show();
        add.m_nameCombo->setEditText(product);
        add.m_numberEdit->setText(QStringLiteral("1"));
        add.m_priceEdit->setText(QStringLiteral("2.50"));
        add.SaveRecord();
        add.close();
        // The new record must be in the last row, with the product name in column 2.
        const int row = window->m_recordList->GetItemCount() - 1;
        expect(row >= 0 && window->m_recordList->GetItemText(row, 2) == product, "add", n);
        done("add", n);
        window->SelectListRow(row);
        // ModifyRecord opens a modal dialog. This zero-delay timer fires inside that dialog's
        // loop, sets the number to 2 and saves, and column 3 must then read 2.00.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<RecordDialogBase*>(QApplication::activeModalWidget())) {
                dialog->m_numberEdit->setText(QStringLiteral("2"));
                dialog->SaveRecord();
            }
        });
        window->ModifyRecord();
        expect(window->m_recordList->GetItemText(row, 3) == QLatin1String("2.00"), "modify", n);
        done("modify", n);
        window->SelectListRow(row);
        window->TogglePaid();
        // After one toggle, column 6 must read 未付.
        expect(window->m_recordList->GetItemText(row, 6) == QStringLiteral("未付"), "unpaid", n);
        done("unpaid", n);
        // Only even n deletes its record, so odd records pile up. The count must then equal row,
        // one less than before.
        if (n % 2 == 0) {
            window->SelectListRow(row);
            window->DeleteRecords();
            expect(window->m_recordList->GetItemCount() == row, "delete", n);
            done("delete", n);
        }
        MessageBox::takeShown(); // the delete question, answered 是
    }
}

void catalogue(qint64 start)
{
    auto window = loggedInWindow();
    CTermsDlg terms(window.get());
    for (qint64 n = start;; ++n) {
        // Each pass adds a product with code C<n> through CTermDlg and a contact 客<n> through
        // CContactDlg. Both are reported done without checking the result.
        CTermDlg product(&terms, TermStatements::Products, CTermDlg::AddMode);
        product.show();
        product.m_codeEdit->setText(QStringLiteral("C%1").arg(n));
        product.m_contentEdit->setText(QStringLiteral("货%1").arg(n));
        product.m_buyPriceEdit->setText(QStringLiteral("1.5"));
        product.SaveTerm();
        done("product", n);
        CContactDlg contact(window.get(), CContactDlg::AddMode);
        contact.show();
        contact.m_nameEdit->setText(QStringLiteral("客%1").arg(n));
        contact.SaveContact();
        contact.close();
        done("contact", n);
    }
}

void users(qint64 start)
{
    auto window = loggedInWindow();
    // The admin's password is the last one a change committed, whether or not it was reported.
    QString stored;
    {
        BookConnection db;
        OpenBookDatabase(&db);
        QSqlQuery query(db.database());
        query.exec(QStringLiteral("select code from \"USER\" where userName = 'admin'"));
        stored = query.next() ? query.value(0).toString() : QString();
    }
    QString current;
    // Starting from the empty password, tries a<start>, a<start-1>, ... down to a0 against the
    // stored hash. With start 5 the order is "", a5, a4, ... a0, stopping at the first match.
    for (qint64 k = start; k >= 0 && !PasswordHash::matches(stored, current); --k) {
        current = QStringLiteral("a%1").arg(k);
    }
    // When nothing matched, the empty password is used.
    if (!PasswordHash::matches(stored, current)) {
        current.clear();
    }
    for (qint64 n = start;; ++n) {
        CAddUserDlg add(window.get());
        add.m_nameEdit->setText(QStringLiteral("u%1").arg(n));
        add.m_passwordEdit->setText(QStringLiteral("p%1").arg(n));
        add.m_confirmEdit->setText(QStringLiteral("p%1").arg(n));
        add.AddUser();
        // A step counts only when its dialog was accepted. The new password is remembered only
        // then, so the next change types the right current one.
        if (add.result() == QDialog::Accepted) {
            done("user", n);
        }
        CChangePasswordDlg change(window.get());
        change.m_currentEdit->setText(current);
        change.m_newEdit->setText(QStringLiteral("a%1").arg(n));
        change.m_confirmEdit->setText(QStringLiteral("a%1").arg(n));
        change.ChangePassword();
        if (change.result() == QDialog::Accepted) {
            current = QStringLiteral("a%1").arg(n);
            done("password", n);
        }
    }
}

void settings(qint64 start)
{
    for (qint64 n = start;; ++n) {
        // n % 6 cycles the display range line through the values 0 to 5.
        if (OptionsFile::RewriteOptions(OptionsFile::DisplayRangeLine, QString::number(n % 6))) {
            done("setini", n);
        }
        if (BookSetting::writeCurrentBook(QStringLiteral("mervalo"))) {
            done("bookset", n);
        }
    }
}

void books(qint64 start)
{
    for (qint64 n = start;; ++n) {
        // An empty returned string counts as success for create, rename and trash alike.
        if (BookFiles::createFromTemplate(QStringLiteral("新%1").arg(n)).isEmpty()) {
            done("create", n);
        }
        if (BookFiles::renameBook(QStringLiteral("新%1").arg(n), QStringLiteral("改%1").arg(n)).isEmpty()) {
            done("rename", n);
        }
        // Every book goes to the trash again, so the folder stays small however long the loop runs.
        if (BookFiles::moveToTrash(QStringLiteral("改%1").arg(n)).isEmpty()) {
            done("trash", n);
        }
    }
}

void backupAndRestore(qint64 start)
{
    QDir().mkpath(QStringLiteral("backups"));
    const QString book = BookPaths::absoluteBookFile(QStringLiteral("mervalo"));
    for (qint64 n = start;; ++n) {
        QString error;
        // Backups rotate over four files b0 to b3, so at most four exist however long the loop
        // runs. Each restore reads back the backup just written.
        const QString target = QStringLiteral("backups/b%1.sto").arg(n % 4);
        if (BookBackup::backup(book, target, &error)) {
            done("backup", n);
        }
        QString trashed;
        if (BookBackup::restore(book, target, &trashed, &error)) {
            done("restore", n);
        }
    }
}

void exports(qint64 start)
{
    ExportSource source;
    source.title = QStringLiteral("进货记录");
    source.headers = {QStringLiteral("序号"), QStringLiteral("商品名称"), QStringLiteral("数量")};
    source.rowCount = 3000;
    source.mergeColumns = 3;
    source.numericColumns = {2};
    // Column 0 numbers rows from 1 and column 1 is always 大米. Column 2 is row % 17 + 0.5, so row
    // 20 gives 3.5.
    source.cell = [](int row, int column) {
        return column == 0 ? QString::number(row + 1)
                           : (column == 1 ? QStringLiteral("大米") : QString::number(row % 17 + 0.5));
    };
    for (qint64 n = start;; ++n) {
        QString error;
        // Every pass writes the same two files, out.txt and out.xlsx.
        if (ExportWriters::ExportToText(QStringLiteral("out.txt"), source, &error)) {
            done("text", n);
        }
        if (ExportWriters::ExportToSpreadsheet(QStringLiteral("out.xlsx"), source, {}, &error)) {
            done("workbook", n);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets windows and dialogs run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Needs a path name and a start number. Exit code 2 marks a usage error and also an unknown
    // path, since each known path loops forever.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: korvane-crashdriver PATH START\n");
        return 2;
    }
    MessageBox::enableTestMode(true);
    AutoBackupRunner::setSuppressedForTesting(true);
    PasswordHash::setCostForTesting(true);
    // The program's work directory is the directory the driver was started in.
    AppState::instance().m_strWorkDir = QDir::currentPath();
    const QString path = args.at(1);
    // A START that is not a number gives 0.
    const qint64 start = args.at(2).toLongLong();
    // Printed after the test-mode switches, before any write step.
    std::printf("ready 0\n");
    std::fflush(stdout);
    if (path == QLatin1String("records")) {
        records(start);
    } else if (path == QLatin1String("catalogue")) {
        catalogue(start);
    } else if (path == QLatin1String("users")) {
        users(start);
    } else if (path == QLatin1String("settings")) {
        settings(start);
    } else if (path == QLatin1String("books")) {
        books(start);
    } else if (path == QLatin1String("backup")) {
        backupAndRestore(start);
    } else if (path == QLatin1String("export")) {
        exports(start);
    }
    return 2;
}
