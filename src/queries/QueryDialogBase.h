#pragma once

#include "db/ListQuery.h"
#include "db/QueryStatements.h"

#include <QDialog>
#include <optional>
#include <vector>

class CHoverButton;
#include "state/LedgerWindow.h"
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// What the five query dialogs share: the criteria box, the match mode, the optional date range, the
// number bounds with their placeholders, key filter and wheel steps, the criterion lists filled from the
// book, and the 查询 / 退出 buttons. 查询 runs the query and leaves the dialog open for the next one.
class QueryDialogBase : public QDialog
{
    Q_OBJECT
public:
    QueryDialogBase(LedgerWindow* mainWindow, const QString& caption);

    // Builds the statement from the fields, hands it to the main window and refills its list. Does
    // nothing but say why when a number bound is not a number.
    virtual void RunQuery() = 0;

    QDateTimeEdit* m_startDate = nullptr;
    QDateTimeEdit* m_endDate = nullptr;
    QCheckBox* m_noDateCheck = nullptr;
    QRadioButton* m_exactRadio = nullptr;
    QRadioButton* m_fuzzyRadio = nullptr;
    CHoverButton* m_queryButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    // 0 exact, 1 fuzzy.
    int matchMode() const;

protected:
    // One number field: its default ("无限" or "0"), its side, the characters it accepts besides digits,
    // and whether the wheel steps it below its floor (the profit fields).
    struct BoundField {
        QLineEdit* edit = nullptr;
        QString defaultText;
        bool upper = false;
        QString extraChars;
        bool stepsFreely = false;
        QString caption; // the field's name in messages, e.g. 数量
    };

    // Layout: rows of the criteria box, then the match-mode box and the buttons (finishLayout).
    void addDateRows(const QString& label, bool checkBoxInOwnRow);
    // A pair of bounds "label lower 至 upper".
    std::pair<QLineEdit*, QLineEdit*> addBoundRow(const QString& label,
                                                  const QString& lowDefault,
                                                  const QString& highDefault,
                                                  const QString& extraChars,
                                                  bool stepsFreely = false);
    void addFieldRow(const QString& label, QWidget* field, QWidget* beside = nullptr);
    // An editable criterion list without completion, or a drop-down list of fixed items.
    QComboBox* makeEditableCombo();
    void finishLayout(const QString& modeBoxTitle);

    // Fills a criterion list: the all-entry, then column 0 of every row (sorted lists in list order).
    void FillCriterionCombo(QComboBox* combo, const ListQuery& statement, bool sorted);

    // The criterion of a list's text in the current mode; the product list applies the "--" rule to
    // anything but the all-entry.
    QueryCriteria::Criterion criterionOf(const QComboBox* combo) const;
    QueryCriteria::Criterion productCriterionOf(const QComboBox* combo) const;
    // Reads a number bound; nullopt after telling the user which field is not a number.
    std::optional<double> boundOf(QLineEdit* edit);
    // Both ends of a pair, or false after a message.
    bool readBounds(QLineEdit* low, QLineEdit* high, double* lowValue, double* highValue);

    bool dated() const;
    // "%d-%d-%d 00:00:00" of the start picker and "%d-%d-%d 23:59:59" of the end picker.
    QString startText() const;
    QString endText() const;
    // "%d-%d-%d至%d-%d-%d".
    QString rangeText() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    LedgerWindow* m_main;
    QGroupBox* m_criteriaBox = nullptr;
    QGridLayout* m_grid = nullptr;
    int m_nextRow = 0;
    std::vector<BoundField> m_bounds;

private:
    const BoundField* boundFor(const QObject* object) const;
    void stepWheel(int delta);
    void onNoDateToggled();

    bool m_bFiltersInstalled = false;
};
