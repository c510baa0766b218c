/*
 * Lets a user pick a spreadsheet file, preview how it would be imported into the open book, adjust
 * the kind, sheet, title row and column meanings, and then import it. Each change of a choice
 * resets the settings that depend on it and calls Preview. Preview reads the file on a worker
 * thread through ImportPlanner::preview, while a local event loop keeps the window responsive, and
 * showPreview then fills every widget from m_preview. m_showing is set while showPreview changes
 * widgets, so their change signals do not start another preview. Import runs the batch from the
 * last preview; when rows are refused, it records them in the settings and previews again.
 */
#include "books/CImportDlg.h"

#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "import/ImportRights.h"
#include "state/AppState.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

namespace
{
const QString FileTypes = QStringLiteral("表格文件(*.xlsx *.csv *.txt);;所有文件(*)");

QTableWidget* newTable(QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing is off because the cells only show the file's contents.
    table->verticalHeader()->setDefaultSectionSize(18);
    return table;
}
} // namespace

CImportDlg::CImportDlg(QWidget* parent,
                       const QString& userName,
                       const QString& role,
                       ImportBatch::Kind kind,
                       bool kindChosen)
    : QDialog(parent)
    , m_role(role)
    , m_kindChosen(kindChosen)
{
    setWindowTitle(QStringLiteral("导入数据"));
    m_settings.userName = userName;
    m_settings.kind = kind;
    m_preview.kind = kind;

    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setReadOnly(true);
    m_browseButton = new QPushButton(QStringLiteral("浏览(&B)..."), this);
    m_kindCombo = new QComboBox(this);
    // Only the kinds the role may import are offered. Each item stores its kind as an int, which
    // chosenKind reads back.
    for (const ImportBatch::Kind allowed : ImportRights::kindsFor(role)) {
        m_kindCombo->addItem(ImportFields::kindTitle(allowed), int(allowed));
    }
    // A kind the role may not import is not in the list, so findData gives -1 and the first
    // offered kind is shown instead.
    m_kindCombo->setCurrentIndex(qMax(0, m_kindCombo->findData(int(kind))));
    m_sheetCombo = new QComboBox(this);
    m_titleRowSpin = new QSpinBox(this);
    // A value of 0, shown as 无, means no title row. The upper bound is how far down the planner
    // searches for titles.
    m_titleRowSpin->setRange(0, ImportPlanner::TitleSearchRows);
    m_titleRowSpin->setSpecialValueText(QStringLiteral("无"));

    auto* fileRow = new QGridLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件："), this), 0, 0);
    fileRow->addWidget(m_fileEdit, 0, 1, 1, 5);
    fileRow->addWidget(m_browseButton, 0, 6);
    fileRow->addWidget(new QLabel(QStringLiteral("导入内容："), this), 1, 0);
    fileRow->addWidget(m_kindCombo, 1, 1);
    fileRow->addWidget(new QLabel(QStringLiteral("工作表："), this), 1, 2);
    fileRow->addWidget(m_sheetCombo, 1, 3);
    fileRow->addWidget(new QLabel(QStringLiteral("标题在第几行："), this), 1, 4);
    fileRow->addWidget(m_titleRowSpin, 1, 5);
    fileRow->setColumnStretch(3, 1);

    auto* previewBox = new QGroupBox(
        QStringLiteral("预览（文件的前 %1 行；第一行选择每一列导入为什么）").arg(ImportPlanner::PreviewRows), this);
    m_previewTable = newTable(previewBox);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(m_previewTable);

    auto* problemBox = new QGroupBox(QStringLiteral("不能导入的行"), this);
    m_problemTable = newTable(problemBox);
    m_problemTable->setColumnCount(2);
    m_problemTable->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("原因")});
    m_problemTable->horizontalHeader()->setStretchLastSection(true);
    m_problemTable->verticalHeader()->hide();
    m_problemTable->setMinimumHeight(120);
    auto* problemLayout = new QVBoxLayout(problemBox);
    problemLayout->addWidget(m_problemTable);

    m_updateRadio = new QRadioButton(QStringLiteral("用文件中的内容更新"), this);
    m_skipRadio = new QRadioButton(QStringLiteral("跳过，保持帐本中的内容"), this);
    // Skipping existing entries is the default; updating is offered only where the role allows it.
    m_skipRadio->setChecked(true);
    m_updateRadio->setEnabled(ImportRights::mayUpdate(role));
    auto* existing = new QButtonGroup(this);
    existing->addButton(m_updateRadio);
    existing->addButton(m_skipRadio);
    m_makeGroupsCheck = new QCheckBox(this);
    m_keepUserCheck = new QCheckBox(QStringLiteral("记录人按文件中的“记录人”一列（否则记为当前用户）"), this);
    m_keepUserCheck->setEnabled(ImportRights::mayKeepRecordUser(role));
    auto* optionRow = new QHBoxLayout;
    optionRow->addWidget(new QLabel(QStringLiteral("帐本中已有的商品或联系人："), this));
    optionRow->addWidget(m_updateRadio);
    optionRow->addWidget(m_skipRadio);
    optionRow->addStretch();

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setWordWrap(true);
    m_readingBar = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_readingBar->setRange(0, 0);
    m_readingBar->setFormat(QString());
    m_stopReadingButton = new QPushButton(QStringLiteral("取消"), this);
    auto* readingRow = new QHBoxLayout;
    readingRow->addWidget(m_readingBar, 1);
    readingRow->addWidget(m_stopReadingButton);
    m_readingBar->hide();
    m_stopReadingButton->hide();
    m_importButton = new QPushButton(QStringLiteral("导入(&I)"), this);
    m_closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_importButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_closeButton, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(previewBox, 3);
    layout->addWidget(problemBox, 1);
    layout->addLayout(optionRow);
    layout->addWidget(m_makeGroupsCheck);
    layout->addWidget(m_keepUserCheck);
    layout->addWidget(m_summaryLabel);
    layout->addLayout(readingRow);
    layout->addWidget(buttons);
    resize(960, 720);

    connect(m_browseButton, &QPushButton::clicked, this, &CImportDlg::browse);
    connect(m_kindCombo, &QComboBox::currentIndexChanged, this, &CImportDlg::onKindChanged);
    connect(m_sheetCombo, &QComboBox::currentIndexChanged, this, &CImportDlg::onSheetChanged);
    connect(m_titleRowSpin, &QSpinBox::valueChanged, this, &CImportDlg::onTitleRowChanged);
    for (QAbstractButton* option : {static_cast<QAbstractButton*>(m_updateRadio),
                                    static_cast<QAbstractButton*>(m_makeGroupsCheck),
                                    static_cast<QAbstractButton*>(m_keepUserCheck)}) {
        // Any change of these options reads the preview again, except while showPreview itself is
        // setting them.
        connect(option, &QAbstractButton::toggled, this, [this] {
            if (!m_showing) {
                Preview();
            }
        });
    }
    connect(m_importButton, &QPushButton::clicked, this, &CImportDlg::Import);
    // Only sets a flag; the reader's progress callback sees it and stops.
    connect(m_stopReadingButton, &QPushButton::clicked, this, [this] { m_stopReading = true; });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the widgets for the state with no file chosen.
    showPreview();
}

ImportBatch::Kind CImportDlg::chosenKind() const
{
    return ImportBatch::Kind(m_kindCombo->currentData().toInt());
}

void CImportDlg::browse()
{
    const QString chosen = FileDialog::getOpenFileName(
        this, QStringLiteral("选择要导入的文件"), AppState::instance().m_strWorkDir, FileTypes);
    // The current directory is set back to the work folder after the dialog. A cancelled dialog
    // returns an empty path and changes nothing else.
    QDir::setCurrent(AppState::instance().m_strWorkDir);
    if (!chosen.isEmpty()) {
        setFile(chosen);
    }
}

void CImportDlg::setFile(const QString& path)
{
    m_path = path;
    m_fileEdit->setText(QDir::toNativeSeparators(path));
    // A value of -1 for sheet and title row lets the planner choose them for the new file. The
    // column choices and refused rows belonged to the old file.
    m_settings.sheet = -1;
    m_settings.titleRow = -1;
    m_settings.columns.clear();
    m_settings.refusedRows.clear();
    // A list's own menu chose the kind; from 系统管理 the file's titles may tell it.
    m_settings.kindChosen = m_kindChosen || m_kindCombo->count() == 1;
    Preview();
    // Preview copies the detected kind into m_settings.kind. If that kind is not among the offered
    // kinds, the file is read again as the kind the combo shows.
    if (!m_settings.kindChosen && m_kindCombo->findData(int(m_preview.kind)) < 0) {
        // The file looks like what this role may not import: read it as the kind offered.
        m_settings.kind = chosenKind();
        m_settings.kindChosen = true;
        Preview();
    }
    // From here on every preview keeps the kind, so later changes do not detect it again.
    m_settings.kindChosen = true;
}

void CImportDlg::Preview()
{
    if (m_path.isEmpty()) {
        showPreview();
        return;
    }
    // The option boxes are read here, so each preview reflects their current state.
    m_settings.updateExisting = m_updateRadio->isChecked();
    m_settings.makeGroups = m_makeGroupsCheck->isChecked();
    m_settings.keepRecordUser = m_keepUserCheck->isChecked();
    {
        // The book is opened only within this block, so a book that cannot be read is reported
        // before the long reading starts. The reader thread opens the book by name on its own.
        BookConnection db; // says here, once, why the book cannot be read
        if (!openBookOrReport(this, &db)) {
            return;
        }
    }
    m_preview = ImportPreview(); // the last preview's rows go before the next is read
    m_preview = readInBackground(m_settings);
    // The kind the planner settled on becomes the setting, so the next reading keeps it.
    m_settings.kind = m_preview.kind;
    if (m_preview.cancelled) {
        m_path.clear(); // nothing of it was read: the file is chosen again
        m_fileEdit->clear();
    }
    showPreview();
    // showPreview has just shown the empty state; the summary is then replaced by the cancellation
    // text from m_preview.error.
    if (m_preview.cancelled) {
        m_summaryLabel->setText(m_preview.error);
    }
}

ImportPreview CImportDlg::readInBackground(const ImportSettings& settings)
{
    // A large or hostile file takes a while: the window goes on answering, and 取消 stops the reading.
    m_reading = true;
    // While m_reading is set, reject waits instead of closing, because the thread still uses this
    // dialog's members.
    m_stopReading = false;
    // Shared with the reader thread: the row count for the label, and the flag that says the
    // reading has ended.
    std::atomic<qint64> rowsRead{0};
    std::atomic<bool> done{false};
    ImportPreview result;
    QEventLoop waiting;
    std::thread reader
        = readBookInThread(AppState::instance().m_strBookName, [&, path = m_path](const QSqlDatabase& db) {
              result = ImportPlanner::preview(db, path, settings, [&](qint64 rows) {
                  rowsRead = rows;
                  // Returning false stops the planner; m_stopReading is set by 取消 or by reject.
                  return !m_stopReading;
              });
              done = true;
              // The call is queued, so quit runs in the GUI thread. If it is posted before exec
              // starts, it waits in the queue and ends the loop as soon as the loop runs, so the
              // wait cannot hang.
              QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
          });
    // Every input that could start another reading or an import is disabled while reading. The
    // close button is not in the list, so the dialog can still be closed.
    const QList<QWidget*> inputs = {m_browseButton,
                                    m_kindCombo,
                                    m_sheetCombo,
                                    m_titleRowSpin,
                                    m_previewTable,
                                    m_updateRadio,
                                    m_skipRadio,
                                    m_makeGroupsCheck,
                                    m_keepUserCheck,
                                    m_importButton};
    // Each input's earlier enabled state is saved, so restoring does not enable anything
    // showPreview had disabled, such as m_updateRadio for a role that may not update.
    QList<bool> enabled;
    for (QWidget* input : inputs) {
        enabled.append(input->isEnabled());
        input->setEnabled(false);
    }
    QTimer shown;
    const auto showRows
        = [&] { m_summaryLabel->setText(QStringLiteral("正在读取文件……已读 %1 行").arg(rowsRead.load())); };
    connect(&shown, &QTimer::timeout, this, showRows);
    showRows();
    m_readingBar->show();
    m_stopReadingButton->show();
    m_stopReadingButton->setEnabled(true);
    // The label is refreshed every 100 ms from the atomic counter, in the GUI thread.
    shown.start(100);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // If the thread has already finished, the loop is skipped.
    if (!done) {
        waiting.exec();
    }
    // join runs before the result is used and before the captured locals go out of scope.
    reader.join();
    QApplication::restoreOverrideCursor();
    shown.stop();
    m_readingBar->hide();
    m_stopReadingButton->hide();
    for (int i = 0; i < inputs.size(); ++i) {
        inputs.at(i)->setEnabled(enabled.at(i));
    }
    m_reading = false;
    // A close asked for during the reading is carried out now. It waits for the next turn of the
    // event loop, so this call and the Preview using its result finish first.
    if (m_closeAfterReading) {
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    }
    return result;
}

void CImportDlg::reject()
{
    // While reading, closing only asks the reader to stop; readInBackground then closes the dialog
    // after the reading ends.
    if (m_reading) {
        m_stopReading = true; // closes once the reading has stopped
        m_closeAfterReading = true;
        return;
    }
    QDialog::reject();
}

void CImportDlg::onKindChanged()
{
    // Ignored while showPreview sets the combo to the preview's kind.
    if (m_showing) {
        return;
    }
    // A kind chosen by hand is kept. The title row, column choices and refused rows depended on
    // the old kind and are reset; the sheet stays.
    m_settings.kind = chosenKind();
    m_settings.kindChosen = true;
    m_settings.titleRow = -1;
    m_settings.columns.clear();
    m_settings.refusedRows.clear();
    Preview();
}

void CImportDlg::onSheetChanged()
{
    if (m_showing) {
        return;
    }
    // A value of -1 (an empty combo) is taken as sheet 0. A new sheet has its own titles and rows,
    // so the title row, columns and refused rows are reset.
    m_settings.sheet = qMax(0, m_sheetCombo->currentIndex());
    m_settings.titleRow = -1;
    m_settings.columns.clear();
    m_settings.refusedRows.clear();
    Preview();
}

void CImportDlg::onTitleRowChanged()
{
    if (m_showing) {
        return;
    }
    // Only the column choices are reset; refused rows are kept, since they are keyed by the file's
    // row number.
    m_settings.titleRow = m_titleRowSpin->value();
    m_settings.columns.clear();
    Preview();
}

void CImportDlg::onColumnChanged()
{
    if (m_showing) {
        return;
    }
    m_settings.columns.clear();
    // Row 0 of the preview holds one combo per column; a column without one counts as not
    // imported.
    for (int c = 0; c < m_previewTable->columnCount(); ++c) {
        const auto* choice = qobject_cast<QComboBox*>(m_previewTable->cellWidget(0, c));
        m_settings.columns.append(choice ? ImportField(choice->currentData().toInt()) : ImportField::None);
    }
    Preview();
}

void CImportDlg::showPreview()
{
    // Set for the whole update, so widget signals fired here do not start another preview.
    m_showing = true;
    m_kindCombo->setCurrentIndex(qMax(0, m_kindCombo->findData(int(m_preview.kind))));
    m_sheetCombo->clear();
    m_sheetCombo->addItems(m_preview.sheets);
    m_sheetCombo->setCurrentIndex(m_preview.sheet);
    // With one sheet or none there is nothing to choose, so the combo is disabled.
    m_sheetCombo->setEnabled(m_preview.sheets.size() > 1);
    m_titleRowSpin->setValue(int(m_preview.titleRow));
    // Without a file there is no title row to choose.
    m_titleRowSpin->setEnabled(!m_path.isEmpty());
    showColumnChoices();
    showProblems();
    // The choice between updating and skipping existing entries applies only to products and
    // contacts.
    const bool catalogue = m_preview.kind == ImportBatch::Products || m_preview.kind == ImportBatch::Contacts;
    m_updateRadio->setEnabled(catalogue && ImportRights::mayUpdate(m_role));
    m_skipRadio->setEnabled(catalogue);
    m_makeGroupsCheck->setVisible(m_preview.kind == ImportBatch::Contacts);
    // The box is shown for contacts only, and enabled only when the file names groups the book
    // lacks; its text lists those groups.
    m_makeGroupsCheck->setEnabled(!m_preview.missingGroups.isEmpty());
    m_makeGroupsCheck->setText(
        m_preview.missingGroups.isEmpty()
            ? QStringLiteral("新建帐本中没有的分组")
            : QStringLiteral("新建帐本中没有的分组：%1").arg(m_preview.missingGroups.join(QStringLiteral("、"))));
    m_keepUserCheck->setVisible(m_preview.kind == ImportBatch::Purchases || m_preview.kind == ImportBatch::Sales);
    showSummary();
    // Import is allowed only when the preview reports itself ready.
    m_importButton->setEnabled(m_preview.ready());
    m_showing = false;
}

void CImportDlg::showColumnChoices()
{
    const QList<ImportField>& columns = m_preview.columns;
    m_previewTable->clear();
    m_previewTable->setColumnCount(int(columns.size()));
    // One row more than the file's rows, because row 0 holds the column choices.
    m_previewTable->setRowCount(int(m_preview.firstRows.size()) + 1);
    QStringList titles;
    for (int c = 0; c < columns.size(); ++c) {
        const QString title = m_preview.titles.value(c).trimmed();
        // An empty title gets a number counted from 1; for example, the third column (c = 2) is
        // shown as 第3列.
        titles.append(title.isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : title);
        auto* choice = new QComboBox(m_previewTable);
        choice->addItem(ImportFields::title(ImportField::None), int(ImportField::None));
        for (const ImportField field : ImportFields::fieldsOf(m_preview.kind)) {
            choice->addItem(ImportFields::title(field), int(field));
        }
        // A field not among the combo's items falls back to index 0, which means not imported.
        choice->setCurrentIndex(qMax(0, choice->findData(int(columns.at(c)))));
        connect(choice, &QComboBox::currentIndexChanged, this, &CImportDlg::onColumnChanged);
        m_previewTable->setCellWidget(0, c, choice);
    }
    m_previewTable->setHorizontalHeaderLabels(titles);
    // A row that cannot be taken shows red, its reason as its tooltip; a column not read shows grey.
    QHash<qint64, QString> refused;
    // Problems are keyed by the file's row number, which is also what the vertical header shows.
    for (const ImportProblem& problem : m_preview.problems) {
        refused.insert(problem.row, problem.reason);
    }
    QStringList rowNumbers{QStringLiteral("导入为")};
    for (int r = 0; r < m_preview.firstRows.size(); ++r) {
        const qint64 number = m_preview.firstRowNumbers.at(r);
        rowNumbers.append(QString::number(number));
        const QStringList& row = m_preview.firstRows.at(r);
        // For example, a problem for row 7 turns every cell of the preview row numbered 7 red,
        // with its reason as the tooltip.
        const auto reason = refused.constFind(number);
        // Cells beyond the number of columns are not shown.
        for (int c = 0; c < row.size() && c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(row.at(c));
            if (reason != refused.constEnd()) {
                item->setForeground(Qt::red);
                item->setToolTip(*reason);
            } else if (columns.at(c) == ImportField::None) {
                item->setForeground(Qt::gray);
            }
            m_previewTable->setItem(r + 1, c, item);
        }
    }
    m_previewTable->setVerticalHeaderLabels(rowNumbers);
    m_previewTable->resizeColumnsToContents();
}

void CImportDlg::showProblems()
{
    // The list shows the first thousand; the summary counts them all.
    const int shown = int(qMin<qsizetype>(m_preview.problems.size(), 1000));
    // For example, 2500 problems give 1000 listed rows, while the summary reports 2500.
    m_problemTable->setRowCount(shown);
    for (int i = 0; i < shown; ++i) {
        const ImportProblem& problem = m_preview.problems.at(i);
        m_problemTable->setItem(i, 0, new QTableWidgetItem(QString::number(problem.row)));
        m_problemTable->setItem(i, 1, new QTableWidgetItem(problem.reason));
    }
}

void CImportDlg::showSummary()
{
    if (m_path.isEmpty()) {
        m_summaryLabel->setText(QStringLiteral("请选择要导入的文件（.xlsx、.csv，或本程序导出的 .txt）。"));
        return;
    }
    // An error text from the planner replaces the counts.
    if (!m_preview.error.isEmpty()) {
        m_summaryLabel->setText(m_preview.error);
        return;
    }
    const qint64 taken = m_preview.batch.size();
    QString text = QStringLiteral("共 %1 行数据：可以导入 %2 行，不能导入 %3 行。")
                       .arg(m_preview.rows)
                       .arg(taken)
                       .arg(m_preview.problems.size());
    // The text names products or contacts and follows the update or skip choice.
    if (m_preview.existing > 0) {
        text += QStringLiteral("其中 %1 行是帐本中已有的%2，将%3。")
                    .arg(m_preview.existing)
                    .arg(m_preview.kind == ImportBatch::Products ? QStringLiteral("商品") : QStringLiteral("联系人"),
                         m_updateRadio->isChecked() ? QStringLiteral("更新") : QStringLiteral("跳过"));
    }
    m_summaryLabel->setText(text);
}

void CImportDlg::Import()
{
    if (!m_preview.ready()) {
        return;
    }
    BookConnection db;
    // Opened here for the batch, and closed before any message is shown.
    if (!openBookOrReport(this, &db)) {
        return;
    }
    QProgressDialog progress(QStringLiteral("正在导入%1...").arg(ImportFields::kindTitle(m_preview.kind)),
                             QStringLiteral("取消"),
                             0,
                             100,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    // The progress dialog appears only when the import takes longer than 300 ms.
    progress.setMinimumDuration(300);
    const ImportOutcome outcome
        = ImportOperations::run(db.database(), m_preview.batch, [&progress](qint64 done, qint64 total) {
              // Shows the percent of rows done; for example, 50 of 200 gives 25, and a total of 0
              // shows 100. processEvents lets the cancel button be pressed while the import runs
              // in this thread, and returning false asks the import to stop.
              progress.setValue(int(total > 0 ? done * 100 / total : 100));
              QCoreApplication::processEvents();
              return !progress.wasCanceled();
          });
    progress.reset();
    db.close();
    if (outcome.refused(Outcome::Cancelled)) {
        MessageBox::show(
            this, QStringLiteral("导入已取消，帐本没有任何改动。"), QStringLiteral("提示"), MessageBox::Information);
        return;
    }
    // Refused rows are stored in the settings by row number, so the next preview lists them among
    // the rows that cannot be imported. Nothing was imported.
    if (outcome.refused(Outcome::RowsRefused)) {
        for (const ImportProblem& problem : outcome.problems) {
            m_settings.refusedRows.insert(problem.row, problem.reason);
        }
        Preview();
        MessageBox::warning(this,
                            QStringLiteral("有 %1 行不符合帐本的规则（见“不能导入的行”），什么也没有导入。\n"
                                           "这些行以后不再导入；请检查后再按“导入”。")
                                .arg(outcome.problems.size()));
        return;
    }
    // Any other failure is reported by reportIfFailed, and the dialog stays open.
    if (reportIfFailed(this, outcome)) {
        return;
    }
    QString text = QStringLiteral("导入完成：新增 %1 条，更新 %2 条，跳过 %3 条。")
                       .arg(outcome.added)
                       .arg(outcome.updated)
                       .arg(outcome.skipped);
    if (!outcome.groupsMade.isEmpty()) {
        text += QStringLiteral("\n新建了分组：%1。").arg(outcome.groupsMade.join(QStringLiteral("、")));
    }
    // Rows the preview could not take are mentioned, since the batch never held them.
    if (!m_preview.problems.isEmpty()) {
        text += QStringLiteral("\n另有 %1 行不能导入，没有写入帐本。").arg(m_preview.problems.size());
    }
    // Listeners learn which kind changed before the message is shown.
    emit imported(int(m_preview.kind));
    MessageBox::show(this, text, QStringLiteral("完成"), MessageBox::Information);
    accept();
}
