#pragma once

#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "db/RecordTotals.h"
#include "export/ExportSource.h"
#include "export/ListPrint.h"
#include "ledger/RecordOperations.h"
#include "mainwnd/CLedgerToolBar.h"
#include "state/LedgerWindow.h"

#include <QHash>
#include <QMainWindow>
#include <QRgb>
#include <QStringList>
#include <functional>
#include <memory>

struct StoredRecord;

class BookChangeListener;
struct BookChange;
class CChartPanel;
class CTChart;
class QPrinter;
class CHelpWindow;
class CProgStatusBar;
class CRecordListCtrl;
class RowTable;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class CHoverButton;
class RowCursor;
class RowTable;

// The one top-level window: menu, picture toolbar, login panel, the list of the current module with its
// summary line, the command buttons and the status bar.
class CLedgerDlg : public QMainWindow, public LedgerWindow
{
    Q_OBJECT
public:
    // Menu command identifiers.
    enum Command {
        CmdNewBook = 32793,
        CmdOpenBook = 32797,
        CmdManageUsers = 32802,
        CmdChangePassword = 32770,
        CmdChangeUser = 32794,
        CmdExit = 32764,
        CmdPurchases = 32777,
        CmdSales = 32768,
        CmdStock = 32779,
        CmdProfit = 32780,
        CmdContacts = 32781,
        CmdChart = 32790,
        CmdTerms = 32782,
        CmdRestore = 32787,
        CmdBackup = 32788,
        CmdConnectServer = 32900, // beyond the original menu: a book on a PostgreSQL server
        CmdUploadServer = 32901,
        CmdAutoBackup = 32902, // beyond the original menu: automatic backups on or off
        CmdPrint = 32903, // beyond the original menu: print, preview and PDF
        CmdPrintPreview = 32904,
        CmdExportPdf = 32905,
        CmdCheckout = 32906, // beyond the original menu: the counter and its receipt printer
        CmdReceiptPrinter = 32907,
        CmdShiftHistory = 32908,
        CmdImport = 32909, // beyond the original menu: products, contacts and records from a spreadsheet
        CmdCalculator = 32785,
        CmdNotepad = 32786,
        CmdHelp = 32765,
        CmdAbout = 32776,
    };

    explicit CLedgerDlg(QWidget* parent = nullptr);
    ~CLedgerDlg() override;

    // False when initialisation ended the program (the book file was missing).
    bool initialised() const { return m_bInitialised; }

    // Module switches; each may refuse with a message.
    void ShowPurchases();
    void ShowSales();
    void ShowStock();
    void ShowProfit();
    void ShowContacts();
    void ResetRecordList();

    // List fills and summaries.
    void FillPurchaseList();
    void FillSaleList();
    void FillStockList();
    void FillProfitList();
    void FillContactList();
    void SumPurchaseList();
    void SumSaleList();
    void UpdateRecordCounts();
    void CreateStatusBar();
    void UpdateStatusTexts();
    void ApplyStockAlarm();
    // Colours are kept by row position, so rows that moved in a sort are coloured again.
    void RecolourAfterSort();

    // Login panel.
    void FillUserCombo();
    bool LoadUserRecord();
    void Login();
    void ChangeUser();

    // Users and books: the administrator's user list, one's own password, a new book and the book list.
    void ManageUsers();
    void ChangePassword();
    void NewBook();
    // 连接服务器帐本: a book on a PostgreSQL server becomes the current book.
    void ConnectServerBook();
    void UploadBookToServer();
    void OpenBook();

    // Record commands.
    void AddRecord();
    void ModifyRecord();
    void DeleteRecords();
    void TogglePaid();
    // One record changes: its share is read before the change, and afterwards the summary line and the
    // status-bar counters are brought up to date from that share and the record as it is now (id 0: it
    // is gone), without going over the other records. What the change alone cannot decide is recounted.
    // `fillWording` words the summary as a fill of the list does.
    RecordShare ShareOfRecord(RecordTable table, qint64 id);
    void RecordChanged(RecordTable table, const RecordShare& before, qint64 id, bool fillWording = false) override;
    ListQuery ListStatementOf(RecordTable table) const override;
    void SalesRecorded(const QList<qint64>& ids) override;
    // 收银: the counter's screen.
    void OpenCheckout();
    // "导入数据": from a list's menu (`fromList`) the list's own kind, else the kind the file names.
    void ImportData(bool fromList = false);
    // The totals the summary line and the counters show, in whole cents.
    RecordTotals m_listTotals;
    ListQuery m_listTotalsOf; // the statement m_listTotals belongs to; empty when none
    RecordTotals m_tableTotals[2]; // purchases, sales
    bool m_bTableTotalsKnown = false;

    // A record dialog has saved the record in m_strSaved under `newId`: it becomes the last row.
    void AppendSavedRecord(qint64 newId) override;
    // Makes `row` the only selected row, focused and in view.
    void SelectListRow(int row) override;
    int RecordRowCount() const override;
    void
    ShowQueryResult(int module, const QString& rangeStart = QString(), const QString& rangeEnd = QString()) override;
    QWidget* dialogParent() override { return this; }
    static QDateTime ParseListDate(const QString& text);
    // How long a purchase or sale list is read before its first rows are shown and the rest follows
    // between events (a screenful is always read first).
    static int& firstScreenBudgetMs();

    // Commands of the record list's context menu and the command buttons.
    void onListCommand(int command);
    void ShowContactInfo();
    void ShowDetailRecords();
    void OpenQueryDialog();
    void ExportList();
    // 打印, 打印预览 and 导出PDF of the list on screen or the chart.
    void PrintList();
    void PreviewList();
    void ExportPdf();
    // What the export writes of the list of `module` on screen: its rows as shown, titles and summary.
    ExportSource listExportSource(int module) const;
    // 管理数据库: a checked snapshot of the open book to a file, and a backup brought back with today's users.
    void BackupBook();
    // 帮助文档 and F1: the help window on the page of the module on screen.
    void ShowHelp();
    // The chart module: the sales money per day, month or year as bars or a curve.
    void ShowChart();
    void RefreshCharts();
    CChartPanel* m_chartPanel = nullptr;
    CHelpWindow* m_helpWindow = nullptr;
    void RestoreBook();
    // Today's automatic backup of the book after a login, in the background.
    void startDailyBackup();
    void ToggleAutoBackup();
    // The export's save dialog: full path, file name without folder and extension without dot of the
    // file to write; false when the user cancelled.
    bool ChooseExportFile(QString* path, QString* fileName, QString* extension);
    // The save dialog of an export with the overwrite question; the path to write, or empty.
    QString chooseOutputFile(const QString& caption, const QString& defaultName, const QString& typeString);
    CTChart* chartOnScreen() const;
    PrintedList printedList() const;
    // False after saying so when the screen shows nothing to print.
    bool somethingToPrint();
    // Portrait or landscape, as the chart or the list on screen needs.
    void orientPages(QPrinter* printer);
    void paintPages(QPrinter* printer);
    // The percentages the last export reported to the status bar, in order.
    QList<int> m_exportProgress;

    QAction* action(int command) const { return m_actions.value(command); }
    QString currentSummaryText() const;

    // State (names as the rest of the program knows them).
    bool m_bLoggedIn = false;
    bool m_bAutoLogin = false;
    int m_nDisplayRange = 3;
    bool m_bRememberLogin = false;
    bool m_bStockAlarm = false;
    QString m_strAlarmLevel;
    bool m_bHideZeroStock = false;
    QString m_strPasswordInput;
    DisplayDates m_dates;
    QString m_strMonthAgo;
    QString m_strLastMonth;
    QString m_strNow;
    QString m_strBuyCount;
    QString m_strSaleCount;
    QString m_strProfitTotal;
    QString m_strSummary;
    QString m_strStockSummary;
    bool m_bAskOnUserChange = true;
    BookConnection m_db;

    // Controls.
    QWidget* m_client = nullptr;
    CLedgerToolBar* m_toolBar = nullptr;
    CProgStatusBar* m_statusBar = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QComboBox* m_rangeCombo = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QComboBox* m_userCombo = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    CHoverButton* m_loginButton = nullptr;
    CHoverButton* m_exitButton = nullptr;
    QCheckBox* m_rememberCheck = nullptr;
    QLabel* m_rememberLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QGroupBox* m_commandFrame = nullptr;
    CHoverButton* m_addButton = nullptr;
    CHoverButton* m_modifyButton = nullptr;
    CHoverButton* m_deleteButton = nullptr;
    CHoverButton* m_queryButton = nullptr;
    CHoverButton* m_exportButton = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QCheckBox* m_alarmCheck = nullptr;
    QLabel* m_alarmLabel = nullptr;
    QLineEdit* m_alarmEdit = nullptr;
    QLabel* m_alarmUnitLabel = nullptr;
    QCheckBox* m_hideZeroCheck = nullptr;
    QFrame* m_topLine = nullptr;
    QFrame* m_midLine = nullptr;
    CRecordListCtrl* m_recordList = nullptr;
    CRecordListCtrl* m_stockList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A wheel turn no child used: steps the alarm threshold while it has the focus.
    void wheelEvent(QWheelEvent* event) override;

private:
    void createControls();
    void createMenu();
    void createToolBar();
    void LoadOptions();
    bool registerCurrentBook();
    // Another till changed the server book on screen: the list, summary and counters follow it.
    void FollowOtherTill(const BookChange& change);
    // The window follows the role the logged-in user has now (his own change, or another till's).
    void followOwnRole();
    void followOwnAccount();
    // Everything ChangeUser does once the user agreed: the login panel in place of the lists.
    void logOut();
    std::unique_ptr<BookChangeListener> m_changes;
    void initialiseWindow();
    void autoLogin();
    // Login on a server book the server guards: connects as the user's own login; false when the server
    // refused it (or another failure, said to the user).
    bool logInToGuardedBook();
    // The status bar's profit stays unknown: the user may not read the purchases' amounts.
    bool profitHidden() const;
    QString profitPaneText() const;

    void showModule(int module);
    void layoutWindow();
    void layoutCommandRow();
    // Fills the list of `module` from the statement behind it.
    void fillModuleList(int module);
    // The command row, the summary line and the stock options: what the list modules show.
    QList<QWidget*> listModuleControls() const;
    void fitWideColumn();
    void paintClient();
    void setLoginPanelVisible(bool visible);
    void greyLoggedOutMenu();
    void applyRoleMenu();
    // The administrator's commands run only for a logged-in administrator, whatever enabled them.
    bool adminLoggedIn() const;
    static bool isAdminCommand(int command);
    void setCaptionForLogin(bool startUp);
    void setCaptionForUser();
    // After a book switch: the login panel for the new book, without asking first.
    void loginToSwitchedBook();
    void onDisplayRangeChosen(int index);
    // The stock options: each change acts on the stock list at once and rewrites its set.ini line.
    void onStockAlarmClicked();
    void onAlarmLevelChanged();
    void onHideZeroClicked();
    // Rewrites one line of set.ini; a failed write is reported and false returned.
    bool saveOption(int line, const QString& text);
    void onToolBarCommand(int command);
    void onMenuCommand(int command);

    bool reopenConnection(bool reportFailure);
    bool ensureConnection();
    void setRowFromSaved(int row);
    // Black, red when unpaid, then green for a negative quantity (green wins until the next fill).
    void colourRowFromSaved(int row);
    void refillAfterDelete(int module, bool wholeTable);
    // After one record left the list: the rows added, changed or toggled since the last fill are read
    // again through the statement and stand where a fill would put them, in the fill's colours; false when
    // the list cannot be brought up to date this way (it is then filled again).
    bool settleListAfterDelete(int deletedRow, qint64 deletedId);
    // The same for a record another till changed (`followedId`, or none): its row and the changed rows
    // are read again and stand where a fill puts them; the row at `deletedRow` (record `deletedId`, or -1)
    // leaves. `left` gets what the re-read rows counted as shown before, `arrived` what they count now.
    bool settleListRows(int deletedRow, qint64 deletedId, qint64 followedId, RecordTotals* left, RecordTotals* arrived);
    // Whether row `row` shows record `id` exactly as the list statement reads it now (texts and colour);
    // false when it cannot be read.
    bool shownAsStored(const ListQuery& list, qint64 id, int row, bool* same);
    // The summary moved from `listBefore` (what the list counted of the record) to `after`, the counters
    // from `before` to `after`.
    void settleTotals(RecordTable table,
                      const RecordShare& listBefore,
                      const RecordShare& before,
                      const RecordShare& after,
                      bool fillWording);
    // The record of row `row` of the record list as the row shows it.
    StoredRecord shownRecord(int row) const;
    // Changes the record of row `row` by `change` (an operation given the record as the row shows it),
    // on a fresh connection to the book. When another till changed or deleted the record since the row
    // showed it, nothing was written: the user is told what changed and the row follows. A failure is
    // reported. False when nothing was written. `action` names the step in the message ("删除").
    bool changeShownRecord(int row,
                           const QString& action,
                           const std::function<RecordOutcome(const QSqlDatabase&, const StoredRecord& shown)>& change,
                           RecordOutcome* outcome);
    // Brings the record list on screen up to date with record `id` of its table, which another till changed.
    void followListRow(RecordTable table, qint64 id);
    // The list filled again after a delete, the counters moved by the deleted record's share.
    void fillAfterDelete(int module, const RecordShare& before);
    // Rows added, modified or toggled since the list was filled: record id → display position.
    QHash<qint64, int> m_changedRows;
    // While an export or a PDF reads the list on screen row by row, other tills' changes wait: the list
    // must not change under the writer. They are then followed by reading everything again.
    class ListReading
    {
    public:
        explicit ListReading(CLedgerDlg* window);
        ~ListReading();
        ListReading(const ListReading&) = delete;
        ListReading& operator=(const ListReading&) = delete;

    private:
        CLedgerDlg* m_window;
    };
    int m_nListReaders = 0;
    bool m_bFollowPending = false;
    std::unique_ptr<RowCursor> startFill(CRecordListCtrl* list, bool reportOpenFailure);
    // Reports a statement that failed part-way; false then.
    bool finishFill(const RowCursor& cursor);
    void fillRecordList(RecordTable table);
    class RecordRowFeed;
    // The end of a purchase or sale list's fill: its summary, and the counters if they waited for it.
    void finishRecordFill(RecordTable table, RecordTotals totals, const QString& error);
    // A busy cursor over the list while its rows are still being read.
    void setListBusy(bool busy);
    bool m_bListBusy = false;
    bool m_bCountsWaiting = false; // the counters are read once the list on screen is complete
    bool m_bBackupWaiting = false; // the day's snapshot starts once the list on screen is complete
    QString countPaneText(int table) const;
    // Shows at once that a step has begun, before it keeps the window's thread busy: a wait cursor until
    // the step returns, and `shown` (what was pressed) drawn as it is now, not left drawn pressed.
    class WorkBegun
    {
    public:
        explicit WorkBegun(QWidget* shown = nullptr);
        ~WorkBegun();
        WorkBegun(const WorkBegun&) = delete;
        WorkBegun& operator=(const WorkBegun&) = delete;
    };
    // The counters read on a thread of their own once a big list is in.
    void countInBackground();
    std::thread m_countThread;
    int m_nCountGeneration = 0;
    bool m_bPanesFresh = false; // the panes were last written as a new status bar writes them
    // One record row as the fill shows it, from a cursor on "select *" of a record table; its colour.
    static QRgb putRecordRow(RowTable& rows, int row, const RowCursor& cursor, RecordTotals* totals);
    void sumRecordList(RecordTable table, bool fillWording = false);
    // The list statement of the record table on screen, or an empty statement.
    ListQuery recordListOf(RecordTable table) const;
    void showTableTotals();
    QString rangeText() const;
    QString recordSummary(RecordTable table, bool fromFill, const RecordTotals& totals) const;
    void showSummary(const QString& text);

    bool m_bInitialised = false;
    QHash<int, QAction*> m_actions;
    QPixmap m_background;
    QPixmap m_logo;
};
