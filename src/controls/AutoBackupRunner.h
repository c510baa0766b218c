#pragma once

#include <QString>
#include <functional>

class QWidget;

// Runs the automatic backups of books (see AutoBackup) for the windows: on a thread of their own, so the
// window never freezes on a large book; a snapshot that fails says so once and never stops the user's work.
namespace AutoBackupRunner
{
// Whether automatic backups are on (设置 → 自动备份, on unless turned off).
bool enabled();

// At a login: today's snapshot of `bookName` when it has none yet, in the background. `status` shows what
// runs (an empty text once it is done).
void takeDaily(QWidget* parent, const QString& bookName, const std::function<void(const QString&)>& status);

// Before a step that replaces or removes `bookName` (restore, deletion, a backup written over a file): a
// snapshot of it, waited for while the window goes on repainting. The step goes on whatever happens.
void takeBefore(QWidget* parent, const QString& bookName);

// Waits for every snapshot still running (before the program ends, and for tests).
void waitForAll();

// Tests of other things keep their folders to themselves: no automatic backups while suppressed.
void setSuppressedForTesting(bool suppressed);
} // namespace AutoBackupRunner
