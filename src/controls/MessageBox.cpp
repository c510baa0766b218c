/*
 * Puts QMessageBox and QInputDialog behind one set of static calls. A process-wide test state
 * records each question and answers it from queues instead of showing anything. Passwords, free
 * text and choices share one queue, consumed in order. The free functions open the current or a
 * named book, asking for a server password after a refusal. They report database failures through
 * the same boxes and say an unreachable server only once per user action.
 */
#include "controls/MessageBox.h"

#include "ledger/Outcome.h"

#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/EngineError.h"
#include "db/ListQuery.h"
#include "db/ServerBook.h"
#include "state/AppState.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>
#include <QTimer>

namespace
{
struct TestState {
    bool on = false;
    QList<MessageBox::Button> answers;
    QStringList passwords;
    QList<MessageBox::Shown> shown;
};

TestState& testState()
{
    // A function-local static shared by every call, so answers queued anywhere reach whichever box
    // asks next.
    static TestState state;
    return state;
}

QMessageBox::Icon toQtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Information:
        return QMessageBox::Information;
    case MessageBox::Warning:
        return QMessageBox::Warning;
    case MessageBox::Critical:
        return QMessageBox::Critical;
    case MessageBox::Question:
        return QMessageBox::Question;
    default:
        // Also catches NoIcon and any value outside the enum.
        return QMessageBox::NoIcon;
    }
}
} // namespace

QString MessageBox::applicationTitle()
{
    return QStringLiteral("Korvane店铺帐本");
}

MessageBox::Button MessageBox::show(QWidget* parent,
                                    const QString& text,
                                    const QString& caption,
                                    Icon icon,
                                    int buttons,
                                    Button defaultButton)
{
    if (testState().on) {
        // Recorded before answering, so takeShown also lists messages answered from the queue.
        testState().shown.append({text, caption, icon, buttons});
        if (!testState().answers.isEmpty()) {
            return testState().answers.takeFirst();
        }
        if (defaultButton != NoButton) {
            return defaultButton;
        }
        // With nothing queued and no default, the answer is Ok if offered, else Yes, else Cancel;
        // Yes | No gives Yes.
        return (buttons & Ok) ? Ok : ((buttons & Yes) ? Yes : Cancel);
    }

    // Created without buttons, so each offered button is added below with its own label and role.
    QMessageBox box(
        toQtIcon(icon), caption.isEmpty() ? applicationTitle() : caption, text, QMessageBox::NoButton, parent);
    struct Choice {
        Button button;
        const char* label;
        QMessageBox::ButtonRole role;
    };
    // This array fixes the order in which the buttons are added.
    const Choice choices[] = {{Yes, "是(&Y)", QMessageBox::YesRole},
                              {No, "否(&N)", QMessageBox::NoRole},
                              {Ok, "确定", QMessageBox::AcceptRole},
                              {Cancel, "取消", QMessageBox::RejectRole}};
    QList<QPair<QAbstractButton*, Button>> made;
    for (const Choice& choice : choices) {
        if (buttons & choice.button) {
            QPushButton* pushButton = box.addButton(QString::fromUtf8(choice.label), choice.role);
            made.append({pushButton, choice.button});
            // A defaultButton not included in `buttons` is never made the default.
            if (choice.button == defaultButton) {
                box.setDefaultButton(pushButton);
            }
        }
    }
    box.exec();
    // The pressed button is matched against the ones added; when none matches, the loop falls
    // through.
    for (const auto& pair : made) {
        if (box.clickedButton() == pair.first) {
            return pair.second;
        }
    }
    // Closed with Escape or the title bar: the answer that changes nothing.
    return (buttons & Cancel) ? Cancel : ((buttons & No) ? No : Ok);
}

void MessageBox::warning(QWidget* parent, const QString& text, const QString& caption)
{
    show(parent, text, caption, Warning, Ok);
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& caption)
{
    show(parent, text, caption, Critical, Ok);
}

bool MessageBox::askYesNo(QWidget* parent, const QString& text, const QString& caption)
{
    // Yes is the default, so Enter confirms.
    return show(parent, text, caption, Warning, Yes | No, Yes) == Yes;
}

bool MessageBox::askReplaceExisting(QWidget* parent, const QString& path)
{
    const QFileInfo info(path);
    // Short-circuits: no box when nothing exists at the path. The question defaults to No, so
    // Enter does not replace the file.
    return !info.exists()
           || show(parent,
                   QStringLiteral("%1 已存在。\n要替换它吗？").arg(info.fileName()),
                   QStringLiteral("确认另存为"),
                   Warning,
                   Yes | No,
                   No)
                  == Yes;
}

namespace
{
// A line of text asked for in a small dialog; hidden as it is typed for a password. In test mode the
// question is recorded and answered with the next queued text, or cancelled.
bool askLine(QWidget* parent, const QString& text, const QString& caption, bool hidden, QString* value)
{
    if (testState().on) {
        // The record always shows Ok | Cancel, even for a plain text question.
        testState().shown.append({text, caption, MessageBox::Question, MessageBox::Ok | MessageBox::Cancel});
        if (testState().passwords.isEmpty()) {
            // An empty queue is a cancel and leaves *value unchanged.
            return false;
        }
        *value = testState().passwords.takeFirst();
        return true;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(text);
    dialog.setTextEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // Only visible entry starts from the caller's value; a password field starts blank.
    if (!hidden) {
        dialog.setTextValue(*value);
    }
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *value = dialog.textValue();
    return true;
}
} // namespace

bool MessageBox::askPassword(QWidget* parent, const QString& text, const QString& caption, QString* password)
{
    return askLine(parent, text, caption, true, password);
}

bool MessageBox::askText(QWidget* parent, const QString& text, const QString& caption, QString* value)
{
    return askLine(parent, text, caption, false, value);
}

bool MessageBox::askChoice(QWidget* parent,
                           const QString& text,
                           const QString& caption,
                           const QStringList& choices,
                           int* chosen)
{
    if (testState().on) {
        testState().shown.append({text, caption, Question, Ok | Cancel});
        // The queued text must equal a choice exactly. It is consumed even when it matches none,
        // which cancels just like an empty queue.
        const int index
            = testState().passwords.isEmpty() ? -1 : int(choices.indexOf(testState().passwords.takeFirst()));
        if (index < 0) {
            return false;
        }
        *chosen = index;
        return true;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(choices);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *chosen = int(choices.indexOf(dialog.textValue()));
    return *chosen >= 0;
}

void MessageBox::setNextPassword(const QString& password)
{
    testState().passwords.append(password);
}

void MessageBox::enableTestMode(bool on)
{
    // Queues and records are cleared whether test mode is switched on or off.
    testState() = TestState();
    testState().on = on;
}

void MessageBox::setNextAnswer(Button answer)
{
    testState().answers.append(answer);
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    QList<Shown> result = testState().shown;
    testState().shown.clear();
    return result;
}

QList<MessageBox::Shown> MessageBox::shown()
{
    // Unlike takeShown, this leaves the record in place.
    return testState().shown;
}

namespace
{
// A server that cannot be reached fails every step of a user's action that needs the book (the stock
// check, the save, the refresh): it is said once per action. The flag stays until the program is back in
// its event loop, so only the later steps of the same action are spared the message.
void showDatabaseFailure(QWidget* parent, const QString& text, MessageBox::Icon icon)
{
    static bool unreachableSaid = false;
    // An error counts as unreachable when its text contains EngineError::serverUnreachable().
    const bool unreachable = text.contains(EngineError::serverUnreachable());
    if (unreachable && unreachableSaid) {
        return;
    }
    MessageBox::show(parent, text, QString(), icon, MessageBox::Ok);
    if (unreachable) {
        // Set after the box closed: its own event loop must not clear it.
        unreachableSaid = true;
        // When a stock check and a save in one click both fail, only the first shows the box, and
        // this timer re-arms it for the next click.
        QTimer::singleShot(0, [] { unreachableSaid = false; });
    }
}
} // namespace

void reportDatabaseError(QWidget* parent, const QString& errorText)
{
    showDatabaseFailure(parent, errorText, MessageBox::Critical);
}

void reportDatabaseError(QWidget* parent, const QSqlError& error)
{
    reportDatabaseError(parent, EngineError::describe(error));
}

bool openBookOrReport(QWidget* parent, BookConnection* connection)
{
    // Uses the book name kept in AppState.
    return openBookOrReport(parent, connection, AppState::instance().m_strBookName);
}

bool openAskingPassword(QWidget* parent, BookConnection* connection, const QString& bookName)
{
    bool typed = false;
    // Loops until the book opens, the failure is not a password refusal, or the user cancels. Each
    // refusal asks again.
    while (!OpenBookDatabase(connection, bookName)) {
        // A guarded book's password is the user's own, given at the login, never asked here.
        if (!connection->passwordRefused() || ServerBook::usesUserLogins(bookName)) {
            return false;
        }
        // From the second ask on, the question starts with a note that the last password was
        // refused.
        const QString question
            = (typed ? QStringLiteral("服务器没有接受这个密码。\n") : QString())
              + QStringLiteral("服务器帐本“%1”需要帐户密码。\n请输入密码（只在本次运行中使用，不会保存）：")
                    .arg(BookPaths::displayName(bookName));
        QString password;
        if (!MessageBox::askPassword(parent, question, QStringLiteral("服务器帐本密码"), &password)) {
            return false;
        }
        // The password is remembered before the loop retries the open.
        RememberServerBookPassword(bookName, password);
        typed = true;
    }
    return true;
}

bool openBookOrReport(QWidget* parent, BookConnection* connection, const QString& bookName)
{
    if (openAskingPassword(parent, connection, bookName)) {
        return true;
    }
    // This goes through the same once-per-action check, so an open that fails because the server
    // is unreachable is said once.
    showDatabaseFailure(parent, QStringLiteral("不能打开数据库\n\n") + connection->lastError(), MessageBox::NoIcon);
    return false;
}

bool readTextsOrReport(QWidget* parent, const ListQuery& statement, QStringList* texts)
{
    // Cleared first, so any failure leaves an empty list.
    texts->clear();
    // A connection local to this call, released when it returns.
    BookConnection db;
    if (!openBookOrReport(parent, &db)) {
        return false;
    }
    const QString error = queryTexts(db.database(), statement, texts);
    if (!error.isEmpty()) {
        reportDatabaseError(parent, error);
        return false;
    }
    return true;
}

bool reportIfFailed(QWidget* parent, const Outcome& outcome)
{
    if (outcome.failed()) {
        reportDatabaseError(parent, outcome.reason);
    }
    // Returns failed() whether or not anything was shown.
    return outcome.failed();
}
