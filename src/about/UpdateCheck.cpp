#include "about/UpdateCheck.h"

#include "config/GbkText.h"
#include "config/Numbers.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

QUrl UpdateCheck::updateUrl()
{
    const QByteArray overridden = qgetenv("KORVANE_UPDATE_URL");
    if (!overridden.isEmpty()) {
        return QUrl(QString::fromUtf8(overridden));
    }
    return QUrl(QStringLiteral("https://update.korvane-ledger.cn/Mervalo_update/version.txt"));
}

QString UpdateCheck::fileName()
{
    return QStringLiteral("version.txt");
}

int UpdateCheck::versionOf(const QByteArray& content)
{
    const QList<QByteArray> lines = GbkText::splitLines(content);
    return lines.isEmpty() ? 0 : leadingInteger(GbkText::decode(lines.first()));
}

void UpdateCheck::start()
{
    if (m_reply) {
        return;
    }
    QNetworkRequest request(updateUrl());
    request.setTransferTimeout(15000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::onFinished);
}

void UpdateCheck::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
        emit finished(NetworkDown);
        return;
    }
    // The file is written and read back as the updater would find it.
    QSaveFile file(fileName());
    const QByteArray content = reply->readAll();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        emit finished(FileError);
        return;
    }
    QFile written(fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        emit finished(FileError);
        return;
    }
    m_nVersion = versionOf(written.readAll());
    written.close();
    if (m_nVersion <= RunningVersion) {
        QFile::remove(fileName());
        emit finished(Latest);
        return;
    }
    emit finished(Newer);
}
