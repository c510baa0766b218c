/*
 * Reuses the server-connection dialog with its button renamed to 上传, and uses the server by
 * uploading the book file m_bookFile. useServer returns the problem text, which is empty on
 * success. problemCaption returns 上传失败.
 */
#include "books/CUploadBookDlg.h"

#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/ServerBook.h"

#include <QApplication>

CUploadBookDlg::CUploadBookDlg(const QString& bookFile, QWidget* parent)
    : CConnectServerBookDlg(parent)
    , m_bookFile(bookFile)
{
    setWindowTitle(QStringLiteral("上传到服务器"));
    m_connectButton->setText(QStringLiteral("上传(&U)"));
}

QString CUploadBookDlg::useServer(const ServerBookSettings& settings, const QString& password)
{
    // A wait cursor covers the blocking upload and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList withoutPassword;
    const QString problem = ServerBook::upload(settings, password, m_bookFile, &withoutPassword);
    QApplication::restoreOverrideCursor();
    // Users without a password are only reported when the upload succeeded.
    if (problem.isEmpty() && !withoutPassword.isEmpty()) {
        // The server cannot take over the book file's passwords (it keeps only their hashes).
        MessageBox::show(this,
                         QStringLiteral("帐本已上传。以下用户在服务器上还没有密码，要等管理员在“管理用户”中为他们"
                                        "设置密码后才能登录：\n%1")
                             .arg(withoutPassword.join(QStringLiteral("、"))),
                         QString(),
                         MessageBox::Information);
    }
    return problem;
}

QString CUploadBookDlg::problemCaption() const
{
    return QStringLiteral("上传失败");
}
