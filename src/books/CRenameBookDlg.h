#pragma once

#include <QDialog>

class CHoverButton;
class QLineEdit;

// Asks for the new name of a book that is not open and renames its file. OK means the book has the new
// name; a refused or failed rename is reported and the dialog stays open.
class CRenameBookDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CRenameBookDlg(const QString& oldName, QWidget* parent = nullptr);

    QString m_strOldName;
    QLineEdit* m_nameEdit = nullptr;
    CHoverButton* m_okButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void RenameBook();
};
