#include "LedgerFixture.h"

#include "config/GbkText.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/BookSchema.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

namespace
{
QVariant runOnBook(const QString& path, const QString& sql, const QVariantList& values, bool wantValue)
{
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open()) {
            qFatal("fixture cannot open %s", qPrintable(path));
        }
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant& v : values) {
            query.addBindValue(v);
        }
        if (!query.exec()) {
            qFatal("fixture statement failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
        if (wantValue && query.next()) {
            result = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return result;
}
} // namespace

LedgerFixture::LedgerFixture(bool withFiles)
    : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    AppState::instance().reset();
    MessageBox::enableTestMode(true);
    FileDialog::enableTestMode(true);
    PasswordHash::setCostForTesting(true);
    ProcessExit::setHandlerForTesting([](int) {});
    if (withFiles) {
        QDir().mkpath(QStringLiteral("data"));
        GbkText::writeLineFile(QStringLiteral("DatabaseSet.ini"), {"mervalo"});
        writeSetIni({"0", "admin", "3", "0", "0", "0"});
        if (!BookSchema::createBookFile(file(QStringLiteral("data/mervalo.sto")))) {
            qFatal("fixture cannot create the book");
        }
    }
}

LedgerFixture::~LedgerFixture()
{
    UnregisterBookDataSource(AppState::instance().m_strBookName);
    AppState::instance().reset();
    Clock::setNowForTesting(QDateTime());
    ProcessExit::setHandlerForTesting({});
    QDir::setCurrent(m_previousDir);
}

QString LedgerFixture::file(const QString& relative) const
{
    return m_dir.filePath(relative);
}

void LedgerFixture::exec(const QString& sql, const QVariantList& values, const QString& book)
{
    runOnBook(file(QStringLiteral("data/%1.sto").arg(book)), sql, values, false);
}

QVariant LedgerFixture::scalar(const QString& sql, const QVariantList& values, const QString& book)
{
    return runOnBook(file(QStringLiteral("data/%1.sto").arg(book)), sql, values, true);
}

void LedgerFixture::addUser(const QString& name, const QString& role, const QString& password)
{
    exec(QStringLiteral("insert into \"USER\" (userName, power, code) values (?, ?, ?)"),
         {name, role, PasswordHash::hash(password)});
}

void LedgerFixture::addRecord(bool purchase,
                              const QString& date,
                              const QString& name,
                              double number,
                              double money,
                              const QString& paid,
                              const QString& unitPrice)
{
    exec(QStringLiteral("insert into %1 (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                        "values (?, ?, ?, ?, ?, '', '', 'admin', ?)")
             .arg(purchase ? QStringLiteral("BUY_IN") : QStringLiteral("SALE_OUT")),
         {date,
          name,
          number,
          money,
          paid,
          unitPrice.isNull() ? QString::number(number == 0 ? 0 : money / number, 'f', 2) : unitPrice});
}

void LedgerFixture::makeBookFile(const QString& fileName)
{
    if (!BookSchema::createBookFile(file(QStringLiteral("data/") + fileName))) {
        qFatal("fixture cannot create %s", qPrintable(fileName));
    }
}

void LedgerFixture::writeSetIni(const QList<QByteArray>& lines)
{
    GbkText::writeLineFile(QStringLiteral("set.ini"), lines);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Without this the kernel ends the process with SIGXFSZ instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        qFatal("cannot limit file sizes");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
}

bool logIn(CLedgerDlg& window, const QString& user, const QString& password)
{
    window.m_userCombo->setCurrentIndex(window.m_userCombo->findText(user));
    window.m_passwordEdit->setText(password);
    QTest::mouseClick(window.m_loginButton, Qt::LeftButton);
    return window.m_bLoggedIn;
}

QList<MessageBox::Shown> click(QAbstractButton* button)
{
    MessageBox::takeShown();
    QTest::mouseClick(button, Qt::LeftButton);
    return MessageBox::takeShown();
}
