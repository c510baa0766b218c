#pragma once

#include <QDialog>

class CHoverButton;
class QLineEdit;

// "创建新建帐本": a new book made from the template. On OK the new book's file exists and is the
// current book.
class CNewBookDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CNewBookDlg(QWidget* parent = nullptr);

    QLineEdit* m_nameEdit = nullptr;
    CHoverButton* m_okButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;

    void CreateBook();
};
