/*
 * The purchase and sale dialogs share this base. It builds the controls in the constructor and
 * runs OnInitDialog once, on the first show, after the caller has set the members. UpdateData
 * copies between the members and the controls. While it writes, m_bTransferring suppresses the
 * number and price change handlers, which otherwise recompute the total. One event filter steps
 * numeric fields with the wheel and filters keys in the three number edits. The save helpers check
 * ranges, build RecordValues, hand values to the main window and, when a change made meanwhile is
 * refused, reload the stored record into the dialog.
 */
#include "records/RecordDialogBase.h"
#include "state/LedgerWindow.h"

#include "catalog/CTermsDlg.h"
#include "config/GbkText.h"
#include "config/Numbers.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "controls/NumericKeyFilter.h"
#include "db/BookDatabase.h"
#include "db/DateText.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QWheelEvent>

namespace
{
void setTextIfChanged(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        edit->setText(text);
    }
}

// Skips the write when the box already shows the text.
void setEditTextIfChanged(QComboBox* combo, const QString& text)
{
    if (combo->currentText() != text) {
        combo->setEditText(text);
    }
}

} // namespace

// The default date comes from Clock::now, so a test's fixed time becomes the dialog's initial
// date.
RecordDialogBase::RecordDialogBase(LedgerWindow* mainWindow, RecordTable table)
    : QDialog(mainWindow->dialogParent())
    , m_tDate(Clock::now())
    , m_main(mainWindow)
    , m_table(table)
{
    // Built here so subclass constructors can set the date label and window title before showing.
    createControls();
}

QString RecordDialogBase::StripProductCode(const QString& text)
{
    return stripProductCode(text);
}

void RecordDialogBase::createControls()
{
    m_dateLabel = new QLabel(this);
    m_dateEdit = new QDateTimeEdit(this);
    m_dateEdit->setCalendarPopup(false);
    // Seconds are shown, so the wheel can step them like any other part.
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_termsButton = new CHoverButton(QStringLiteral(">>"), this);
    m_termsButton->setFixedWidth(32);
    m_nameCombo = new CAutoCompleteCombo(this);
    m_numberEdit = new QLineEdit(this);
    m_priceEdit = new QLineEdit(this);
    m_moneyEdit = new QLineEdit(this);
    m_paidCombo = new QComboBox(this);
    // Item order defines m_nPaid: index 0 is 已付, index 1 is 未付, matching paidText.
    m_paidCombo->addItems({QStringLiteral("已付"), QStringLiteral("未付")});
    m_personCombo = new CAutoCompleteCombo(this);
    m_remarkCombo = new CAutoCompleteCombo(this);
    m_saveButton = new CHoverButton(QStringLiteral("添加(&A)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    // Enter in any field presses the save button.
    m_saveButton->setDefault(true);
    m_saveButton->setAutoDefault(true);
    for (CHoverButton* button : {m_saveButton, m_exitButton}) {
        button->setFixedSize(80, 26);
    }

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    int row = 0;
    // Puts the caption in column 0 and the field in column 1, then moves to the next row.
    auto addRow = [&](const char* caption, QWidget* field) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    // The date row comes first: its label, the date edit taking the stretch, and the ">>" button.
    grid->addWidget(m_dateLabel, row, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_dateEdit, 1);
    dateRow->addWidget(m_termsButton);
    grid->addLayout(dateRow, row, 1);
    ++row;
    addRow("商品名称：", m_nameCombo);
    addRow("数      量：", m_numberEdit);
    addRow("单      价：", m_priceEdit);
    addRow("总  金 额：", m_moneyEdit);
    addRow("是否已付：", m_paidCombo);
    addRow("联  系 人：", m_personCombo);
    addRow("备      注：", m_remarkCombo);
    grid->setColumnMinimumWidth(1, 230);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addSpacing(16);
    buttons->addWidget(m_exitButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // Sized once from the layout's hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());

    for (QLineEdit* edit : {m_numberEdit, m_priceEdit, m_moneyEdit}) {
        // Lets FilterNumericKey see the keys of these edits; OnInitDialog later adds every child
        // so the wheel is caught too.
        edit->installEventFilter(this);
    }
    // activated fires only on a user's choice from the list, and textEdited only on typing, so
    // programmatic updates do not rerun the product lookup.
    connect(m_nameCombo, &QComboBox::activated, this, [this](int index) { onProductChosen(index); });
    connect(m_nameCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { onProductTyped(); });
    // textChanged also fires on programmatic setText, so the guard stops UpdateData(false) from
    // re-entering the recompute.
    connect(m_numberEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_bTransferring) {
            onNumberChanged();
        }
    });
    connect(m_priceEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_bTransferring) {
            onPriceChanged();
        }
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { SaveRecord(); });
    connect(m_termsButton, &QPushButton::clicked, this, &RecordDialogBase::OpenTerms);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RecordDialogBase::showEvent(QShowEvent* event)
{
    // Showing the dialog again later does not rerun initialisation.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void RecordDialogBase::OnInitDialog()
{
    UpdateData(false);
    // The mouse wheel anywhere in the dialog steps the fields (see StepNumericField).
    installEventFilter(this);
    // findChildren is recursive, so inner widgets such as the combos' line edits get the filter
    // too.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    m_nameCombo->setFocus();
}

void RecordDialogBase::fillCombo(CAutoCompleteCombo* combo, const ListQuery& statement, bool sorted)
{
    // Saved before clear(), which empties the edit text of the box.
    const QString text = combo->currentText();
    combo->clear();
    QStringList entries;
    // On a failed query the list stays empty; readTextsOrReport is responsible for reporting.
    if (readTextsOrReport(this, statement, &entries)) {
        if (sorted) {
            GbkText::sortForList(&entries);
        }
        combo->addItems(entries);
    }
    // Emptying the list must not take the typed text with it.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void RecordDialogBase::OpenTerms()
{
    CTermsDlg terms(this);
    // Modal: the lists are refilled only after the terms dialog closes.
    terms.exec();
    // The lists take in what the catalogue now holds; what was typed stays.
    fillProductList();
    fillContactList();
    fillRemarkList();
}

void RecordDialogBase::fillProductList()
{
    fillCombo(m_nameCombo, RecordStatements::productEntries(), true);
}

void RecordDialogBase::fillRemarkList()
{
    fillCombo(m_remarkCombo, RecordStatements::remarkEntries(), false); // remarks keep their own order
}

void RecordDialogBase::fillContactList()
{
    fillCombo(m_personCombo, RecordStatements::contactNames(), true);
}

void RecordDialogBase::selectProductEntry()
{
    // An exact, case-sensitive match; without one, only the edit text is set.
    const int index = m_nameCombo->findText(m_strName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        m_nameCombo->setCurrentIndex(index);
    }
    m_nameCombo->setEditText(m_strName);
}

void RecordDialogBase::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_tDate = m_dateEdit->dateTime();
        if (exchangesName()) {
            m_strName = m_nameCombo->currentText();
        }
        m_strNumber = m_numberEdit->text();
        m_strPrice = m_priceEdit->text();
        m_strMoney = m_moneyEdit->text();
        // The purchase dialog's paid box is editable, so typed text that matches neither item
        // gives -1.
        m_nPaid = m_paidCombo->findText(m_paidCombo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_strPerson = m_personCombo->currentText();
        m_strRemark = m_remarkCombo->currentText();
        return;
    }
    // Only fields whose text differs are written: rewriting the field being typed in would move its caret
    // to the end and drop its undo history.
    m_bTransferring = true;
    if (m_dateEdit->dateTime() != m_tDate) {
        m_dateEdit->setDateTime(m_tDate);
    }
    if (exchangesName()) {
        setEditTextIfChanged(m_nameCombo, m_strName);
    }
    setTextIfChanged(m_numberEdit, m_strNumber);
    setTextIfChanged(m_priceEdit, m_strPrice);
    setTextIfChanged(m_moneyEdit, m_strMoney);
    // Any out-of-range value, such as -1, leaves the current selection alone.
    if (m_nPaid >= 0 && m_nPaid < m_paidCombo->count()) {
        m_paidCombo->setCurrentIndex(m_nPaid);
    }
    setEditTextIfChanged(m_personCombo, m_strPerson);
    setEditTextIfChanged(m_remarkCombo, m_strRemark);
    m_bTransferring = false;
}

void RecordDialogBase::RecomputeMoney()
{
    // An empty quantity or price gives a total of 0.00.
    const double money = m_strNumber.isEmpty() || m_strPrice.isEmpty()
                             ? 0.0
                             : leadingDecimal(m_strNumber) * leadingDecimal(m_strPrice);
    // Always two decimals: a product of 7.5 becomes "7.50".
    m_strMoney = QString::asprintf("%.2f", money);
}

void RecordDialogBase::onNumberChanged()
{
    // Read, recompute, write back; the write runs under the guard, so it does not call this
    // handler again.
    UpdateData(true);
    RecomputeMoney();
    UpdateData(false);
}

void RecordDialogBase::onPriceChanged()
{
    // By default a price change is treated like a quantity change; the sale dialog overrides this.
    onNumberChanged();
}

bool RecordDialogBase::FilterNumericKey(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only the three numeric edits, and only while focused, have their keys filtered.
    if (!edit || (edit != m_numberEdit && edit != m_priceEdit && edit != m_moneyEdit) || !edit->hasFocus()) {
        return false;
    }
    // NumericKeyFilter decides, given ".-" as the extra characters.
    return NumericKeyFilter::filter(edit, event, QStringLiteral(".-"));
}

void RecordDialogBase::StepNumericField(int delta)
{
    // The first focused field in this order is stepped.
    QLineEdit* fields[] = {m_moneyEdit, m_numberEdit, m_priceEdit};
    QLineEdit* focused = nullptr;
    for (QLineEdit* field : fields) {
        if (field->hasFocus()) {
            focused = field;
            break;
        }
    }
    if (!focused) {
        // The wheel steps the part of the date or time selected in the date field. It does not while a
        // number has the focus, so stepping a quantity never changes the date unseen.
        QKeyEvent key(QEvent::KeyPress, delta <= 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(m_dateEdit, &key);
        return;
    }
    UpdateData(true);
    // An empty field is shown as "0" under the guard, so no change handler runs.
    if (focused->text().isEmpty()) {
        m_bTransferring = true;
        focused->setText(QStringLiteral("0"));
        m_bTransferring = false;
    }
    // A reference to the member behind the focused field, so the step writes straight into it.
    QString& member = focused == m_moneyEdit ? m_strMoney : focused == m_numberEdit ? m_strNumber : m_strPrice;
    const double value = leadingDecimal(member);
    // Up adds one; down subtracts one only above 1, so 3 becomes "2.00" while 1 or less stays as
    // it is.
    if (delta > 0) {
        member = QString::asprintf("%.2f", value + 1);
    } else if (value > 1) {
        member = QString::asprintf("%.2f", value - 1);
    }
    // A stepped total is kept as is; recomputing it from quantity times price would overwrite the
    // step.
    if (focused != m_moneyEdit) {
        RecomputeMoney();
    }
    UpdateData(false);
}

bool RecordDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel events are handled before the key filter and never reach it.
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Popup lists of the combos are windows of their own and scroll as usual.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // A sideways wheel or tilt has no vertical turn: it steps nothing.
        if (widget && widget->window() == this && delta != 0) {
            StepNumericField(delta);
            // Consumed, so the widget under the cursor does not also scroll or change its
            // selection.
            return true;
        }
        return false;
    }
    if (FilterNumericKey(watched, event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool RecordDialogBase::rememberedPrices(const QString& name, QStringList* row)
{
    // Cleared first, so a false return always leaves the row empty.
    row->clear();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return false;
    }
    QSqlQuery query;
    if (!runQuery(db.database(), RecordStatements::productPrices(name, m_table), &query) || !query.next()) {
        return false;
    }
    // Copies the four columns in order: name, purchase price, sale price, contact.
    for (int column = 0; column < 4; ++column) {
        row->append(query.value(column).toString());
    }
    return true;
}

void RecordDialogBase::reformatMoney()
{
    // Normalises whatever was typed to two decimals and shows it, e.g. 7.5 as "7.50".
    m_strMoney = QString::asprintf("%.2f", leadingDecimal(m_strMoney));
    m_moneyEdit->setText(m_strMoney);
}

bool RecordDialogBase::valuesInRange()
{
    // Holds references, so the check sees the members as they are now.
    const struct {
        const char* caption;
        const QString& text;
    } fields[] = {{"数量", m_strNumber}, {"单价", m_strPrice}, {"总金额", m_strMoney}};
    for (const auto& field : fields) {
        // Stops at the first field out of range and names it in the warning.
        if (!withinRecordRange(leadingDecimal(field.text))) {
            MessageBox::warning(this,
                                QStringLiteral("%1超出范围，绝对值必须小于 10000000000000，请修改后再保存。")
                                    .arg(QString::fromUtf8(field.caption)));
            return false;
        }
    }
    return true;
}

QString RecordDialogBase::paidText() const
{
    // -1 and any other value give empty text.
    return m_nPaid == 0 ? QStringLiteral("已付") : m_nPaid == 1 ? QStringLiteral("未付") : QString();
}

void RecordDialogBase::writeSaved(const QString& name)
{
    // Nine values in this order, written to entries 1 to 9; entry 0 is not touched.
    const QStringList values = {DateText::display(m_tDate),
                                name,
                                m_strNumber,
                                m_strPrice,
                                m_strMoney,
                                paidText(),
                                m_strPerson,
                                m_strRemark,
                                AppState::instance().m_strUserName};
    for (int i = 0; i < values.size(); ++i) {
        m_main->m_strSaved[i + 1] = values.at(i);
    }
}

RecordValues RecordDialogBase::recordValues(const QString& name) const
{
    RecordValues values;
    // The stored date text comes from DateText::toStored, not from the display form used in
    // writeSaved.
    values.date = DateText::toStored(m_tDate);
    values.name = name;
    // The quantity and total pass through roundedToCents; the unit price goes as typed text.
    values.number = roundedToCents(leadingDecimal(m_strNumber));
    values.money = roundedToCents(leadingDecimal(m_strMoney));
    values.paid = paidText();
    values.person = m_strPerson;
    values.remark = m_strRemark;
    values.user = AppState::instance().m_strUserName;
    values.unitPrice = m_strPrice;
    return values;
}

bool RecordDialogBase::lookUp(BookConnection& db, const ListQuery& statement, QVariant* value)
{
    const QString error = queryFirstValue(db.database(), statement, value);
    // A non-empty error string means failure and is reported here.
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return false;
    }
    return true;
}

bool RecordDialogBase::reportChangedMeanwhile(const RecordOutcome& outcome)
{
    if (!outcome.refused(Outcome::ChangedMeanwhile)) {
        return false;
    }
    const StoredRecord& current = outcome.current;
    // When no opened values were read, the current record is compared with itself.
    const QString change = describeRecordChange(m_opened.values.isEmpty() ? current : m_opened, current);
    if (!current.exists) {
        MessageBox::warning(this, change + QStringLiteral("\n\n修改没有保存。"));
        // The record no longer exists, so the dialog closes.
        reject();
        return true;
    }
    MessageBox::warning(this,
                        change
                            + QStringLiteral("\n\n修改没有保存。窗口中现在是这条记录的当前内容，"
                                             "请核对后重新修改。"));
    // Later saves compare against the current record, and the form shows its values.
    m_opened = current;
    takeRecordValues(current);
    UpdateData(false);
    // Set directly because the purchase dialog does not exchange the name through UpdateData.
    m_nameCombo->setEditText(m_strName);
    rememberOpenedValues();
    return true;
}

void RecordDialogBase::takeRecordValues(const StoredRecord& record)
{
    m_tDate = DateText::fromStored(record.date());
    m_strName = record.name();
    m_strNumber = record.number();
    m_strPrice = record.unitPrice();
    m_strMoney = record.money();
    // Any paid text other than 已付 becomes 未付.
    m_nPaid = record.paid() == QStringLiteral("已付") ? 0 : 1;
    m_strPerson = record.person();
    m_strRemark = record.remark();
}
