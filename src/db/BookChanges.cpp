#include "db/BookChanges.h"

#include "db/RowCursor.h"
#include "db/ServerBook.h"
#include "db/ServerConnections.h"

#include <QSqlDatabase>
#include <QTimer>
#include <QUuid>

namespace
{
const QString Channel = QStringLiteral("korvane_book");
} // namespace

namespace BookChangeStatements
{
ListQuery quietRows(BookEngine engine)
{
    if (engine != BookEngine::Server) {
        return {};
    }
    // set_config rather than SET LOCAL: a statement that can be prepared.
    return {QStringLiteral("select set_config('korvane.bulk', 'on', true)"), {}};
}

ListQuery announceWholeBook(BookEngine engine)
{
    if (engine != BookEngine::Server) {
        return {};
    }
    // A book with a change log logged the copy itself, once; an older book is told here.
    return {QStringLiteral("select pg_notify('korvane_book', concat_ws(' ', current_setting('application_name'), '*', "
                           "'BULK')) where to_regclass('public.kv_change') is null"),
            {}};
}
} // namespace BookChangeStatements

BookChange BookChange::fromLog(const QString& table, const QString& kind, qint64 id, const std::array<qint64, 6>& cents)
{
    BookChange change;
    if (kind == QLatin1String("BULK")) {
        return change;
    }
    change.table = table.toUpper();
    if (change.table == QLatin1String("TABLE2")) {
        change.table = QStringLiteral("table2");
    }
    if (kind == QLatin1String("TRUNCATE")) {
        change.kind = Emptied;
        return change;
    }
    change.kind = kind == QLatin1String("INSERT") ? Insert : kind == QLatin1String("UPDATE") ? Update : Delete;
    change.id = id;
    const auto shareAt = [&cents](bool there, size_t first) {
        RecordShare share = RecordShare::absent();
        if (there) {
            share.inTable = true;
            share.number = cents[first];
            share.money = cents[first + 1];
            share.unpaid = cents[first + 2] == 1;
        }
        share.listKnown = false; // whether the list on screen selects it is not logged
        return share;
    };
    change.before = shareAt(change.kind != Insert, 0);
    change.after = shareAt(change.kind != Delete, 3);
    return change;
}

bool BookChange::parse(const QString& payload, QString* origin, BookChange* change)
{
    // "<origin> <table> <INSERT|UPDATE|DELETE> <id> <number> <money> <unpaid> <number> <money> <unpaid>"
    // (before and after, in cents),
    // "<origin> <table> TRUNCATE" or "<origin> * BULK".
    const QStringList parts = payload.split(QLatin1Char(' '));
    if (parts.size() < 3) {
        return false;
    }
    *origin = parts.at(0);
    *change = BookChange();
    const QString kind = parts.at(2);
    if (kind == QLatin1String("BULK")) {
        change->kind = WholeBook;
        return true;
    }
    change->table = parts.at(1).toUpper();
    if (change->table == QLatin1String("TABLE2")) {
        change->table = QStringLiteral("table2");
    }
    if (kind == QLatin1String("TRUNCATE")) {
        change->kind = Emptied;
        return true;
    }
    if (parts.size() < 10) {
        return false;
    }
    change->kind = kind == QLatin1String("INSERT") ? Insert : kind == QLatin1String("UPDATE") ? Update : Delete;
    change->id = parts.at(3).toLongLong();
    const auto shareAt = [&parts](bool there, int first) {
        RecordShare share = RecordShare::absent();
        if (there) {
            share.inTable = true;
            share.number = parts.at(first).toLongLong();
            share.money = parts.at(first + 1).toLongLong();
            share.unpaid = parts.at(first + 2) == QLatin1String("1");
        }
        share.listKnown = false; // whether the list on screen selects it is not announced
        return share;
    };
    change->before = shareAt(change->kind != Insert, 4);
    change->after = shareAt(change->kind != Delete, 7);
    return true;
}

BookChangeListener::BookChangeListener(const QString& bookName, QObject* parent)
    : QObject(parent)
    , m_bookName(bookName)
{
    qRegisterMetaType<BookChange>();
    if (!ServerBook::exists(bookName)) {
        return;
    }
    listen();
    m_watch = new QTimer(this);
    m_watch->setInterval(3000);
    connect(m_watch, &QTimer::timeout, this, &BookChangeListener::checkConnection);
    m_watch->start();
}

BookChangeListener::~BookChangeListener()
{
    stopListening();
}

bool BookChangeListener::isListening() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool BookChangeListener::listen()
{
    stopListening();
    ServerBookSettings settings;
    QString error;
    // A guarded book is listened to with the login of the user logged in, never before.
    if (!ServerBook::read(m_bookName, &settings, &error) || (settings.userLogins && settings.user.isEmpty())) {
        return false;
    }
    m_connectionName = QStringLiteral("changes-") + QUuid::createUuid().toString();
    QSqlDatabase db = ServerBook::addConnection(m_connectionName, settings, ServerBook::rememberedPassword(m_bookName));
    if (!db.open() || !db.driver()->subscribeToNotification(Channel)) {
        return false;
    }
    // A book with a change log is read from where it stands now; an older book's announcements carry the
    // change itself (until it is guarded again).
    QVariant last;
    m_logged = queryFirstValue(db, {QStringLiteral("select public.kv_last_change()"), {}}, &last).isEmpty()
               && last.isValid();
    m_lastSeen = last.toLongLong();
    m_guarded = settings.userLogins;
    connect(db.driver(),
            qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(&QSqlDriver::notification),
            this,
            &BookChangeListener::onNotification);
    return true;
}

void BookChangeListener::stopListening()
{
    if (m_connectionName.isEmpty()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.driver()->disconnect(this);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void BookChangeListener::onNotification(const QString& name, QSqlDriver::NotificationSource, const QVariant& payload)
{
    if (name != Channel) {
        return;
    }
    if (m_logged) {
        readLog(); // the announcement only rings: what changed is in the log
        return;
    }
    QString origin;
    BookChange change;
    // A guarded book never believes an announcement's words; an older unguarded one has nothing else.
    if (m_guarded || !BookChange::parse(payload.toString(), &origin, &change)
        || origin == ServerBook::programOrigin()) {
        return;
    }
    emit changed(change);
}

void BookChangeListener::readLog()
{
    constexpr int MostRead = 10000;
    QList<BookChange> changes;
    bool whole = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        RowCursor rows(db,
                       {QStringLiteral("select seq, origin, tbl, op, id, b_number, b_money, b_unpaid, a_number, "
                                       "a_money, a_unpaid from public.kv_changes_since(?)"),
                        {m_lastSeen}});
        int read = 0;
        while (rows.next()) {
            m_lastSeen = std::max(m_lastSeen, rows.integer(0));
            if (++read > MostRead) {
                whole = true; // more than a till follows one by one: everything is read again
                continue;
            }
            if (rows.text(1) == ServerBook::programOrigin()) {
                continue;
            }
            changes.append(BookChange::fromLog(rows.text(2),
                                               rows.text(3),
                                               rows.integer(4),
                                               {rows.integer(5),
                                                rows.integer(6),
                                                rows.integer(7),
                                                rows.integer(8),
                                                rows.integer(9),
                                                rows.integer(10)}));
        }
        if (!rows.lastError().isEmpty()) {
            whole = true; // the log could not be read: the next action says why, the screen is read again
        }
    }
    if (whole) {
        // Read on from the log's end: what lies between is covered by reading everything again, and the next
        // announcement must not meet the same backlog.
        QVariant last;
        if (queryFirstValue(QSqlDatabase::database(m_connectionName, false),
                            {QStringLiteral("select public.kv_last_change()"), {}},
                            &last)
                .isEmpty()
            && last.isValid()) {
            m_lastSeen = std::max(m_lastSeen, last.toLongLong());
        }
    }
    if (whole) {
        emit changed(BookChange());
        return;
    }
    for (const BookChange& change : changes) {
        emit changed(change);
    }
}

void BookChangeListener::checkConnection()
{
    if (!m_connectionName.isEmpty()
        && ServerConnections::isIdleAndWorking(QSqlDatabase::database(m_connectionName, false))) {
        return;
    }
    if (listen()) {
        emit changed(BookChange()); // what happened while nobody listened is unknown
    }
}
