#pragma once

#include "controls/MessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/resource.h>

// A fresh working directory for one test: DatabaseSet.ini naming the book "mervalo", set.ini with the
// six default lines, and data/mervalo.sto made from the schema (the user admin without password).
// The previous working directory and the program's state come back when the fixture goes away.
class LedgerFixture
{
public:
    explicit LedgerFixture(bool withFiles = true);
    ~LedgerFixture();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    // Runs a statement on the book file directly (test set-up), values bound by position.
    void exec(const QString& sql, const QVariantList& values = {}, const QString& book = QStringLiteral("mervalo"));
    QVariant
    scalar(const QString& sql, const QVariantList& values = {}, const QString& book = QStringLiteral("mervalo"));
    // Column 0 of every row, as text.
    QStringList
    texts(const QString& sql, const QVariantList& values = {}, const QString& book = QStringLiteral("mervalo"));
    // Every row of every table as text, in a fixed order: equal texts mean the book holds the same.
    QString bookContents(const QString& book = QStringLiteral("mervalo"));
    // A connection of the test's own to the book "mervalo" on its engine; the test removes it.
    QSqlDatabase openBook(const QString& connectionName);
    void addUser(const QString& name, const QString& role, const QString& password);
    // Adds a purchase (or sale) row; date as 'YYYY-MM-DD HH:MM:SS'.
    void addRecord(bool purchase,
                   const QString& date,
                   const QString& name,
                   double number,
                   double money,
                   const QString& paid = QStringLiteral("已付"),
                   const QString& unitPrice = QString());
    void writeSetIni(const QList<QByteArray>& lines);
    // data/<name> made from the schema (the user admin without password); "NewBook.newS" gives the template.
    void makeBookFile(const QString& fileName);

    // With KORVANE_TEST_ENGINE=server the book "mervalo" lives on the test server (data/mervalo.server,
    // a database of its own, dropped with the fixture) instead of in data/mervalo.sto; the suites that
    // check what the user sees run once on each engine. exec() and scalar() reach it either way.
    static bool onServer();
    // The book "mervalo" can no longer be opened: its file is removed, or its settings name a database the
    // server does not have.
    bool makeBookUnreachable();

private:
    void makeServerBook();
    QString bookLocation(const QString& book) const;

    QTemporaryDir m_dir;
    QString m_serverDatabase;
    QString m_previousDir;
};

// The book "mervalo" of a fixture registered and opened as a dialog opens it, for the operations a test
// calls without a window. Declared after the fixture, so that it closes first.
class OpenedBook
{
public:
    OpenedBook();
    ~OpenedBook();
    OpenedBook(const OpenedBook&) = delete;
    OpenedBook& operator=(const OpenedBook&) = delete;

    QSqlDatabase db;

private:
    std::unique_ptr<class BookConnection> m_connection;
};

// While alive, no file this process writes may grow beyond `bytes`: writes past it fail with an error,
// as they do on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
};

class CLedgerDlg;
class QAbstractButton;
// Clicks `button` and returns the messages that click showed.
QList<MessageBox::Shown> click(QAbstractButton* button);

// Chooses `user` on the login panel, types the password and presses 登录; true when that logged in.
bool logIn(CLedgerDlg& window, const QString& user, const QString& password);

// Acts on the dialog of type D that the next modal loop shows. Any other dialog is closed instead, so a
// test never hangs; *seen then stays false.
template <class D>
void whenShown(std::function<void(D*)> act, bool* seen = nullptr)
{
    if (seen) {
        *seen = false;
    }
    QTimer::singleShot(0, [act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<D*>(modal)) {
            if (seen) {
                *seen = true;
            }
            act(dialog);
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
    });
}
