#include "books/CUploadBookDlg.h"

#include "controls/CHoverButton.h"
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problem = ServerBook::upload(settings, password, m_bookFile);
    QApplication::restoreOverrideCursor();
    return problem;
}

QString CUploadBookDlg::problemCaption() const
{
    return QStringLiteral("上传失败");
}
