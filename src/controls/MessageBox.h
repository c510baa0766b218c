#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The one way the program shows a message box. In tests it shows nothing: it records what would have
// been shown and answers with what the test queued.
class MessageBox
{
public:
    enum Icon {
        NoIcon,
        Information,
        Warning,
        Critical,
        Question,
    };
    enum Button {
        NoButton = 0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
    };

    struct Shown {
        QString text;
        QString caption;
        Icon icon = NoIcon;
        int buttons = Ok;
    };

    // Shows the message and returns the button pressed. An empty caption shows the program's title.
    static Button show(QWidget* parent,
                       const QString& text,
                       const QString& caption = QString(),
                       Icon icon = NoIcon,
                       int buttons = Ok,
                       Button defaultButton = NoButton);

    // "注意" with the warning icon, the caption of refusals and warnings.
    static void warning(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("注意"));
    static void error(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("错误"));
    // A yes/no question about something that cannot be undone: "注意" with the warning icon.
    static bool askYesNo(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("注意"));
    // True when nothing is at `path`, or the user agrees to replace it ("确认另存为", 否 by default).
    static bool askReplaceExisting(QWidget* parent, const QString& path);

    // Asks for a password, typed hidden. False when the user cancels. In test mode the question is recorded
    // (icon Question, buttons Ok | Cancel) and answered with the next queued password, or cancelled.
    static bool askPassword(QWidget* parent, const QString& text, const QString& caption, QString* password);
    static void setNextPassword(const QString& password);
    // Asks for a line of text, starting from *value. Test mode answers it like a password (setNextText).
    static bool askText(QWidget* parent, const QString& text, const QString& caption, QString* value);
    static void setNextText(const QString& text) { setNextPassword(text); }
    // Asks which of `choices` to take; *chosen is its index. False when the user cancels. Test mode
    // records the question and answers with the next queued text (setNextText) when it is one of the
    // choices, else cancels.
    static bool
    askChoice(QWidget* parent, const QString& text, const QString& caption, const QStringList& choices, int* chosen);

    // Test mode: nothing is shown; each message is recorded and answered with the next queued answer,
    // or with its default button (Ok, else Yes) when none is queued.
    static void enableTestMode(bool on);
    static void setNextAnswer(Button answer);
    static QList<Shown> takeShown();
    static QList<Shown> shown();

    static QString applicationTitle();
};

class BookConnection;
struct Outcome;
struct ListQuery;
class QSqlError;

// Opens the current book for a command; when it cannot be opened, says "不能打开数据库" with the reason
// and returns false.
bool openBookOrReport(QWidget* parent, BookConnection* connection);
// The same for the registered book `bookName`.
bool openBookOrReport(QWidget* parent, BookConnection* connection, const QString& bookName);
// Opens the registered book `bookName`; a server book whose server wants a password it does not have
// asks for it (again after a refusal) and keeps it for the run. False when the book does not open or the
// user cancels; connection->lastError() then says why. Reports nothing itself.
bool openAskingPassword(QWidget* parent, BookConnection* connection, const QString& bookName);

// Reports an operation on the book that failed, with the engine's reason; returns whether it failed.
// A refusal is the caller's to explain.
bool reportIfFailed(QWidget* parent, const Outcome& outcome);

// Reads column 0 of every row of a statement on the current book (a dialog's choice list); a failure is
// reported and false returned.
bool readTextsOrReport(QWidget* parent, const ListQuery& statement, QStringList* texts);

// Reports a failure of the book the way every command does: a message box with the explanation the
// database layer gave (Chinese, the engine's text as detail).
void reportDatabaseError(QWidget* parent, const QString& errorText);
// The same for an error straight from the engine.
void reportDatabaseError(QWidget* parent, const QSqlError& error);
