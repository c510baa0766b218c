/*
 * Shared machinery of the query dialogs. The constructor builds the criteria group box with its
 * grid, the exact and fuzzy radios and the 查询 / 退出 buttons. Subclasses then append rows through
 * addDateRows, addBoundRow and addFieldRow, each of which advances m_nextRow, before finishLayout
 * wraps everything and fixes the size. Each number pair is recorded in m_bounds, where the event
 * filter and the wheel look it up by widget to swap placeholders, filter keys and step values. The
 * read helpers turn combos, bounds and pickers into criteria and date texts for RunQuery.
 */
#include "queries/QueryDialogBase.h"
#include "state/LedgerWindow.h"

#include "config/GbkText.h"
#include "config/Numbers.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "controls/NumericKeyFilter.h"
#include "db/RecordStatements.h"
#include "state/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWheelEvent>

using namespace QueryCriteria;

namespace
{
// Month and day are not zero-padded, and the time text follows after a single space.
QString dayText(const QDate& day, const char* time)
{
    return QStringLiteral("%1-%2-%3 ").arg(day.year()).arg(day.month()).arg(day.day()) + QLatin1String(time);
}
} // namespace

// The dialog's parent is mainWindow->dialogParent(); m_main keeps the window itself for handing
// results over.
QueryDialogBase::QueryDialogBase(LedgerWindow* mainWindow, const QString& caption)
    : QDialog(mainWindow->dialogParent())
    , m_main(mainWindow)
{
    setWindowTitle(caption);
    m_criteriaBox = new QGroupBox(QStringLiteral("设置查询条件"), this);
    m_grid = new QGridLayout(m_criteriaBox);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(7);
    m_exactRadio = new QRadioButton(QStringLiteral("精确查询"), this);
    m_fuzzyRadio = new QRadioButton(QStringLiteral("模糊查询"), this);
    // Fuzzy matching is the starting mode.
    m_fuzzyRadio->setChecked(true);
    m_queryButton = new CHoverButton(QStringLiteral("查询(&Q)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    for (CHoverButton* button : {m_queryButton, m_exitButton}) {
        button->setFixedSize(80, 26);
    }
    // Enter presses 查询; 退出 never becomes the default button when it gets focus.
    m_queryButton->setDefault(true);
    m_queryButton->setAutoDefault(true);
    m_exitButton->setAutoDefault(false);
    // RunQuery is pure virtual, so the lambda dispatches to the subclass at click time; the dialog
    // stays open afterwards.
    connect(m_queryButton, &QPushButton::clicked, this, [this] { RunQuery(); });
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

int QueryDialogBase::matchMode() const
{
    return m_exactRadio->isChecked() ? Exact : Fuzzy;
}

void QueryDialogBase::addDateRows(const QString& label, bool checkBoxInOwnRow)
{
    // The start picker opens on the first day of this month, the end picker on now; both wait behind
    // 不指定日期 until the user clears it.
    const QDateTime now = Clock::now();
    // The start picker begins at midnight on the first of the current month.
    m_startDate = new QDateTimeEdit(QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)), this);
    m_endDate = new QDateTimeEdit(now, this);
    for (QDateTimeEdit* picker : {m_startDate, m_endDate}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        picker->setCalendarPopup(false);
        // The pickers start disabled to match the checked 不指定日期 box; onNoDateToggled enables them
        // once it is cleared.
        picker->setEnabled(false);
    }
    m_noDateCheck = new QCheckBox(QStringLiteral("不指定日期"), this);
    m_noDateCheck->setChecked(true);
    connect(m_noDateCheck, &QCheckBox::toggled, this, [this] { onNoDateToggled(); });
    m_grid->addWidget(new QLabel(label, m_criteriaBox), m_nextRow, 0);
    m_grid->addWidget(m_startDate, m_nextRow, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("至"), m_criteriaBox), m_nextRow, 2, Qt::AlignCenter);
    m_grid->addWidget(m_endDate, m_nextRow, 3);
    ++m_nextRow;
    // When this is false, this method adds m_noDateCheck to no layout.
    if (checkBoxInOwnRow) {
        m_grid->addWidget(m_noDateCheck, m_nextRow, 1, 1, 3);
        ++m_nextRow;
    }
}

std::pair<QLineEdit*, QLineEdit*> QueryDialogBase::addBoundRow(const QString& label,
                                                               const QString& lowDefault,
                                                               const QString& highDefault,
                                                               const QString& extraChars,
                                                               bool stepsFreely)
{
    auto* low = new QLineEdit(lowDefault, m_criteriaBox);
    auto* high = new QLineEdit(highDefault, m_criteriaBox);
    // The field's name in messages: the label without its colon and spacing.
    QString caption = label;
    // U+FF1A is the fullwidth colon, so for example "日      期：" becomes "日期" for use in messages.
    caption.remove(QLatin1Char(' ')).remove(QChar(0xFF1A));
    // The low entry is pushed before the high one. defaultText is what FocusOut restores and what
    // the low/high flag picks the message wording from.
    m_bounds.push_back({low, lowDefault, false, extraChars, stepsFreely, caption});
    m_bounds.push_back({high, highDefault, true, extraChars, stepsFreely, caption});
    m_grid->addWidget(new QLabel(label, m_criteriaBox), m_nextRow, 0);
    m_grid->addWidget(low, m_nextRow, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("至"), m_criteriaBox), m_nextRow, 2, Qt::AlignCenter);
    m_grid->addWidget(high, m_nextRow, 3);
    ++m_nextRow;
    return {low, high};
}

void QueryDialogBase::addFieldRow(const QString& label, QWidget* field, QWidget* beside)
{
    // The field is reparented into the group box, because makeEditableCombo creates combos with
    // the dialog as parent.
    field->setParent(m_criteriaBox);
    m_grid->addWidget(new QLabel(label, m_criteriaBox), m_nextRow, 0);
    if (beside) {
        beside->setParent(m_criteriaBox);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(beside);
        // With a companion widget, both share columns 1–3, and the field takes all the stretch.
        m_grid->addLayout(row, m_nextRow, 1, 1, 3);
    } else {
        m_grid->addWidget(field, m_nextRow, 1, 1, 3);
    }
    ++m_nextRow;
}

QComboBox* QueryDialogBase::makeEditableCombo()
{
    auto* combo = new QComboBox(this);
    combo->setEditable(true);
    // NoInsert keeps typed text out of the item list, and the null completer stops the combo from
    // completing while typing.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

void QueryDialogBase::finishLayout(const QString& modeBoxTitle)
{
    m_grid->setColumnMinimumWidth(1, 120);
    m_grid->setColumnMinimumWidth(3, 120);
    auto* modeBox = new QGroupBox(modeBoxTitle, this);
    auto* modes = new QHBoxLayout(modeBox);
    modes->addStretch();
    modes->addWidget(m_exactRadio);
    modes->addSpacing(30);
    modes->addWidget(m_fuzzyRadio);
    modes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_queryButton);
    buttons->addSpacing(24);
    buttons->addWidget(m_exitButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(m_criteriaBox);
    layout->addWidget(modeBox);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The size is frozen from the hint, so every row must be added before this call.
    setFixedSize(sizeHint());
}

void QueryDialogBase::FillCriterionCombo(QComboBox* combo, const ListQuery& statement, bool sorted)
{
    // The all-entry is added first even if the read fails; on failure the list holds only that
    // entry.
    combo->addItem(AllEntry);
    QStringList entries;
    if (!readTextsOrReport(this, statement, &entries)) {
        return;
    }
    if (sorted) {
        GbkText::sortForList(&entries);
    }
    combo->addItems(entries);
}

Criterion QueryDialogBase::criterionOf(const QComboBox* combo) const
{
    return FormatCriterion(matchMode(), combo->currentText());
}

Criterion QueryDialogBase::productCriterionOf(const QComboBox* combo) const
{
    const QString text = combo->currentText();
    // The all-entry passes through unchanged; any other text goes through stripProductCode first.
    return FormatCriterion(matchMode(), text == AllEntry ? text : stripProductCode(text));
}

std::optional<double> QueryDialogBase::boundOf(QLineEdit* edit)
{
    const BoundField* field = boundFor(edit);
    // FormatBound is told whether this is an upper bound. An edit missing from m_bounds counts as
    // a lower bound and has an empty caption in the message.
    const std::optional<double> value = FormatBound(edit->text(), field && field->upper);
    if (!value) {
        MessageBox::warning(this,
                            QStringLiteral("%1的%2“%3”不是有效的数字，请修改后再查询。")
                                .arg(field ? field->caption : QString(),
                                     field && field->upper ? QStringLiteral("上限") : QStringLiteral("下限"),
                                     edit->text()),
                            QStringLiteral("错误"));
        // Focus and selection go to the bad field so the user can retype it directly.
        edit->setFocus();
        edit->selectAll();
    }
    return value;
}

bool QueryDialogBase::readBounds(QLineEdit* low, QLineEdit* high, double* lowValue, double* highValue)
{
    // The lower bound is checked first; if it fails, the upper bound is never read and neither
    // output is written.
    const std::optional<double> lower = boundOf(low);
    if (!lower) {
        return false;
    }
    const std::optional<double> upper = boundOf(high);
    if (!upper) {
        return false;
    }
    *lowValue = *lower;
    *highValue = *upper;
    return true;
}

bool QueryDialogBase::dated() const
{
    // This is false both when no date rows were added (null checkbox) and when 不指定日期 is checked.
    return m_noDateCheck && !m_noDateCheck->isChecked();
}

QString QueryDialogBase::startText() const
{
    return dayText(m_startDate->date(), "00:00:00");
}

QString QueryDialogBase::endText() const
{
    return dayText(m_endDate->date(), "23:59:59");
}

QString QueryDialogBase::rangeText() const
{
    const QDate start = m_startDate->date();
    const QDate end = m_endDate->date();
    return QStringLiteral("%1-%2-%3至%4-%5-%6")
        .arg(start.year())
        .arg(start.month())
        .arg(start.day())
        .arg(end.year())
        .arg(end.month())
        .arg(end.day());
}

void QueryDialogBase::onNoDateToggled()
{
    // The pickers are editable exactly while the query is dated.
    const bool on = dated();
    m_startDate->setEnabled(on);
    m_endDate->setEnabled(on);
}

const QueryDialogBase::BoundField* QueryDialogBase::boundFor(const QObject* object) const
{
    // A linear search by pointer. It returns null for any other object, including a null focus
    // widget.
    for (const BoundField& field : m_bounds) {
        if (field.edit == object) {
            return &field;
        }
    }
    return nullptr;
}

void QueryDialogBase::showEvent(QShowEvent* event)
{
    // The filters are installed only once, on the first show, and cover the children that exist at
    // that moment. Widgets created later get no filter.
    if (!m_bFiltersInstalled) {
        m_bFiltersInstalled = true;
        // The wheel anywhere over the dialog steps the dates or the number in focus.
        installEventFilter(this);
        // findChildren is recursive, so inner widgets such as an editable combo's line edit are
        // covered too.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }
    QDialog::showEvent(event);
}

void QueryDialogBase::stepWheel(int delta)
{
    // The target is the focused widget, not the one under the cursor.
    QWidget* focus = QApplication::focusWidget();
    const BoundField* field = boundFor(focus);
    if (!field) {
        // Only without a number in focus: stepping a bound never changes a date unseen.
        if (m_startDate) {
            // Both pickers step together. A synthetic Up or Down key makes each one step its
            // current section.
            for (QDateTimeEdit* picker : {m_startDate, m_endDate}) {
                QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(picker, &key);
            }
        }
        return;
    }
    // The wheel works on the integer part; "无限" counts as 0. It stops at the largest number instead of
    // wrapping round.
    const qint64 value = leadingInteger64(field->edit->text());
    if (delta > 0) {
        field->edit->setText(QString::number(steppedByOne(value, true)));
    } else if (field->stepsFreely || value >= (field->upper ? 2 : 1)) {
        field->edit->setText(QString::number(steppedByOne(value, false)));
    }
}

bool QueryDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only the vertical wheel component is used.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Popup lists are windows of their own and scroll as usual; a sideways wheel steps nothing. A
        // dialog without dates or numbers (the contact query) leaves the wheel to its controls.
        const bool steps = m_startDate || !m_bounds.empty();
        // The window() test lets popups, which are separate windows, keep their own scrolling.
        if (steps && widget && widget->window() == this && delta != 0) {
            stepWheel(delta);
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        // Entering a field that shows the Unlimited placeholder clears it, so typing starts from
        // empty.
        if (const BoundField* field = boundFor(watched); field && field->edit->text() == Unlimited) {
            field->edit->clear();
        }
        break;
    case QEvent::FocusOut:
        // A field left empty gets its default back, so an emptied field reads as "0" or the
        // Unlimited placeholder.
        if (const BoundField* field = boundFor(watched); field && field->edit->text().isEmpty()) {
            field->edit->setText(field->defaultText);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        if (const BoundField* field = boundFor(watched)) {
            // NumericKeyFilter decides, using the field's extra characters; true swallows the key
            // or input-method event.
            if (NumericKeyFilter::filter(field->edit, event, field->extraChars)) {
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
