/*
 * Sends every file-name request to Qt's file dialogs or the export dialog, or, in test mode, to a
 * process-wide state of scripted answers. In test mode each request is recorded as an Asked entry,
 * which takeAsked hands back and clears. Queued names and type indices are consumed first in,
 * first out. enableTestMode must run before anything is queued, because it discards what is
 * already there.
 */
#include "controls/FileDialog.h"

#include "controls/CFileExportDialog.h"
#include "controls/FileTypes.h"

#include <QFileDialog>

namespace
{
struct TestState {
    bool on = false;
    QList<QString> names;
    QList<int> types;
    QList<FileDialog::Asked> asked;
};

TestState& testState()
{
    // A function-local static, built on first use and shared by every call in the process.
    static TestState state;
    return state;
}

QString answerForTest(const FileDialog::Asked& asked)
{
    testState().asked.append(asked);
    // With nothing queued, the answer is an empty name, which callers read as a cancelled dialog.
    return testState().names.isEmpty() ? QString() : testState().names.takeFirst();
}
} // namespace

QString
FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    if (testState().on) {
        return answerForTest({false, caption, directory, filter});
    }
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString
FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    if (testState().on) {
        return answerForTest({true, caption, suggested, filter});
    }
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString FileDialog::getExportFileName(QWidget* parent,
                                      const QString& caption,
                                      const QString& defaultName,
                                      const QString& typeString,
                                      int* typeIndex)
{
    // With no type index queued, the answer is the index the real dialog would start on, so a test
    // only queues one to pick a different type.
    if (testState().on) {
        *typeIndex = testState().types.isEmpty()
                         ? FileTypes::initialTypeIndex(FileTypes::parseTypes(typeString), defaultName)
                         : testState().types.takeFirst();
        return answerForTest({true, caption, defaultName, typeString});
    }
    CFileExportDialog dialog(parent, caption, typeString, defaultName);
    QString path;
    // A false return from choose is a cancel and comes back as an empty path; *typeIndex is then
    // whatever choose left.
    if (!dialog.choose(&path, typeIndex)) {
        return QString();
    }
    return path;
}

void FileDialog::setNextTypeIndex(int typeIndex)
{
    testState().types.append(typeIndex);
}

void FileDialog::enableTestMode(bool on)
{
    // Both queues and the record are reset whether the mode is switched on or off.
    testState() = TestState();
    testState().on = on;
}

void FileDialog::setNextFileName(const QString& fileName)
{
    testState().names.append(fileName);
}

QList<FileDialog::Asked> FileDialog::takeAsked()
{
    QList<Asked> result = testState().asked;
    testState().asked.clear();
    return result;
}
