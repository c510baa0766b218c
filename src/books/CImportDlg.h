#pragma once

#include "import/ImportPlanner.h"

#include <QDialog>
#include <atomic>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// "导入数据": brings products, contacts, purchases or sales in from a spreadsheet (.xlsx, .csv or the
// program's own .txt export). The file is shown as it will be read before anything is written: its
// first rows under the field each column fills (guessed from the titles, changeable), every row that
// cannot be taken with its reason, and what becomes of rows the book has already. 导入 writes all of
// it in one step, or nothing.
class CImportDlg : public QDialog
{
    Q_OBJECT
public:
    // Offers the kinds `role` may import, starting on `kind`; unless `kindChosen` (a list's own menu), a
    // file whose titles name another kind the role may import switches to it.
    CImportDlg(QWidget* parent, const QString& userName, const QString& role, ImportBatch::Kind kind, bool kindChosen);

    // Reads `path` as the file to import (what 浏览 does after the file dialog).
    void setFile(const QString& path);
    // Reads the file again as the choices now stand, on a thread of its own: the dialog shows the rows
    // read so far with 取消 and answers meanwhile; returns when the reading has ended.
    void Preview();
    // Writes what the preview shows, with progress and 取消.
    void Import();
    const ImportPreview& preview() const { return m_preview; }

    QLineEdit* m_fileEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QComboBox* m_kindCombo = nullptr;
    QComboBox* m_sheetCombo = nullptr;
    QSpinBox* m_titleRowSpin = nullptr;
    QTableWidget* m_previewTable = nullptr; // row 0: the field of each column
    QTableWidget* m_problemTable = nullptr;
    QRadioButton* m_updateRadio = nullptr;
    QRadioButton* m_skipRadio = nullptr;
    QCheckBox* m_makeGroupsCheck = nullptr;
    QCheckBox* m_keepUserCheck = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QProgressBar* m_readingBar = nullptr; // shown while the file is read
    QPushButton* m_stopReadingButton = nullptr; // 取消 of the reading
    QPushButton* m_importButton = nullptr;
    QPushButton* m_closeButton = nullptr;

signals:
    // Rows of `kind` (an ImportBatch::Kind) were written to the book.
    void imported(int kind);

private:
    void browse();
    void onKindChanged();
    void onSheetChanged();
    void onTitleRowChanged();
    void onColumnChanged();
    void showPreview();
    void showColumnChoices();
    void showProblems();
    void showSummary();
    ImportPreview readInBackground(const ImportSettings& settings);
    void reject() override;
    ImportBatch::Kind chosenKind() const;

    QString m_role;
    bool m_kindChosen = false;
    ImportSettings m_settings;
    ImportPreview m_preview;
    QString m_path;
    bool m_showing = false; // the widgets are being filled: their signals change no setting
    bool m_reading = false; // a preview is being read
    std::atomic<bool> m_stopReading{false};
    bool m_closeAfterReading = false;
};
