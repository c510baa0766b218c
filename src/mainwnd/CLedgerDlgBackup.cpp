// The backup and restore commands of the 管理数据库 menu, and the automatic backups.
#include "mainwnd/CLedgerDlg.h"

#include "config/OptionsFile.h"
#include "controls/AutoBackupRunner.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/AutoBackup.h"
#include "db/BookBackup.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "ledger/BookOperations.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace
{
// The one file-type filter that both the backup dialog and the restore dialog offer.
const QString BookTypes = QStringLiteral("数据库文件(*.sto)");

// Two paths match only when both resolve to the same existing file. canonicalFilePath is empty for
// a path that does not exist, so two missing paths never count as the same. A relative path, a
// link or a second spelling of the book's path does count.
bool sameFile(const QString& a, const QString& b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}
} // namespace

// Only an administrator may back up. The steps run in order: pick a target, let BookBackup refuse
// it, confirm replacing an existing file, snapshot the book, then copy. A server book is copied
// over a freshly reopened connection; a file book is copied from its file.
void CLedgerDlg::BackupBook()
{
    AppState& state = AppState::instance();
    if (!adminLoggedIn()) {
        return;
    }
    int typeIndex = 0;
    const QString target
        = FileDialog::getExportFileName(this,
                                        QStringLiteral("导出备份数据库"),
                                        BookBackup::offeredName(state.m_strBookName, Clock::now().date()),
                                        BookTypes,
                                        &typeIndex);
    // A cancelled dialog gives an empty target, so no refusal is asked for and both branches below
    // are skipped.
    const QString refusal = target.isEmpty() ? QString() : BookBackup::refusedBackupTarget(target, state.m_strBookName);
    if (!refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
    } else if (!target.isEmpty() && MessageBox::askReplaceExisting(this, target)) {
        // The automatic snapshot is taken only when an existing file is about to be overwritten.
        if (QFileInfo::exists(target)) {
            AutoBackupRunner::takeBefore(this, state.m_strBookName);
        }
        QString error;
        // When reopenConnection fails, it has already reported the failure and leaves error empty,
        // so no second message follows.
        const bool done = ServerBook::exists(state.m_strBookName)
                              ? reopenConnection(true) && BookBackup::backupServer(m_db.database(), target, &error)
                              : BookBackup::backup(BookPaths::absoluteBookFile(state.m_strBookName), target, &error);
        if (done) {
            MessageBox::show(this, QStringLiteral("数据库备份成功!"), QString(), MessageBox::Information);
        } else if (!error.isEmpty()) {
            MessageBox::error(this, error);
        }
    }
    // Every path past the login check ends here, so the working directory is the book's work
    // folder again whatever the dialog or the copy did.
    QDir::setCurrent(state.m_strWorkDir);
}

void CLedgerDlg::RestoreBook()
{
    AppState& state = AppState::instance();
    if (!adminLoggedIn()) {
        return;
    }
    // The automatic backups of the book are the first place to look.
    const QString snapshots = AutoBackup::folder(state.m_strBookName);
    const QString chosen = FileDialog::getOpenFileName(this,
                                                       QStringLiteral("导入恢复数据库"),
                                                       QFileInfo::exists(snapshots) ? snapshots : state.m_strWorkDir,
                                                       BookTypes);
    QDir::setCurrent(state.m_strWorkDir);
    if (chosen.isEmpty()) {
        return;
    }
    const QString current = BookPaths::absoluteBookFile(state.m_strBookName);
    // Because the paths are compared in canonical form, another spelling of the book's own path is
    // refused as well.
    if (sameFile(chosen, current)) {
        MessageBox::warning(this, QStringLiteral("试图用原数据库进行恢复,操作失败!"));
        return;
    }
    if (!MessageBox::askYesNo(this,
                              QStringLiteral("进行数据恢复操作后，现有数据将会被全部覆盖，是否继续数据恢复操作？"))) {
        return;
    }
    // The chosen file is checked before the current book is touched.
    QString error;
    if (!BookBackup::checkRestorable(chosen, &error)) {
        MessageBox::error(this, error);
        return;
    }
    // The snapshot comes after every refusal and check, so a cancelled or unusable restore leaves
    // no extra snapshot behind.
    AutoBackupRunner::takeBefore(this, state.m_strBookName);
    // A server book is restored over the window's connection, which stays; a book file is replaced with
    // no connection holding it.
    if (ServerBook::exists(state.m_strBookName) && !reopenConnection(true)) {
        return; // the connection failure was reported
    }
    QString trashed;
    const Outcome restored = BookOperations::restore(m_db, state.m_strBookName, chosen, &trashed);
    QDir::setCurrent(state.m_strWorkDir);
    if (!restored.done()) {
        MessageBox::error(this, restored.reason);
        return;
    }
    MessageBox::show(this, QStringLiteral("数据库恢复成功!"), QString(), MessageBox::Information);
    // After a restore the counters and panes are read again and the shown module is refilled,
    // since every row may have changed.
    UpdateRecordCounts();
    UpdateStatusTexts();
    switch (state.m_nModule) {
    // With no module open, nothing is refilled; only the client area is repainted.
    case ModuleNone:
        m_client->update(0, 83, m_client->width(), m_client->height() - 83);
        break;
    case ModuleChart:
        RefreshCharts();
        break;
    case ModulePurchases:
    case ModuleSales:
        // recordSummary reads these two state fields, so the refilled purchase or sale list starts
        // with the range the combo shows and all products.
        state.m_strSummaryRange = m_rangeCombo->currentText();
        state.m_strSummaryProduct = QStringLiteral("所有");
        [[fallthrough]];
    default:
        fillModuleList(state.m_nModule);
        break;
    }
}

// startDailyBackup may run several times for one login: startFill and finishRecordFill call it
// again while m_bBackupWaiting is set.
void CLedgerDlg::startDailyBackup()
{
    // Of a guarded server book only an administrator's login may read everything a copy holds.
    const AppState& state = AppState::instance();
    if (ServerBook::usesUserLogins(state.m_strBookName) && state.m_strRole != Role::Admin) {
        return;
    }
    // A big list still coming in goes first: the snapshot starts once its last row is in.
    m_bBackupWaiting = m_recordList->rowModel()->isFeeding();
    if (m_bBackupWaiting) {
        return;
    }
    // CreateStatusBar deletes and replaces the bar, so the callback holds a QPointer and drops its
    // text once that bar is gone.
    QPointer<CProgStatusBar> statusBar(m_statusBar);
    AutoBackupRunner::takeDaily(this, AppState::instance().m_strBookName, [statusBar](const QString& text) {
        if (statusBar) {
            statusBar->SetPaneText(3, text);
        }
    });
}

void CLedgerDlg::ToggleAutoBackup()
{
    const bool on = !AutoBackupRunner::enabled();
    // The message appears only when the option was saved.
    if (saveOption(OptionsFile::AutoBackupLine, on ? QStringLiteral("1") : QStringLiteral("0"))) {
        MessageBox::show(this,
                         on ? QStringLiteral("自动备份已打开：每天第一次登录时，以及恢复、删除帐本和覆盖文件之前，"
                                             "帐本都会自动备份到“%1”。")
                                  .arg(QDir::toNativeSeparators(AutoBackup::folder(AppState::instance().m_strBookName)))
                            : QStringLiteral("自动备份已关闭。请记得定期手动备份帐本。"),
                         QString(),
                         MessageBox::Information);
    }
    // The check mark is taken from enabled() after the save rather than from on, so it follows
    // what was actually stored.
    m_actions.value(CmdAutoBackup)->setChecked(AutoBackupRunner::enabled());
}
