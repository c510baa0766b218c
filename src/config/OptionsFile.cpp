#include "config/OptionsFile.h"

#include "config/GbkText.h"
#include "config/Numbers.h"

#include <QFile>
#include <algorithm>

namespace
{
// Written when set.ini is missing: auto login off, user admin, display range 3, and "0" for the
// alarm, the alarm level and hiding zero stock.
const QList<QByteArray> DefaultLines = {"0", "admin", "3", "0", "0", "0"};

// Six lines, or seven when the file has a seventh or `atLeast` asks for it.
QList<QByteArray> optionLines(QList<QByteArray> lines, int atLeast = OptionsFile::LineCount)
{
    // For example, 5 lines with atLeast 6 give 6 (one empty line added), 9 lines give 7 (the rest
    // cut off), and atLeast 7 on a six-line file adds an empty seventh.
    const int count
        = std::clamp(int(lines.size()), std::max(atLeast, OptionsFile::LineCount), OptionsFile::OptionalLineCount);
    while (lines.size() < count) {
        lines.append(QByteArray());
    }
    lines.resize(count);
    return lines;
}
} // namespace

namespace OptionsFile
{
QString fileName()
{
    return QStringLiteral("set.ini");
}

void ensureExists()
{
    QFile file(fileName());
    if (file.exists()) {
        return;
    }
    GbkText::writeLineFile(fileName(), DefaultLines);
}

Options parse(const QList<QByteArray>& rawLines)
{
    const QList<QByteArray> lines = optionLines(rawLines, OptionsFile::OptionalLineCount);
    Options options;
    options.autoLogin = lines.at(0) != "0";
    options.lastUserName = GbkText::decode(lines.at(1));
    options.displayRange = leadingInteger(GbkText::decode(lines.at(2)));
    // Out-of-range values such as -1 or 9 read as 5.
    if (options.displayRange < 0 || options.displayRange > 5) {
        options.displayRange = 5;
    }
    options.stockAlarm = leadingInteger(GbkText::decode(lines.at(3))) != 0;
    options.alarmLevel = GbkText::decode(lines.at(4));
    options.hideZeroStock = leadingInteger(GbkText::decode(lines.at(5))) == 1;
    options.autoBackup = lines.at(6).trimmed() != "0";
    return options;
}

Options read()
{
    QList<QByteArray> lines;
    GbkText::readLineFile(fileName(), &lines);
    return parse(lines);
}

bool RewriteOptions(int lineNumber, const QString& text, QString* error)
{
    QList<QByteArray> lines;
    if (!GbkText::readLineFile(fileName(), &lines)) {
        if (QFile::exists(fileName())) {
            // Rewriting a file that cannot be read would replace every other option with an empty line
            // (and an empty line 1 means automatic login).
            if (error) {
                *error = QStringLiteral("无法读取文件“%1”，设置没有保存。\n请检查文件的读写权限。").arg(fileName());
            }
            return false;
        }
        // A missing file starts from the defaults, so the untouched lines get default values
        // rather than empty ones.
        lines = DefaultLines;
    }
    lines = optionLines(lines, lineNumber);
    // A lineNumber below 1 replaces nothing, and the file is written back as read.
    if (lineNumber >= 1 && lineNumber <= OptionalLineCount) {
        lines[lineNumber - 1] = GbkText::encode(text);
    }
    return GbkText::writeLineFile(fileName(), lines, error);
}
} // namespace OptionsFile
