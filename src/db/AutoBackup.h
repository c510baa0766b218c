#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Automatic backups: checked snapshots of a book (the same backup the 数据库备份 command writes) in
// backups/<book>/ under the working directory, one file per snapshot named by its date and time. The
// folder keeps the newest snapshot of each of the last 7 days, 4 weeks and 12 months that have one.
namespace AutoBackup
{
struct Snapshot {
    QString path; // absolute
    QDateTime when;
};

// "backups/<name>" under the working directory, absolute.
QString folder(const QString& bookName);
// "yyyy-MM-dd HH.mm.ss.sto"
QString fileName(const QDateTime& when);
// The date and time a snapshot's file name carries; invalid for any other name.
QDateTime timeOf(const QString& fileName);

// The snapshots in a book's folder (see folder()), newest first. Files of other names are not snapshots
// and are never touched.
QList<Snapshot> snapshots(const QString& bookFolder);
// True when the folder holds a snapshot taken on `day`.
bool takenOn(const QString& bookFolder, const QDate& day);

// Of snapshots taken at `times`, the ones the rule keeps: the newest of each of the 7 latest days, of each
// of the 4 latest weeks (ISO weeks) and of each of the 12 latest months that have a snapshot.
QList<QDateTime> kept(const QList<QDateTime>& times);

// What a snapshot is taken from: the book's file, or (a book on a server) the connection settings.
struct Source {
    QString bookName;
    QString folder; // where its snapshots go, absolute
    QString bookFile; // absolute; empty for a server book
    QString serverPassword; // a server book's password typed in this run, or empty
    // The daily snapshot, which nobody waits for: it yields to the user's work (its thread at the lowest
    // priorities, a book file copied in pieces with the book free between them).
    bool inBackground = false;
};
// The source of the registered book `bookName`, taken on the thread that owns the settings.
Source sourceOf(const QString& bookName);

// Takes a snapshot of `source` at `now` into its folder and then removes the snapshots the rule no longer
// keeps. May run on a thread of its own. False with the reason in Chinese; a failed snapshot leaves no
// file and removes nothing. *path receives the snapshot written.
bool take(const Source& source, const QDateTime& now, QString* path, QString* error);
// Removes the snapshots in a book's folder the rule does not keep; the paths removed.
QStringList prune(const QString& bookFolder);
} // namespace AutoBackup
