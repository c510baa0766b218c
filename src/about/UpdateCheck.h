#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The online version check: downloads the one-line version file to version.txt in the working
// directory and compares its leading integer with the running version (300 for 3.0.0). Nothing that is
// downloaded is ever run; a newer version is only reported, or handed to an updater installed beside
// the program.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    enum Result {
        NetworkDown, // the file could not be downloaded
        Latest, // 300 or less, or no number: the file is removed
        Newer, // the file is kept for the updater
        FileError, // version.txt could not be written or read
        TooLarge, // the answer is longer than a version file can be: nothing is written
    };
    // A version file is one short line; a longer answer is no version file.
    static constexpr qint64 MaxFileBytes = 4096;

    static constexpr int RunningVersion = 300;

    explicit UpdateCheck(QObject* parent = nullptr);

    // The update address: its path ends "/Mervalo_update/version.txt"; KORVANE_UPDATE_URL overrides it.
    static QUrl updateUrl();
    static QString fileName(); // "version.txt"
    // The leading decimal integer of the file's first line; 0 when it has none.
    static int versionOf(const QByteArray& content);

    void start();
    bool isRunning() const { return m_reply != nullptr; }
    int downloadedVersion() const { return m_nVersion; }

signals:
    void finished(int result);

private:
    void onFinished();
    // Takes what has arrived, never more than MaxFileBytes + 1 bytes; a longer answer ends the download.
    void onDataArrived();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    int m_nVersion = 0;
    QByteArray m_received;
    bool m_bTooLarge = false;
};
