#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// set.ini: six lines of options of this installation and the last user, and a seventh for automatic
// backups once it was changed.
struct Options {
    bool autoLogin = false; // line 1: anything but "0" means on
    QString lastUserName; // line 2
    int displayRange = 3; // line 3: leading integer; outside 0..5 becomes 5
    bool stockAlarm = false; // line 4: any nonzero leading integer
    QString alarmLevel; // line 5: kept as typed
    bool hideZeroStock = false; // line 6: exactly 1
    bool autoBackup = true; // line 7 (written only once changed): "0" means off
};

namespace OptionsFile
{
constexpr int LineCount = 6; // the lines every set.ini has
constexpr int OptionalLineCount = 7;
enum Line {
    AutoLoginLine = 1,
    UserNameLine = 2,
    DisplayRangeLine = 3,
    StockAlarmLine = 4,
    AlarmLevelLine = 5,
    HideZeroStockLine = 6,
    AutoBackupLine = 7,
};

QString fileName(); // "set.ini" in the working directory

// Creates set.ini with the six default lines when it does not exist yet.
void ensureExists();

// Interprets six raw lines (missing lines count as empty).
Options parse(const QList<QByteArray>& lines);
// Reads set.ini; a missing file reads as six empty lines.
Options read();
// Rewrites all lines (six, or seven when there is or comes a seventh), the others byte for byte as read,
// with line `lineNumber` replaced.
// False when the file could not be written (it then stays as it was); *error says why.
bool RewriteOptions(int lineNumber, const QString& text, QString* error = nullptr);
} // namespace OptionsFile
