#pragma once

#include "books/CConnectServerBookDlg.h"

// 上传到服务器: makes a server book from the book file `bookFile` (records, catalogue, contacts, users), in
// a database on a PostgreSQL server that is empty or an empty book. The copy is one transaction checked
// by counts and sums; the book file stays as it was. OK means the server book is listed as m_strBookName.
class CUploadBookDlg : public CConnectServerBookDlg
{
    Q_OBJECT
public:
    CUploadBookDlg(const QString& bookFile, QWidget* parent = nullptr);

protected:
    QString useServer(const ServerBookSettings& settings, const QString& password) override;
    QString problemCaption() const override;

private:
    QString m_bookFile;
};
