/*
 * Fetches the version file with a GET request. start sends it with a 15-second transfer timeout,
 * and onDataArrived collects the answer as it arrives, capped at MaxFileBytes + 1 bytes. Both the
 * progress handler and onDataArrived abort an answer that grows too large. onFinished then sorts
 * the ending into one result: too large, a network failure, a file failure, or a version
 * comparison after the file is written and read back. m_reply is cleared before finished is
 * emitted, so isRunning reports false inside any slot, and a new check can start from there.
 */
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
    // Empty content has no first line, so it gives version 0, which counts as Latest.
    return lines.isEmpty() ? 0 : leadingInteger(GbkText::decode(lines.first()));
}

void UpdateCheck::start()
{
    // While a reply is outstanding, further calls are ignored.
    if (m_reply) {
        return;
    }
    QNetworkRequest request(updateUrl());
    request.setTransferTimeout(15000);
    m_received.clear();
    m_bTooLarge = false;
    m_reply = m_network->get(request);
    // Only a small buffer is kept: the answer is read as it arrives and its size checked on the way.
    m_reply->setReadBufferSize(MaxFileBytes + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateCheck::onDataArrived);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // When the server gives no length, total is −1, so only the received count can trip this
        // check.
        if ((total > MaxFileBytes || received > MaxFileBytes) && m_reply) {
            m_bTooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::onFinished);
}

void UpdateCheck::onDataArrived()
{
    if (!m_reply || m_bTooLarge) {
        return;
    }
    // Each read takes at most what still fits under MaxFileBytes + 1. For example, with 4000 bytes
    // held, at most 97 more are read, and reaching 4097 marks the answer too large.
    m_received += m_reply->read(MaxFileBytes + 1 - m_received.size());
    if (m_received.size() > MaxFileBytes) {
        m_bTooLarge = true;
        m_reply->abort();
    }
}

void UpdateCheck::onFinished()
{
    // An aborted reply still emits finished, and the flag keeps its leftover data from being read.
    if (m_reply && !m_bTooLarge) {
        onDataArrived(); // what arrived with the end
    }
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_bTooLarge) {
        emit finished(TooLarge);
        return;
    }
    // A status of 0, meaning no HTTP status was reported, is accepted just like 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
        emit finished(NetworkDown);
        return;
    }
    // The file is written and read back as the updater would find it.
    QSaveFile file(fileName());
    const QByteArray content = m_received;
    // QSaveFile writes to a temporary file and replaces version.txt only on commit, so a failed
    // write leaves no half-written file.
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
    // A version of 300 or less, or a first line with no number, removes the file. A newer version
    // keeps it for the updater.
    if (m_nVersion <= RunningVersion) {
        QFile::remove(fileName());
        emit finished(Latest);
        return;
    }
    emit finished(Newer);
}
