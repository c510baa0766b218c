/*
 * Main window of the ledger: the login panel, the module controls, two record lists, a chart
 * panel, a toolbar and a menu, all on one client widget. The constructor fixes the display dates,
 * builds the controls, then initialiseWindow loads saved options, registers the book, fills the
 * user list, builds the menu and either logs in at once or shows the login caption. Menu and
 * toolbar commands go through two switch handlers to the module views and dialogs, and each option
 * control writes its value back through saveOption. Layout and painting of the client widget are
 * driven from eventFilter.
 */
#include "mainwnd/CLedgerDlg.h"
#include "counter/CReceiptPrinterDlg.h"
#include "counter/CShiftHistoryDlg.h"

#include "about/CAboutDlg.h"
#include "about/CHelpWindow.h"
#include "catalog/CTermsDlg.h"
#include "charts/CChartPanel.h"
#include "config/Numbers.h"
#include "config/OptionsFile.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookChanges.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/ListStatements.h"
#include "db/ServerBook.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "mainwnd/ExternalTools.h"
#include "mainwnd/LedgerArt.h"
#include "mainwnd/ModuleColumns.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QWheelEvent>

namespace
{
QFont captionFont()
{
    QFont font;
    // setFamilies gives a fallback order, so the first of these fonts that is installed is used.
    font.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(15.9);
    return font;
}

QFont summaryFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"),
                      QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(12.2);
    return font;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* label = new QLabel(text, parent);
    // An empty style leaves the label on the window's default look.
    if (!style.isEmpty()) {
        label->setStyleSheet(style);
    }
    return label;
}

// The background is transparent so the picture painted on the client widget shows behind these
// labels.
const QString kBlueText = QStringLiteral("color: rgb(0,0,255); background: transparent;");
} // namespace

CLedgerDlg::CLedgerDlg(QWidget* parent)
    : QMainWindow(parent)
{
    // Window creation: pictures, caption font, and the display-range dates fixed for the window's life.
    m_background = LedgerArt::background();
    m_logo = LedgerArt::logo();
    // The dates must exist before createControls, which builds the chart panel from m_dates.now.
    m_dates = DisplayDates::from(Clock::now());
    m_strNow = m_dates.nowText();
    m_strMonthAgo = m_dates.monthAgoText();
    m_strLastMonth = m_dates.lastMonthText();
    for (int i = 0; i < 12; ++i) {
        m_strSaved.append(QString());
    }

    // The controls must exist before initialiseWindow, since LoadOptions writes into the combo,
    // checks and edit made here.
    createControls();
    initialiseWindow();
    // A save from a dialog while a big list is still coming in: the list reads the rest at once.
    setBookWaitHook([this] { m_recordList->rowModel()->readRestAhead(); });
}

CLedgerDlg::~CLedgerDlg()
{
    // Teardown order: the hook is cleared first, so nothing calls into the record list while it is
    // taken down. The database is closed only after the count thread is joined, the list feed
    // stopped and the backups waited for. The data source is unregistered last.
    setBookWaitHook(nullptr);
    if (m_countThread.joinable()) {
        m_countThread.join();
    }
    setListBusy(false);
    m_recordList->rowModel()->stopFeed();
    AutoBackupRunner::waitForAll();
    m_db.close();
    UnregisterBookDataSource(AppState::instance().m_strBookName);
}

void CLedgerDlg::createControls()
{
    setWindowIcon(LedgerArt::appIcon());
    setMinimumSize(960, 600);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // The client widget is filtered for resize and paint events, which eventFilter turns into
    // layoutWindow and paintClient.
    m_client->installEventFilter(this);
    setCentralWidget(m_client);

    m_positionLabel = makeLabel(QStringLiteral("当前位置：登录界面"), m_client, kBlueText);
    m_positionLabel->setFont(captionFont());
    m_rangeLabel = makeLabel(QStringLiteral("显示范围："), m_client, kBlueText);
    m_rangeCombo = new QComboBox(m_client);
    m_rangeCombo->addItems(ListStatements::displayRangeNames());
    connect(m_rangeCombo, &QComboBox::activated, this, &CLedgerDlg::onDisplayRangeChosen);

    m_userLabel = makeLabel(QStringLiteral("用户名："), m_client);
    m_passwordLabel = makeLabel(QStringLiteral("密   码："), m_client);
    m_userCombo = new QComboBox(m_client);
    m_passwordEdit = new QLineEdit(m_client);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_loginButton = new CHoverButton(QStringLiteral("登录(&L)"), m_client);
    m_loginButton->setDefault(true);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), m_client);
    m_rememberCheck = new QCheckBox(m_client);
    m_rememberLabel = makeLabel(QStringLiteral("下次直接登录"), m_client);
    // These filters make a click on the label toggle the check box, and make Enter in the user
    // combo or the check box log in. The password edit gets the same effect from returnPressed.
    m_rememberLabel->installEventFilter(this);
    m_userCombo->installEventFilter(this);
    m_rememberCheck->installEventFilter(this);
    m_hintLabel = makeLabel(QStringLiteral("[用户名“admin” 初始密码为空]"), m_client, kBlueText);
    connect(m_loginButton, &QPushButton::clicked, this, &CLedgerDlg::Login);
    connect(m_passwordEdit, &QLineEdit::returnPressed, this, &CLedgerDlg::Login);
    connect(m_exitButton, &QPushButton::clicked, this, &CLedgerDlg::close);

    m_commandFrame = new QGroupBox(QStringLiteral("操作区"), m_client);
    m_addButton = new CHoverButton(QStringLiteral("添加(&A)"), m_client);
    m_modifyButton = new CHoverButton(QStringLiteral("修改(&M)"), m_client);
    m_deleteButton = new CHoverButton(QStringLiteral("删除(&D)"), m_client);
    m_queryButton = new CHoverButton(QStringLiteral("查询(&Q)"), m_client);
    m_exportButton = new CHoverButton(QStringLiteral("导出Excel表(&E)"), m_client);

    m_summaryLabel = new QLabel(m_client);
    m_summaryLabel->setFont(summaryFont());
    m_summaryLabel->setFrameShape(QFrame::Box);
    m_summaryLabel->setStyleSheet(
        QStringLiteral("QLabel { color: rgb(255,255,0); background: rgb(115,151,234); border: 1px solid #555; }"));
    // Plain text, so summary text is never read as rich text.
    m_summaryLabel->setTextFormat(Qt::PlainText);

    m_alarmCheck = new QCheckBox(QStringLiteral("设置余量报警(以红色显示)"), m_client);
    m_alarmLabel = makeLabel(QStringLiteral("当余量小于"), m_client);
    m_alarmEdit = new QLineEdit(m_client);
    m_alarmUnitLabel = makeLabel(QStringLiteral("时"), m_client);
    m_hideZeroCheck = new QCheckBox(QStringLiteral("不显示库存为零的商品"), m_client);
    m_chartPanel = new CChartPanel(m_dates.now, m_client);
    // The chart panel and both lists start hidden, and its refreshRequested signal goes to
    // RefreshCharts.
    m_chartPanel->hide();
    connect(m_chartPanel, &CChartPanel::refreshRequested, this, &CLedgerDlg::RefreshCharts);
    connect(m_alarmCheck, &QCheckBox::clicked, this, &CLedgerDlg::onStockAlarmClicked);
    connect(m_alarmEdit, &QLineEdit::textEdited, this, &CLedgerDlg::onAlarmLevelChanged);
    connect(m_hideZeroCheck, &QCheckBox::clicked, this, &CLedgerDlg::onHideZeroClicked);

    m_topLine = new QFrame(m_client);
    m_topLine->setFrameShape(QFrame::HLine);
    m_topLine->setFrameShadow(QFrame::Sunken);
    m_midLine = new QFrame(m_client);
    m_midLine->setFrameShape(QFrame::HLine);
    m_midLine->setFrameShadow(QFrame::Sunken);

    m_recordList = new CRecordListCtrl(m_client);
    m_recordList->setObjectName(QStringLiteral("recordList"));
    m_stockList = new CRecordListCtrl(m_client);
    m_stockList->setObjectName(QStringLiteral("stockList"));
    m_recordList->hide();
    m_stockList->hide();
    // Both lists share the same sort and command handlers.
    connect(m_recordList, &CRecordListCtrl::sorted, this, &CLedgerDlg::RecolourAfterSort);
    connect(m_stockList, &CRecordListCtrl::sorted, this, &CLedgerDlg::RecolourAfterSort);
    connect(m_recordList, &CRecordListCtrl::listCommand, this, &CLedgerDlg::onListCommand);
    connect(m_addButton, &QPushButton::clicked, this, &CLedgerDlg::AddRecord);
    connect(m_modifyButton, &QPushButton::clicked, this, &CLedgerDlg::ModifyRecord);
    connect(m_deleteButton, &QPushButton::clicked, this, &CLedgerDlg::DeleteRecords);
    connect(m_queryButton, &QPushButton::clicked, this, &CLedgerDlg::OpenQueryDialog);
    connect(m_exportButton, &QPushButton::clicked, this, &CLedgerDlg::ExportList);
    connect(m_stockList, &CRecordListCtrl::listCommand, this, &CLedgerDlg::onListCommand);

    createToolBar();
}

void CLedgerDlg::createToolBar()
{
    m_toolBar = new CLedgerToolBar(m_client);
    m_toolBar->SetTrueColorImages(CLedgerToolBar::ImageWidth, LedgerArt::toolBarStrip());
    connect(m_toolBar, &CLedgerToolBar::commandTriggered, this, &CLedgerDlg::onToolBarCommand);
}

void CLedgerDlg::createMenu()
{
    // A table of menus, where an item with command 0 becomes a separator.
    struct Item {
        int command; // 0 = separator
        const char* text;
        const char* shortcut;
    };
    struct Popup {
        const char* title;
        QList<Item> items;
    };
    const QList<Popup> popups = {
        {"系统管理(&S)  ",
         {{CmdNewBook, "新建帐本(&N)...", nullptr},
          {CmdOpenBook, "打开/删除帐本(&O)...", nullptr},
          {0, nullptr, nullptr},
          {CmdManageUsers, "管理用户(&M)...", nullptr},
          {0, nullptr, nullptr},
          {CmdChangePassword, "修改密码(&C)...", nullptr},
          {0, nullptr, nullptr},
          {CmdImport, "导入数据(&I)...", nullptr},
          {0, nullptr, nullptr},
          {CmdPrint, "打印(&P)...", "Ctrl+P"},
          {CmdPrintPreview, "打印预览(&V)...", nullptr},
          {CmdExportPdf, "导出PDF(&F)...", nullptr},
          {0, nullptr, nullptr},
          {CmdChangeUser, "更改用户(&L)", nullptr},
          {CmdExit, "退出系统(&X)", nullptr}}},
        {"选择模块(&M)  ",
         {{CmdPurchases, "进货记录(&I)", nullptr},
          {CmdSales, "销售记录(&O)", nullptr},
          {0, nullptr, nullptr},
          {CmdStock, "库存余量(&B)", nullptr},
          {CmdProfit, "盈利情况(&P)", nullptr},
          {0, nullptr, nullptr},
          {CmdContacts, "通讯录(&L)", nullptr},
          {0, nullptr, nullptr},
          {CmdChart, "图表分析(&T)", nullptr},
          {0, nullptr, nullptr},
          {CmdCheckout, "收银(&C)...", "F9"},
          {CmdShiftHistory, "日结历史(&Z)...", nullptr}}},
        {"设置(&D)  ",
         {{CmdTerms, "设置常用名词(&C)...", nullptr},
          {0, nullptr, nullptr},
          {CmdAutoBackup, "自动备份(&B)", nullptr},
          {0, nullptr, nullptr},
          {CmdReceiptPrinter, "收银打印机(&R)...", nullptr}}},
        {"管理数据库(&D)  ",
         {{CmdRestore, "导入恢复数据库(&I)...", nullptr},
          {0, nullptr, nullptr},
          {CmdBackup, "导出备份数据库(&E)...", nullptr},
          {0, nullptr, nullptr},
          {CmdConnectServer, "连接服务器帐本(&S)...", nullptr},
          {CmdUploadServer, "上传到服务器(&U)...", nullptr}}},
        {"常用工具(&T)  ",
         {{CmdCalculator, "计算器(&C)...", nullptr}, {0, nullptr, nullptr}, {CmdNotepad, "记事本(&B)...", nullptr}}},
        {"帮助(&H)  ", {{CmdHelp, "帮助文档(&D)...", "F1"}, {0, nullptr, nullptr}, {CmdAbout, "关于(&A)...", nullptr}}},
    };
    QMenuBar* bar = menuBar();
    // The bar and m_actions are cleared first, so building the menu again does not add items
    // twice.
    bar->clear();
    m_actions.clear();
    for (const Popup& popup : popups) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(popup.title));
        for (const Item& item : popup.items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* act = menu->addAction(QString::fromUtf8(item.text));
            if (item.shortcut) {
                act->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            }
            const int command = item.command;
            // The command is captured by value, so each action passes its own number to
            // onMenuCommand.
            connect(act, &QAction::triggered, this, [this, command] { onMenuCommand(command); });
            // m_actions maps each command to its action, which lets other code reach an item by
            // command, as the auto-backup line below does.
            m_actions.insert(command, act);
        }
    }
    QAction* autoBackup = m_actions.value(CmdAutoBackup);
    autoBackup->setCheckable(true);
    // The check mark starts from AutoBackupRunner's current setting.
    autoBackup->setChecked(AutoBackupRunner::enabled());
    // The menu bar ends with the vendor's address, shown but not a command.
    bar->addAction(CAboutDlg::vendorAddress())->setEnabled(false);
}

void CLedgerDlg::ShowHelp()
{
    // One help window, brought forward on the page of the module on screen.
    if (!m_helpWindow) {
        // Created on first use and parented to the window, then reused on later calls.
        m_helpWindow = new CHelpWindow(this);
    }
    m_helpWindow->ShowPage(CHelpWindow::pageForModule(AppState::instance().m_nModule));
    m_helpWindow->show();
    m_helpWindow->raise();
}

void CLedgerDlg::LoadOptions()
{
    // The option values are copied into members and into the controls. setCurrentIndex, setChecked
    // and setText do not emit activated, clicked or textEdited, so loading does not rewrite the
    // options file.
    const Options options = OptionsFile::read();
    m_bAutoLogin = options.autoLogin;
    AppState::instance().m_strUserName = options.lastUserName;
    m_nDisplayRange = options.displayRange;
    m_bStockAlarm = options.stockAlarm;
    m_strAlarmLevel = options.alarmLevel;
    m_bHideZeroStock = options.hideZeroStock;
    m_rangeCombo->setCurrentIndex(m_nDisplayRange);
    m_alarmCheck->setChecked(m_bStockAlarm);
    m_alarmEdit->setText(m_strAlarmLevel);
    m_hideZeroCheck->setChecked(m_bHideZeroStock);
}

bool CLedgerDlg::registerCurrentBook()
{
    const QString bookName = AppState::instance().m_strBookName;
    // Only a Registered result goes on. A book on a server also gets a listener whose changed
    // signal calls FollowOtherTill.
    if (RegisterBookDataSource(bookName, true) == DataSourceResult::Registered) {
        // A book on a server: what other tills change in it reaches this window.
        m_changes = std::make_unique<BookChangeListener>(bookName);
        connect(m_changes.get(), &BookChangeListener::changed, this, &CLedgerDlg::FollowOtherTill);
        return true;
    }
    // Any other result shows the book's absolute path as missing and ends the process with code 0.
    MessageBox::show(
        this,
        QStringLiteral("数据库文件%1丢失!").arg(BookPaths::absoluteBookFile(BookPaths::displayName(bookName))),
        QStringLiteral("错误"),
        MessageBox::Critical);
    ProcessExit::exit(0);
    return false;
}

QList<QWidget*> CLedgerDlg::listModuleControls() const
{
    // The controls a module view shows, which the login panel hides.
    return {m_commandFrame,
            m_addButton,
            m_modifyButton,
            m_deleteButton,
            m_queryButton,
            m_exportButton,
            m_alarmCheck,
            m_alarmLabel,
            m_alarmEdit,
            m_alarmUnitLabel,
            m_hideZeroCheck,
            m_summaryLabel};
}

void CLedgerDlg::initialiseWindow()
{
    // Everything but the login panel starts hidden.
    for (QWidget* widget : listModuleControls()) {
        widget->hide();
    }
    LoadOptions();
    // If the book cannot be registered, the user list and menu are never built.
    if (!registerCurrentBook()) {
        return;
    }
    FillUserCombo();
    // A remembered user missing from the list gives findText -1, which leaves the combo with no
    // selection.
    m_userCombo->setCurrentIndex(m_userCombo->findText(AppState::instance().m_strUserName, Qt::MatchExactly));
    m_userCombo->setFocus();
    createMenu();
    // With auto-login set, the login runs now; otherwise the logged-out menu is greyed and the
    // start-up caption shown.
    if (m_bAutoLogin) {
        autoLogin();
    } else {
        greyLoggedOutMenu();
        setCaptionForLogin(true);
    }
    // A guarded server book tells nothing before a login.
    if (!m_bTableTotalsKnown && !ServerBook::awaitsLogin(AppState::instance().m_strBookName)) {
        UpdateRecordCounts();
    }
    // Set last, once the window has been fully prepared.
    m_bInitialised = true;
}

void CLedgerDlg::setCaptionForLogin(bool startUp)
{
    // At start-up the caption has a full-width colon, after 更改用户 an ASCII one.
    const QString format = startUp ? QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本：%1")
                                   : QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本:%1");
    setWindowTitle(format.arg(BookPaths::displayName(AppState::instance().m_strBookName)));
}

void CLedgerDlg::setCaptionForUser()
{
    const AppState& state = AppState::instance();
    // The book name, then the user name and role in full-width brackets.
    setWindowTitle(QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本:%1 — 记录人:%2（%3）")
                       .arg(BookPaths::displayName(state.m_strBookName), state.m_strUserName, state.m_strRole));
}

void CLedgerDlg::onToolBarCommand(int command)
{
    switch (command) {
    case CLedgerToolBar::Purchases:
        ShowPurchases();
        break;
    case CLedgerToolBar::Sales:
        ShowSales();
        break;
    case CLedgerToolBar::Stock:
        ShowStock();
        break;
    case CLedgerToolBar::Profit:
        ShowProfit();
        break;
    case CLedgerToolBar::Contacts:
        ShowContacts();
        break;
    case CLedgerToolBar::Chart:
        ShowChart();
        break;
    // Unknown toolbar commands are ignored.
    default:
        break;
    }
}

void CLedgerDlg::onMenuCommand(int command)
{
    // Admin-only commands do nothing unless an admin is logged in, before any case is reached.
    if (isAdminCommand(command) && !adminLoggedIn()) {
        return;
    }
    switch (command) {
    case CmdPurchases:
        ShowPurchases();
        break;
    case CmdSales:
        ShowSales();
        break;
    case CmdStock:
        ShowStock();
        break;
    case CmdProfit:
        ShowProfit();
        break;
    case CmdContacts:
        ShowContacts();
        break;
    case CmdChangeUser:
        ChangeUser();
        break;
    case CmdExit:
        close();
        break;
    case CmdCalculator:
        ExternalTools::startCalculator();
        break;
    case CmdNotepad:
        ExternalTools::startTextEditor();
        break;
    case CmdBackup:
        BackupBook();
        break;
    case CmdAutoBackup:
        ToggleAutoBackup();
        break;
    case CmdPrint:
        PrintList();
        break;
    case CmdPrintPreview:
        PreviewList();
        break;
    case CmdExportPdf:
        ExportPdf();
        break;
    case CmdChart:
        ShowChart();
        break;
    case CmdCheckout:
        OpenCheckout();
        break;
    case CmdImport:
        ImportData();
        break;
    case CmdShiftHistory: {
        // These dialogs are modal and live on the stack, so each is destroyed when it closes.
        CShiftHistoryDlg history(this);
        history.exec();
        break;
    }
    case CmdReceiptPrinter: {
        CReceiptPrinterDlg printer(this);
        printer.exec();
        break;
    }
    case CmdRestore:
        RestoreBook();
        break;
    case CmdAbout: {
        CAboutDlg dialog(this);
        dialog.exec();
        break;
    }
    case CmdHelp:
        ShowHelp();
        break;
    case CmdTerms: {
        CTermsDlg dialog(this);
        dialog.exec();
        break;
    }
    case CmdManageUsers:
        ManageUsers();
        break;
    case CmdChangePassword:
        ChangePassword();
        break;
    case CmdNewBook:
        NewBook();
        break;
    case CmdOpenBook:
        OpenBook();
        break;
    case CmdConnectServer:
        ConnectServerBook();
        break;
    case CmdUploadServer:
        UploadBookToServer();
        break;
    default:
        break;
    }
}

void CLedgerDlg::onDisplayRangeChosen(int index)
{
    m_nDisplayRange = index;
    const int module = AppState::instance().m_nModule;
    // Only the purchases and sales views depend on the range and are shown again; in other modules
    // the index is just remembered.
    if (module == ModulePurchases) {
        ShowPurchases();
    } else if (module == ModuleSales) {
        ShowSales();
    }
    // The range is saved as its index, for example the third entry as "2".
    saveOption(OptionsFile::DisplayRangeLine, QString::number(index));
}

void CLedgerDlg::onStockAlarmClicked()
{
    m_bStockAlarm = m_alarmCheck->isChecked();
    m_alarmEdit->setEnabled(m_bStockAlarm);
    if (m_bStockAlarm) {
        ApplyStockAlarm();
    } else {
        // Turning the alarm off paints every stock row black: one colour for each of the list's
        // items.
        m_stockList->SetItemColors(std::vector<QRgb>(size_t(m_stockList->GetItemCount()), qRgb(0, 0, 0)));
    }
    saveOption(OptionsFile::StockAlarmLine, m_bStockAlarm ? QStringLiteral("1") : QStringLiteral("0"));
}

void CLedgerDlg::onAlarmLevelChanged()
{
    m_strAlarmLevel = m_alarmEdit->text();
    // Runs on every keystroke, so the colours and the saved level follow each edit.
    ApplyStockAlarm();
    saveOption(OptionsFile::AlarmLevelLine, m_strAlarmLevel);
}

void CLedgerDlg::onHideZeroClicked()
{
    m_bHideZeroStock = m_hideZeroCheck->isChecked();
    AppState& state = AppState::instance();
    // The stock query is rebuilt from the check and from whether the role is other than
    // Salesperson. m_bQueryDated is cleared before the list is filled.
    state.m_strListSql = ListStatements::stockList(m_bHideZeroStock, state.m_strRole != Role::Salesperson);
    state.m_bQueryDated = false;
    FillStockList();
    saveOption(OptionsFile::HideZeroStockLine, m_bHideZeroStock ? QStringLiteral("1") : QStringLiteral("0"));
}

void CLedgerDlg::wheelEvent(QWheelEvent* event)
{
    // angleDelta().y() is positive when the wheel turns away from the user and negative when it
    // turns towards.
    const int delta = event->angleDelta().y();
    // Whatever module is shown, the wheel also steps the chart's date pickers.
    if (delta != 0 && m_chartPanel) {
        m_chartPanel->StepDates(delta);
    }
    // Without focus on the alarm edit, or with no vertical turn, the event goes to the base class.
    if (!m_alarmEdit->hasFocus() || delta == 0) {
        QMainWindow::wheelEvent(event);
        return;
    }
    // Away from the user one up, stopping at the largest number; towards the user one down, never below 0.
    // The value is saved either way.
    const qint64 level = leadingInteger64(m_alarmEdit->text());
    // Example: "5" scrolled towards the user becomes 4, and "0" stays 0.
    const qint64 stepped = delta > 0 ? steppedByOne(level, true) : (level > 0 ? level - 1 : level);
    m_alarmEdit->setText(QString::number(stepped));
    // The new level goes through the same path as typing: recolour, then save.
    onAlarmLevelChanged();
    event->accept();
}

bool CLedgerDlg::saveOption(int line, const QString& text)
{
    QString error;
    // A failed rewrite shows its error and returns false; the caller's value is kept either way.
    if (OptionsFile::RewriteOptions(line, text, &error)) {
        return true;
    }
    MessageBox::warning(this, error);
    return false;
}

bool CLedgerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client) {
        if (event->type() == QEvent::Resize) {
            // Resize is not consumed, so the client widget still gets it after the layout.
            layoutWindow();
        } else if (event->type() == QEvent::Paint) {
            paintClient();
            // Paint is consumed, since paintClient has drawn the whole client.
            return true;
        }
    } else if (watched == m_rememberLabel && event->type() == QEvent::MouseButtonPress) {
        m_rememberCheck->setChecked(!m_rememberCheck->isChecked());
        // The press is consumed after toggling the check box.
        return true;
    } else if ((watched == m_userCombo || watched == m_rememberCheck) && event->type() == QEvent::KeyPress) {
        // 登录 is the login panel's default button: Enter logs in from any of its fields.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Login();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CLedgerDlg::closeEvent(QCloseEvent* event)
{
    // The database is closed as the window closes; the destructor closes it again later.
    m_db.close();
    event->accept();
}

void CLedgerDlg::paintClient()
{
    QPainter painter(m_client);
    painter.fillRect(m_client->rect(), palette().color(QPalette::Button));
    // The background shows only while no module is on screen. It is stretched from y 83 to the
    // client's bottom-right corner.
    if (AppState::instance().m_nModule == ModuleNone && !m_background.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(0, 83), m_client->rect().bottomRight()), m_background);
    }
    if (!m_logo.isNull()) {
        // The logo is drawn at a fixed point on every paint, whatever module is shown.
        painter.drawPixmap(732, 45, m_logo);
    }
}
