#include "controls/AutoBackupRunner.h"

#include "config/OptionsFile.h"
#include "controls/MessageBox.h"
#include "db/AutoBackup.h"
#include "db/BackgroundYield.h"
#include "state/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <memory>

namespace
{
struct BackupResult {
    bool done = false;
    QString error;
};

// The snapshots on their way; each removes itself when it ends.
QSet<QThread*>& running()
{
    static QSet<QThread*> threads;
    return threads;
}

// Days on which the daily snapshot of a book failed and was reported: a later login that day tries again
// quietly.
QSet<QString>& reportedToday()
{
    static QSet<QString> keys;
    return keys;
}

bool g_suppressed = false;

// Starts the snapshot of `bookName` on a thread; `finished` runs on this thread with the outcome. In the
// background it yields to the user's work.
void start(const QString& bookName, bool inBackground, const std::function<void(const BackupResult&)>& finished)
{
    AutoBackup::Source source = AutoBackup::sourceOf(bookName);
    source.inBackground = inBackground;
    const QDateTime now = Clock::now();
    auto outcome = std::make_shared<BackupResult>();
    QThread* thread = QThread::create([source, now, outcome] {
        QString path;
        outcome->done = AutoBackup::take(source, now, &path, &outcome->error);
    });
    running().insert(thread);
    QObject::connect(thread, &QThread::finished, thread, [thread, outcome, finished] {
        running().remove(thread);
        thread->deleteLater();
        finished(*outcome);
    });
    thread->start(QThread::LowPriority);
}
} // namespace

namespace AutoBackupRunner
{
bool enabled()
{
    return !g_suppressed && OptionsFile::read().autoBackup;
}

void setSuppressedForTesting(bool suppressed)
{
    g_suppressed = suppressed;
}

void takeDaily(QWidget* parent, const QString& bookName, const std::function<void(const QString&)>& status)
{
    const QDate today = Clock::now().date();
    if (!enabled() || AutoBackup::takenOn(AutoBackup::folder(bookName), today)) {
        return;
    }
    for (QThread* thread : running()) {
        if (thread->isRunning()) {
            return; // one at a time; the next login takes today's if this one does not
        }
    }
    status(QStringLiteral("正在自动备份帐本…"));
    BackgroundYield::watchThisThread(); // the snapshot pauses while this window's thread works
    QPointer<QWidget> window(parent);
    start(bookName, true, [window, bookName, today, status](const BackupResult& outcome) {
        if (!window) {
            return;
        }
        status(QString());
        const QString key = bookName + QLatin1Char('|') + today.toString(Qt::ISODate);
        if (!outcome.done && !reportedToday().contains(key)) {
            reportedToday().insert(key);
            MessageBox::warning(window, outcome.error);
        }
    });
}

void takeBefore(QWidget* parent, const QString& bookName)
{
    waitForAll();
    if (!enabled()) {
        return;
    }
    QEventLoop loop;
    BackupResult result;
    start(bookName, false, [&loop, &result](const BackupResult& outcome) {
        result = outcome;
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!result.done) {
        MessageBox::warning(parent, result.error);
    }
}

void waitForAll()
{
    const BackgroundYield::Awaited awaited;
    while (!running().isEmpty()) {
        QThread* thread = *running().begin();
        thread->wait();
        // Its finished() reaches this thread as an event; until then it stays in the set.
        QCoreApplication::sendPostedEvents(thread, QEvent::MetaCall);
        if (running().contains(thread)) {
            running().remove(thread);
            thread->deleteLater();
        }
    }
}
} // namespace AutoBackupRunner
