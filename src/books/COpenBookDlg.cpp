/*
 * Lists the book files and server books as icons, and opens, deletes or renames the selected one.
 * BookIconModel keeps the names with the files first and the server books after them, and marks
 * server books in their label and tooltip. The dialog reads names back by row, so a view row is an
 * index into bookNames(). OpenBook tests any book other than the open one through openProblem
 * before switching AppState to it. DeleteBook and RenameBook refuse the open book, confirm that
 * book's password and refill the list afterwards.
 */
#include "books/COpenBookDlg.h"

#include "books/BookFiles.h"
#include "books/CRenameBookDlg.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "state/AppState.h"
#include "users/CConfirmPasswordDlg.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QSet>
#include <QVBoxLayout>

namespace
{
// The books as icons: every item shows the same book picture over its name.
class BookIconModel : public QAbstractListModel
{
public:
    explicit BookIconModel(QObject* parent)
        : QAbstractListModel(parent)
        , m_icon(QStringLiteral(":/art/book.svg"))
    {
    }

    // Replaces the whole list in one reset. The set records which names came from the server so
    // that data() can mark them. A name found in both lists is marked as a server book in both of
    // its rows.
    void setBooks(const QStringList& books, const QStringList& serverBooks)
    {
        beginResetModel();
        m_books = books + serverBooks;
        m_serverBooks = QSet<QString>(serverBooks.begin(), serverBooks.end());
        endResetModel();
    }
    const QStringList& books() const { return m_books; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list has no children, so only the invisible root reports rows.
        return parent.isValid() ? 0 : int(m_books.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index outside the list gets an empty value instead of an out-of-range read.
        if (!index.isValid() || index.row() >= m_books.size()) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            // A book on a server carries a mark, so the two kinds are told apart at a glance.
            return BookPaths::displayName(m_books.at(index.row()))
                   + (m_serverBooks.contains(m_books.at(index.row())) ? QStringLiteral("（服务器）") : QString());
        case Qt::ToolTipRole:
            // A server book's tooltip puts 服务器帐本 before its raw name. A file book shows its raw
            // name, which can differ from the display name shown under the icon.
            return m_serverBooks.contains(m_books.at(index.row()))
                       ? QStringLiteral("服务器帐本 %1").arg(m_books.at(index.row()))
                       : m_books.at(index.row());
        case Qt::DecorationRole:
            // Every row shares the single icon loaded in the constructor.
            return m_icon;
        default:
            return {};
        }
    }

private:
    QStringList m_books;
    QSet<QString> m_serverBooks;
    QIcon m_icon;
};

// Whether `name` opens as a book, without disturbing a book registered under that name already.
QString openProblem(QWidget* parent, const QString& name)
{
    // A name that is already registered is used as it is and stays registered. Otherwise it is
    // registered only for this check and unregistered again at the end, whatever the outcome. A
    // failed registration is reported as the book file being gone.
    const bool registered = isBookDataSourceRegistered(name);
    if (!registered && RegisterBookDataSource(name, true) != DataSourceResult::Registered) {
        return QStringLiteral("帐本文件“%1”已不存在。").arg(BookPaths::bookFile(BookPaths::displayName(name)));
    }
    QString problem;
    // A book the server guards is checked by the login that follows: nobody may connect before it.
    if (!ServerBook::awaitsLogin(name)) {
        // The connection lives only within this block, so it has ended before the temporary
        // registration is removed below.
        BookConnection db;
        // On failure the connection's last error becomes the result; on success the result stays
        // empty.
        if (!openAskingPassword(parent, &db, name)) {
            problem = db.lastError();
        }
    }
    if (!registered) {
        UnregisterBookDataSource(name);
    }
    return problem;
}
} // namespace

COpenBookDlg::COpenBookDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打开/删除帐本"));
    m_model = new BookIconModel(this);
    m_bookList = new QListView(this);
    m_bookList->setModel(m_model);
    m_bookList->setViewMode(QListView::IconMode);
    m_bookList->setIconSize(QSize(48, 48));
    m_bookList->setGridSize(QSize(96, 84));
    m_bookList->setMovement(QListView::Static);
    m_bookList->setResizeMode(QListView::Adjust);
    m_bookList->setWordWrap(true);
    m_bookList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_bookList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The Active and Inactive groups get the same colours. The Disabled group keeps its defaults.
    QPalette colours = m_bookList->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, QColor(80, 180, 250));
        colours.setColor(group, QPalette::Text, QColor(255, 255, 0));
        // The selection shows just as well when the list has not got the focus.
        colours.setColor(group, QPalette::Highlight, QColor(0, 60, 160));
        colours.setColor(group, QPalette::HighlightedText, QColor(255, 255, 0));
    }
    m_bookList->setPalette(colours);
    m_bookList->setMinimumSize(420, 260);

    m_openButton = new CHoverButton(QStringLiteral("打开(&O)"), this);
    m_deleteButton = new CHoverButton(QStringLiteral("删除(&D)"), this);
    m_renameButton = new CHoverButton(QStringLiteral("重命名(&R)..."), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    m_openButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (CHoverButton* button : {m_openButton, m_deleteButton, m_renameButton, m_exitButton}) {
        button->setFixedSize(90, 26);
        // Only Open is the default button, and the others are not auto-default, so Enter triggers
        // Open even while one of them has focus.
        if (button != m_openButton) {
            button->setAutoDefault(false);
        }
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bookList, 1);
    layout->addWidget(new QLabel(QStringLiteral("请选中上述帐本图标再执行操作"), this));
    layout->addLayout(buttons);

    connect(m_openButton, &QPushButton::clicked, this, &COpenBookDlg::OpenBook);
    connect(m_deleteButton, &QPushButton::clicked, this, &COpenBookDlg::DeleteBook);
    connect(m_renameButton, &QPushButton::clicked, this, &COpenBookDlg::RenameBook);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_bookList, &QAbstractItemView::doubleClicked, this, &COpenBookDlg::OpenBook);
    FillBookList();
}

void COpenBookDlg::FillBookList()
{
    // Asks for both lists again each time. The model reset clears the current selection.
    static_cast<BookIconModel*>(m_model)->setBooks(BookFiles::listBooks(), BookFiles::listServerBooks());
}

QStringList COpenBookDlg::bookNames() const
{
    return static_cast<BookIconModel*>(m_model)->books();
}

bool COpenBookDlg::SelectBook(const QString& name)
{
    // Matches the raw name exactly. When a name appears in both lists, the first row, the file
    // book, is chosen.
    const qsizetype row = bookNames().indexOf(name);
    if (row < 0) {
        return false;
    }
    // In SingleSelection mode, setting the current index also selects that row, which selectedBook
    // requires.
    m_bookList->setCurrentIndex(m_model->index(int(row), 0));
    return true;
}

QString COpenBookDlg::selectedBook(const QString& prompt)
{
    const QModelIndex current = m_bookList->currentIndex();
    // A current row is not enough on its own: the view can keep a current row with nothing
    // selected, and that case counts as no choice.
    if (!current.isValid() || !m_bookList->selectionModel()->isSelected(current)) {
        MessageBox::warning(this, prompt);
        return QString();
    }
    // The view row maps straight into bookNames(), because the model's rows are that list in
    // order.
    return bookNames().at(current.row());
}

void COpenBookDlg::OpenBook()
{
    const QString book = selectedBook(QStringLiteral("请选择您要打开的帐本文件！"));
    if (book.isEmpty()) {
        return;
    }
    AppState& state = AppState::instance();
    // Another book is looked at before the open one is let go, so a file that is gone or is no book
    // leaves the program where it was.
    if (book != state.m_strBookName) {
        const QString problem = openProblem(this, book);
        if (!problem.isEmpty()) {
            MessageBox::show(this, QStringLiteral("不能打开数据库\n\n") + problem);
            // The list is refilled so that a file which has vanished drops out of it.
            FillBookList();
            return;
        }
    }
    // A failed setting write is only warned about; the dialog still accepts with the new book
    // current.
    UnregisterBookDataSource(state.m_strBookName);
    state.m_strBookName = book;
    QString error;
    if (!WriteBookSetting(&error)) {
        MessageBox::warning(this, error, QStringLiteral("错误"));
    }
    accept();
}

void COpenBookDlg::DeleteBook()
{
    const QString book = selectedBook(QStringLiteral("请选择您要删除的帐本文件！"));
    if (book.isEmpty()) {
        return;
    }
    if (book == AppState::instance().m_strBookName) {
        MessageBox::warning(
            this, QStringLiteral("帐本文件 “%1” 正在使用,无法执行删除操作！").arg(BookPaths::displayName(book)));
        return;
    }
    {
        // The confirmation dialog is scoped so it is gone before the yes/no question appears.
        CConfirmPasswordDlg confirm(book, CConfirmPasswordDlg::DeleteAction, this);
        if (confirm.exec() != QDialog::Accepted) {
            return;
        }
    }
    if (!MessageBox::askYesNo(
            this,
            QStringLiteral("帐本文件一旦被删除该文件下的所有账目也随之删除！\n\n真的要删除帐本文件 “%1” 吗？")
                .arg(BookPaths::displayName(book)))) {
        return;
    }
    // A book file goes to the trash after an automatic backup of it; a server book's database stays.
    if (!ServerBook::exists(book)) {
        // Only book files get the automatic backup. moveToTrash runs for both kinds, any message
        // it returns is shown, and the list is refilled either way.
        AutoBackupRunner::takeBefore(this, book);
    }
    const QString failure = BookFiles::moveToTrash(book);
    if (!failure.isEmpty()) {
        MessageBox::warning(this, failure, QStringLiteral("错误"));
    }
    FillBookList();
}

void COpenBookDlg::RenameBook()
{
    const QString book = selectedBook(QStringLiteral("请选择您要重命名的帐本文件！"));
    if (book.isEmpty()) {
        return;
    }
    if (book == AppState::instance().m_strBookName) {
        MessageBox::warning(this, QStringLiteral("不能更改当前正在使用的帐本文件！"));
        return;
    }
    {
        CConfirmPasswordDlg confirm(book, CConfirmPasswordDlg::RenameAction, this);
        if (confirm.exec() != QDialog::Accepted) {
            return;
        }
    }
    // The list is refilled only when the rename is accepted; cancelling leaves it as it was.
    CRenameBookDlg rename(book, this);
    if (rename.exec() == QDialog::Accepted) {
        FillBookList();
    }
}
