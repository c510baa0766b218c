#pragma once

#include <QDialog>

class CHoverButton;
class QListView;
class QAbstractListModel;

// "打开/删除帐本": every book in data/ as an icon; opens, deletes (to the desktop trash) or renames the
// chosen one. Deleting and renaming need a password of that book and are refused for the open book.
// OK means AppState::m_strBookName names the book to log into now.
class COpenBookDlg : public QDialog
{
    Q_OBJECT
public:
    explicit COpenBookDlg(QWidget* parent = nullptr);

    QListView* m_bookList = nullptr;
    CHoverButton* m_openButton = nullptr;
    CHoverButton* m_deleteButton = nullptr;
    CHoverButton* m_renameButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    void FillBookList();
    QStringList bookNames() const;
    // Makes the book named `name` the selected icon; false when it is not listed.
    bool SelectBook(const QString& name);

    void OpenBook();
    void DeleteBook();
    void RenameBook();

private:
    // The label of the selected icon, or empty after telling the user to choose one with `prompt`.
    QString selectedBook(const QString& prompt);

    QAbstractListModel* m_model = nullptr;
};
