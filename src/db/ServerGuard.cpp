/*
 * Guards a server book inside PostgreSQL and talks to that guard from the client. The embedded
 * script makes per-database group roles, one login per book user, ownership, column grants,
 * row-level security, a stock trigger, and the two SECURITY DEFINER functions that create, rename,
 * drop and give passwords to logins. guardScript places the script after the receipt and
 * change-log DDL, for a superuser to run. The C++ calls come after that: isGuarded looks for
 * kv_sync_logins, scramVerifier hashes a password on the client, and syncLogins, adoptCopiedUsers
 * and setPassword call the SQL functions on the caller's connection.
 */
#include "db/ServerGuard.h"

#include "db/BookSchema.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/EngineHandles.h"
#include "db/ReceiptStatements.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace
{
// The logins, groups and their rights. Every name is made inside the server from current_database(), so
// no name is pasted into a statement; format(%I, %L) quotes what the functions build.
const char* const kGuard = R"SQL(
SET client_min_messages = warning;
ALTER TABLE RECEIPT ADD COLUMN IF NOT EXISTS shift BIGINT;
CREATE TABLE IF NOT EXISTS kv_login (login TEXT PRIMARY KEY, has_password BOOLEAN NOT NULL DEFAULT false);
-- The user a login belongs to, kept in the book (never in a role's comment, which every login of the
-- cluster may read).
ALTER TABLE kv_login ADD COLUMN IF NOT EXISTS username TEXT;

-- No sale takes a product's stock below zero: the server's own test, under the same per-product lock the
-- program takes (the program tests first and says so in its words; this stops psql and a forged till).
-- Administrators are trusted with it, as uploads and restores of older books bring their history in.
CREATE OR REPLACE FUNCTION kv_stock_rule() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
declare
    stock double precision;
begin
    if new.name is null or coalesce(new.number, 0) <= 0
       or pg_has_role(session_user, 'kv_' || current_database() || '_admin', 'MEMBER')
       or (tg_op = 'UPDATE' and old.name is not distinct from new.name
           and coalesce(new.number, 0) <= coalesce(old.number, 0)) then
        return new;
    end if;
    perform pg_advisory_xact_lock(hashtext(new.name));
    select coalesce((select sum(number) from public.buy_in where name = new.name), 0)
           - coalesce((select sum(number) from public.sale_out
                       where name = new.name and (tg_op = 'INSERT' or id <> old.id)), 0)
      into stock;
    if new.number > stock + 0.000001 then
        raise exception using errcode = '23514',
            message = format('库存不足：商品“%s”只剩 %s，不够销售 %s。', new.name,
                             to_char(stock, 'FM999999999990.00'), to_char(new.number, 'FM999999999990.00'));
    end if;
    return new;
end
$$;
DROP TRIGGER IF EXISTS kv_stock_rule ON SALE_OUT;
CREATE TRIGGER kv_stock_rule BEFORE INSERT OR UPDATE OF name, number ON SALE_OUT
FOR EACH ROW EXECUTE FUNCTION kv_stock_rule();

DO $guard$
declare
    p text := 'kv_' || current_database();
    g text;
begin
    if octet_length(p) > 45 then
        raise exception using message = '数据库名太长：用户的登录名最多 63 个字节，数据库名最多 42 个字节。';
    end if;
    if not exists (select from pg_roles where rolname = p || '_owner') then
        execute format('create role %I nologin createrole', p || '_owner');
    end if;
    foreach g in array array[p || '_admin', p || '_clerk', p || '_seller'] loop
        if not exists (select from pg_roles where rolname = g) then
            execute format('create role %I nologin', g);
        end if;
        execute format('grant %I to %I with admin option', g, p || '_owner');
    end loop;
end
$guard$;

-- The login of a user of the book, from the user's name.
CREATE OR REPLACE FUNCTION kv_login_name(p_user TEXT) RETURNS TEXT LANGUAGE sql STABLE
AS $$ select 'kv_' || current_database() || '_u' || left(md5(p_user), 16) $$;

-- The user of the book this session logged in as; null for any other login.
CREATE OR REPLACE FUNCTION kv_session_user() RETURNS TEXT LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
AS $$ select username from public."USER" where public.kv_login_name(username) = session_user limit 1 $$;

CREATE OR REPLACE FUNCTION kv_sync_logins(p_renamed_from TEXT, p_renamed_to TEXT, p_verifier TEXT)
RETURNS TEXT[] LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
declare
    p text := 'kv_' || current_database();
    groups text[] := array[p || '_admin', p || '_clerk', p || '_seller'];
    u record;
    stale record;
    v_login text;
    wanted text;
    g text;
    missing text[] := '{}';
begin
    if not pg_has_role(session_user, p || '_admin', 'MEMBER') then
        raise exception using errcode = '42501', message = '只有管理员可以管理用户。';
    end if;
    -- A renamed user keeps his password: his login is renamed (SCRAM verifiers do not depend on the name).
    -- The session's own login cannot be renamed while it is connected: the new one gets the verifier given,
    -- the old one loses its rights at once and is dropped by a later call.
    if coalesce(p_renamed_from, '') <> '' and coalesce(p_renamed_to, '') <> '' and p_renamed_from <> p_renamed_to
       and exists (select from pg_roles where rolname = public.kv_login_name(p_renamed_from)) then
        v_login := public.kv_login_name(p_renamed_to);
        if exists (select from pg_roles where rolname = v_login) and v_login <> session_user then
            execute format('drop role %I', v_login);
            delete from public.kv_login where kv_login.login = public.kv_login_name(p_renamed_to);
        end if;
        if public.kv_login_name(p_renamed_from) = session_user then
            if coalesce(p_verifier, '') !~ '^SCRAM-SHA-256\$' then
                raise exception using errcode = '22023', message = '改自己的用户名时需要密码的 SCRAM-SHA-256 摘要。';
            end if;
            execute format('create role %I login password %L', v_login, p_verifier);
            insert into public.kv_login values (v_login, true)
                on conflict (login) do update set has_password = true;
        else
            execute format('alter role %I rename to %I', public.kv_login_name(p_renamed_from), v_login);
            update public.kv_login set login = public.kv_login_name(p_renamed_to)
                where kv_login.login = public.kv_login_name(p_renamed_from);
        end if;
    end if;
    for u in select username, power from public."USER" where username is not null loop
        v_login := public.kv_login_name(u.username);
        if not exists (select from pg_roles where rolname = v_login) then
            execute format('create role %I login', v_login);
            insert into public.kv_login values (v_login, false)
                on conflict (login) do update set has_password = false;
        end if;
        insert into public.kv_login (login, username) values (v_login, u.username)
            on conflict (login) do update set username = excluded.username;
        execute format('comment on role %I is null', v_login);
        wanted := p || case u.power when '管理员' then '_admin' when '普通用户' then '_clerk'
                                    when '销售员' then '_seller' else '' end;
        foreach g in array groups loop
            if g = wanted then
                if not pg_has_role(v_login, g, 'MEMBER') then
                    execute format('grant %I to %I', g, v_login);
                end if;
            elsif exists (select from pg_auth_members m where m.roleid = to_regrole(quote_ident(g))
                          and m.member = to_regrole(quote_ident(v_login))) then
                execute format('revoke %I from %I', g, v_login);
            end if;
        end loop;
        if not coalesce((select has_password from public.kv_login where kv_login.login = public.kv_login_name(u.username)), false) then
            missing := missing || u.username;
        end if;
    end loop;
    -- Logins of users no longer in the book: those the book's table of its logins holds, or (a book guarded
    -- by an earlier version) login roles in its groups; never a role by the shape of its name.
    delete from public.kv_login where not exists (select from pg_roles where rolname = kv_login.login);
    for stale in select r.rolname from pg_roles r
                 where (r.rolname in (select login from public.kv_login)
                        or (r.rolcanlogin and exists (select from pg_auth_members m
                                                      where m.member = r.oid and m.roleid in (select to_regrole(quote_ident(x))
                                                                                             from unnest(groups) x))))
                   and r.rolname not in (select public.kv_login_name(username) from public."USER"
                                         where username is not null) loop
        if stale.rolname = session_user then
            foreach g in array groups loop
                if exists (select from pg_auth_members m where m.roleid = to_regrole(quote_ident(g))
                           and m.member = to_regrole(quote_ident(stale.rolname))) then
                    execute format('revoke %I from %I', g, stale.rolname);
                end if;
            end loop;
        else
            execute format('drop role %I', stale.rolname);
            delete from public.kv_login where kv_login.login = stale.rolname;
        end if;
    end loop;
    return missing;
end
$$;

CREATE OR REPLACE FUNCTION kv_set_password(p_user TEXT, p_verifier TEXT, p_code TEXT)
RETURNS VOID LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
declare
    v_login text := public.kv_login_name(p_user);
begin
    if not (pg_has_role(session_user, 'kv_' || current_database() || '_admin', 'MEMBER') or v_login = session_user) then
        raise exception using errcode = '42501', message = '只能修改自己的密码。';
    end if;
    if coalesce(p_verifier, '') !~ '^SCRAM-SHA-256\$' then
        raise exception using errcode = '22023', message = '服务器只接受密码的 SCRAM-SHA-256 摘要，不接受明文。';
    end if;
    if not exists (select from public."USER" where username = p_user) then
        raise exception using errcode = '22023', message = format('帐本里没有用户“%s”。', p_user);
    end if;
    if not exists (select from pg_roles where rolname = v_login) then
        perform public.kv_sync_logins(null, null, null);
    end if;
    execute format('alter role %I password %L', v_login, p_verifier);
    insert into public.kv_login values (v_login, true) on conflict (login) do update set has_password = true;
    if p_code is not null then
        update public."USER" set code = p_code where username = p_user;
    end if;
end
$$;

DO $guard$
declare
    p text := 'kv_' || current_database();
    o text := p || '_owner';
    a text := p || '_admin';
    c text := p || '_clerk';
    s text := p || '_seller';
    t text;
    f text;
    g text;
begin
    execute format('alter database %I owner to %I', current_database(), o);
    execute format('revoke all on database %I from public', current_database());
    execute format('grant connect on database %I to %I, %I, %I', current_database(), a, c, s);
    execute format('alter schema public owner to %I', o);
    execute format('revoke create on schema public from public');
    for t in select tablename from pg_tables where schemaname = 'public' loop
        execute format('alter table public.%I owner to %I', t, o);
        execute format('revoke all on public.%I from public, %I, %I', t, c, s);
        if t not in ('kv_login', 'kv_change') then
            execute format('grant all on public.%I to %I', t, a);
        end if;
    end loop;
    execute format('grant all on all sequences in schema public to %I', a);
    foreach f in array array['kv_login_name(text)', 'kv_session_user()', 'kv_sync_logins(text,text,text)',
                             'kv_set_password(text,text,text)', 'korvane_notify()', 'kv_stock_rule()',
                             'kv_last_change()', 'kv_changes_since(bigint)'] loop
        execute format('alter function public.%s owner to %I', f, o);
    end loop;
    execute format('revoke all on function public.kv_sync_logins(text,text,text) from public');
    execute format('revoke all on function public.kv_set_password(text,text,text) from public');
    execute format('grant execute on function public.kv_sync_logins(text,text,text) to %I', a);
    execute format('grant execute on function public.kv_set_password(text,text,text) to %I, %I, %I', a, c, s);

    -- Ids come from the server: a role below the administrators inserts and changes every column but the id,
    -- so that no id it plants can make another till's save fail.
    -- 普通用户: reads and adds records, marks them paid; adds contacts; keeps the catalogue.
    execute format('grant select, insert ("date", name, number, money, paid, person, remark, "user", standby), '
                   'update (paid) on public.buy_in, public.sale_out to %I', c);
    execute format('grant select, insert (items, name, sex, company, mobilephone, telephone, qq, e_mail, address, '
                   'other, remark) on public.address to %I', c);
    execute format('grant select, insert (items), update (items), delete on public.address_items, '
                   'public.goods_items, public.remark_items to %I', c);
    execute format('grant select, insert (row1, row2, row3, row4), update (row1, row2, row3, row4), delete '
                   'on public.table2 to %I', c);
    -- 销售员: the sales with every command; of purchases the quantities (the stock), never their money; the names of the
    -- contacts (the sale form offers them); the products with their sale price.
    -- (and what the stock query filters purchases by: date, contact, remark, who entered them)
    execute format('grant select (id, "date", name, number, person, remark, "user") on public.buy_in to %I', s);
    execute format('grant select, delete, insert ("date", name, number, money, paid, person, remark, "user", '
                   'standby), update ("date", name, number, money, paid, person, remark, standby) '
                   'on public.sale_out to %I', s);
    execute format('grant select (id, name) on public.address to %I', s);
    execute format('grant select on public.goods_items, public.remark_items to %I', s);
    execute format('grant select (id, row1, row3), update (row3) on public.table2 to %I', s);
    -- Both: who the users are (never their passwords), and the counter.
    execute format('grant select (id, username, power) on public."USER" to %I, %I', c, s);
    execute format('grant select, insert (number, "date", till, cashier, customer, total, discount, cash, card, scan, '
                   'change_given, refund_of, shift) on public.receipt to %I, %I', c, s);
    execute format('grant select, insert on public.receipt_line to %I, %I', c, s);
    execute format('grant select, insert (shift, "date", cashier, amount, reason) on public.cash_move to %I, %I', c, s);
    -- A shift is opened open; only the close fills in its end, Z number and report.
    execute format('grant select, insert (till, opened, opened_by, opening_float), '
                   'update (closed, closed_by, z_number, report) on public.shift to %I, %I', c, s);
    -- Large objects live outside the book's tables and outside its backup: no login of the book makes one.
    foreach f in array array['lo_create(oid)', 'lo_creat(integer)', 'lo_from_bytea(oid,bytea)',
                             'lo_import(text)', 'lo_import(text,oid)'] loop
        execute format('revoke execute on function pg_catalog.%s from public', f);
    end loop;
    -- A lock held elsewhere (a LOCK TABLE through psql) makes a till say so within seconds, never hang.
    execute format('alter database %I set lock_timeout = %L', current_database(), '10s');
    for t in select unnest(array['buy_in', 'address', 'table2', 'address_items', 'goods_items', 'remark_items']) loop
        execute format('grant usage on sequence %s to %I',
                       pg_get_serial_sequence('public.' || t, case when t like '%_items' then 'entry_order' else 'id' end), c);
    end loop;
    for t in select unnest(array['sale_out', 'receipt', 'shift', 'cash_move']) loop
        execute format('grant usage on sequence %s to %I, %I', pg_get_serial_sequence('public.' || t, 'id'), c, s);
    end loop;

    -- What anyone but an administrator adds carries his own name: a record, a receipt, a cash movement, a
    -- shift. Policies of an earlier run go first.
    for t, f in select * from unnest(array['buy_in', 'sale_out', 'receipt', 'cash_move', 'shift'],
                                     array['user', 'user', 'cashier', 'cashier', 'opened_by']) loop
        execute format('alter table public.%I enable row level security', t);
        for g in select policyname from pg_policies where schemaname = 'public' and tablename = t loop
            execute format('drop policy %I on public.%I', g, t);
        end loop;
        execute format('create policy kv_admin on public.%I to %I using (true) with check (true)', t, a);
        execute format('create policy kv_read on public.%I for select to %I, %I using (true)', t, c, s);
        execute format('create policy kv_add on public.%I for insert to %I, %I with check (%I = public.kv_session_user())',
                       t, c, s, f);
    end loop;
    -- Records: marked paid by both, changed and deleted as the program lets each role (its grants decide).
    foreach t in array array['buy_in', 'sale_out'] loop
        execute format('create policy kv_change on public.%I for update to %I, %I using (true) with check (true)',
                       t, c, s);
        execute format('create policy kv_remove on public.%I for delete to %I, %I using (true)', t, c, s);
    end loop;
    -- A shift is changed once, by its close: closed by the one who closes it, and never again afterwards.
    execute format('create policy kv_close on public.shift for update to %I, %I using (closed is null) '
                   'with check (closed is not null and closed_by = public.kv_session_user())', c, s);
    -- Receipts and cash movements go into an open shift only; a receipt's lines only into the seller's own
    -- receipt of an open shift.
    foreach t in array array['receipt', 'cash_move'] loop
        execute format('create policy kv_open_shift on public.%I as restrictive for insert to %I, %I with check '
                       '(exists (select from public.shift where shift.id = %I.shift and shift.closed is null))',
                       t, c, s, t);
    end loop;
    execute 'alter table public.receipt_line enable row level security';
    for g in select policyname from pg_policies where schemaname = 'public' and tablename = 'receipt_line' loop
        execute format('drop policy %I on public.receipt_line', g);
    end loop;
    execute format('create policy kv_admin on public.receipt_line to %I using (true) with check (true)', a);
    execute format('create policy kv_read on public.receipt_line for select to %I, %I using (true)', c, s);
    execute format('create policy kv_add on public.receipt_line for insert to %I, %I with check (exists '
                   '(select from public.receipt r join public.shift h on h.id = r.shift where r.id = receipt_line.receipt '
                   'and r.cashier = public.kv_session_user() and h.closed is null))', c, s);
end
$guard$;

SELECT kv_sync_logins(null, null, null);
)SQL";
} // namespace

namespace ServerGuard
{
// Must yield exactly what the script's kv_login_name gives for the same user, since a till
// connects under this name while the role was made on the SQL side. The name fits PostgreSQL's
// 63-byte limit: "kv_" plus the database plus "_u" plus 16 hex digits is 21 bytes plus the
// database name. The script refuses a "kv_" prefix longer than 45 bytes, which is a database name
// over 42 bytes, so the longest login is 3 + 42 + 2 + 16 = 63.
QString loginName(const QString& database, const QString& userName)
{
    // MD5 over the UTF-8 bytes of the name, written as lowercase hex; PostgreSQL's md5() also
    // returns lowercase hex, so the case of the digits matches on both sides.
    const QByteArray digest = QCryptographicHash::hash(userName.toUtf8(), QCryptographicHash::Md5).toHex();
    // Of the 32 hex digits only the first 16 are kept, the same left(md5(...), 16) the script
    // takes.
    return QStringLiteral("kv_") + database + QStringLiteral("_u") + QString::fromLatin1(digest.left(16));
}

// Concatenates the book's server-side DDL into one script. The guard part can be run again: it
// uses IF NOT EXISTS for columns and tables and CREATE OR REPLACE for functions. It makes roles
// only when pg_roles lacks them, drops the trigger and older policies before making them again,
// and ends with kv_sync_logins(null, null, null). Its stock trigger lets a non-administrator sell
// only what buy_in leaves after the other sale_out rows, under an advisory lock on the product
// name's hash. Example: with 10 bought and 7 sold, a new sale of 3.5 exceeds 3 + 0.000001 and
// fails with SQLSTATE 23514.
QString guardScript()
{
    QString script;
    // The receipt, receipt line, shift and cash-move tables come first, in their server form. The
    // guard alters RECEIPT and sets grants, sequences and policies on these tables, and each of
    // those statements fails on a missing table.
    for (const QString& statement : ReceiptStatements::createStatements(BookEngine::Server)) {
        // A semicolon and newline close each statement, so the parts read as one psql script.
        script += statement + QStringLiteral(";\n");
    }
    // The guard goes last because its ownership loop walks every table then in schema public: it
    // gives each one to the owner role and grants all to the administrators, except kv_login and
    // kv_change. Tables made by the earlier parts are therefore covered. Its policies then limit
    // the clerk and seller groups. They insert buy_in, sale_out, receipt, cash_move and shift rows
    // only under their own kv_session_user name. Receipts and cash moves go only into a shift
    // whose closed is null. A shift can be updated only from open to closed, by the user who
    // closes it.
    return script + BookSchema::changeLogDdl() + QString::fromUtf8(kGuard);
}

// Looks the function up by name with to_regproc, which yields null rather than raising an error
// when the function is absent, so an unguarded server book answers false.
bool isGuarded(const QSqlDatabase& db)
{
    // Another engine has no roles to guard, so no query is run for it.
    if (Dialect::engineOf(db) != BookEngine::Server) {
        return false;
    }
    QSqlQuery query(db);
    // A failed query or an empty result also reads as not guarded.
    return query.exec(QStringLiteral("select to_regproc('public.kv_sync_logins') is not null")) && query.next()
           && query.value(0).toBool();
}

// libpq builds the verifier on the client from the open connection's handle, so the password
// itself goes into no statement sent from here.
QString scramVerifier(const QSqlDatabase& db, const QString& password, QString* error)
{
    PGconn* client = EngineHandles::serverHandle(db);
    // Without a handle the database is not an open server connection: the error is set and an
    // empty string is returned.
    if (!client) {
        *error = QStringLiteral("没有到服务器的连接，无法处理密码。");
        return QString();
    }
    // The user name is left empty because a SCRAM-SHA-256 verifier does not depend on it; this is
    // also why a renamed login keeps a working password. Naming the algorithm spares libpq from
    // asking the server for its password_encryption setting. The server functions accept only text
    // that starts with "SCRAM-SHA-256$".
    char* verifier = PQencryptPasswordConn(client, password.toUtf8().constData(), "", "scram-sha-256");
    // A null result means libpq failed; the connection's error message is appended to the error
    // text.
    if (!verifier) {
        *error = QStringLiteral("无法生成密码的摘要。\n\n详细信息：%1").arg(QString::fromUtf8(PQerrorMessage(client)));
        return QString();
    }
    // The verifier is ASCII, so Latin-1 converts it unchanged. The copy is made before libpq's
    // buffer is released with PQfreemem, which is how memory allocated by libpq must be freed.
    const QString text = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return text;
}

// Calls kv_sync_logins. It fails with SQLSTATE 42501 unless the session belongs to the book's
// administrator group, and with 22023 when the session's own login is renamed without a SCRAM
// verifier.
QString syncLogins(const QSqlDatabase& db,
                   const QString& renamedFrom,
                   const QString& renamedTo,
                   const QString& verifier,
                   QStringList* withoutPassword)
{
    QSqlQuery query(db);
    // The function returns the names of users without a password as a text array. array_to_string
    // joins them with chr(10), so one text value comes back and is split on newlines below; an
    // empty array joins to an empty string.
    query.prepare(QStringLiteral("select array_to_string(kv_sync_logins(?, ?, ?), chr(10))"));
    // Empty strings are bound as SQL NULL, and the function treats null and empty alike. The
    // rename happens only when both names are present, they differ and the old login exists.
    // Example: renamedFrom "a" with renamedTo "" gives no rename, only the general sync.
    query.addBindValue(renamedFrom.isEmpty() ? QVariant() : QVariant(renamedFrom));
    query.addBindValue(renamedTo.isEmpty() ? QVariant() : QVariant(renamedTo));
    query.addBindValue(verifier.isEmpty() ? QVariant() : QVariant(verifier));
    // Any failure, including a refusal raised inside the function, comes back as the engine's
    // error text.
    if (!query.exec() || !query.next()) {
        return EngineError::describe(query.lastError());
    }
    // Names are appended to what the list already holds. An empty joined string means every user
    // has a password; splitting it would add one empty name, hence the isEmpty test.
    if (withoutPassword) {
        const QString names = query.value(0).toString();
        if (!names.isEmpty()) {
            withoutPassword->append(names.split(QLatin1Char('\n')));
        }
    }
    return QString();
}

// The check runs before kv_sync_logins, so a refusal leaves every role as it was. It passes only
// for a superuser, or for a login that kv_login_name derives from a copied USER row whose power is
// 管理员.
QString adoptCopiedUsers(const QSqlDatabase& db, QStringList* withoutPassword)
{
    QSqlQuery query(db);
    // kv_login_name is computed from each copied user name, so the session's login matches a row
    // only when that name hashes to the same 16 digits.
    if (!query.exec(QStringLiteral("select (select rolsuper from pg_roles where rolname = session_user) or exists "
                                   "(select 1 from \"USER\" where kv_login_name(username) = session_user and "
                                   "power = '管理员')"))
        || !query.next()) {
        return EngineError::describe(query.lastError());
    }
    // The session is neither a superuser nor an administrator's login, so the call refuses before
    // anything is changed.
    if (!query.value(0).toBool()) {
        return QStringLiteral("上传的帐本里，登录服务器的这个用户不是管理员：上传之后就没有人能管理这个服务器帐本了。"
                              "请用上传的帐本中一位管理员的用户名和服务器密码上传。什么都没有改动。");
    }
    // With no rename, the sync makes logins for the copied users, puts each in its group and drops
    // the logins of users no longer present.
    return syncLogins(db, QString(), QString(), QString(), withoutPassword);
}

// kv_set_password checks on the server that an administrator sets any user's password and other
// sessions only their own login's. It also requires a verifier starting with SCRAM-SHA-256$ and a
// user present in USER. A missing login is first made by a full sync. The function then sets the
// password, marks the login in kv_login and updates USER.code when the bound code arrives as
// non-NULL.
QString setPassword(const QSqlDatabase& db, const QString& userName, const QString& verifier, const QString& code)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select kv_set_password(?, ?, ?)"));
    query.addBindValue(userName);
    query.addBindValue(verifier);
    query.addBindValue(code);
    // Nothing is read back: the success of the call is the result.
    return query.exec() ? QString() : EngineError::describe(query.lastError());
}
} // namespace ServerGuard
