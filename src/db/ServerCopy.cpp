/*
 * Moves rows to and from PostgreSQL through libpq's COPY in its text form. copyOut runs COPY
 * (select) TO STDOUT, splits each line into field views, unescapes only the fields that hold a
 * backslash, and hands each row to a callback. CopyIn is used in order: construct, start, addRow
 * for each row (buffered and sent in pieces of about 1 MiB), then finish; destroying it while
 * still copying aborts the COPY. finished drains the connection's pending results, which must
 * happen before it can take another command.
 */
#include "db/ServerCopy.h"

#include "db/EngineError.h"

#include <libpq-fe.h>

namespace
{
// Rows are buffered until the buffer reaches 1 MiB, then sent in one PQputCopyData call.
constexpr qsizetype PieceBytes = 1 << 20;

// A field of COPY's text form back to its bytes (backslash sequences undone) into *out.
void unescape(const char* begin, const char* end, QByteArray* out)
{
    out->clear();
    for (const char* at = begin; at < end; ++at) {
        // A backslash that ends the field is kept as a literal byte.
        if (*at != '\\' || at + 1 >= end) {
            out->append(*at);
            continue;
        }
        const char next = *++at;
        switch (next) {
        case 'n':
            out->append('\n');
            break;
        case 'r':
            out->append('\r');
            break;
        case 't':
            out->append('\t');
            break;
        case 'b':
            out->append('\b');
            break;
        case 'f':
            out->append('\f');
            break;
        case 'v':
            out->append('\v');
            break;
        default:
            // \101 gives byte 65 ('A'); reading stops after three digits or at the first non-octal
            // digit, so \08 gives byte 0 followed by '8'.
            if (next >= '0' && next <= '7') { // up to three octal digits
                int value = next - '0';
                for (int digits = 1; digits < 3 && at + 1 < end && at[1] >= '0' && at[1] <= '7'; ++digits) {
                    value = value * 8 + (*++at - '0');
                }
                out->append(char(value));
            } else if (next == 'x' && at + 1 < end && std::isxdigit(static_cast<unsigned char>(at[1]))) {
                int value = 0;
                for (int digits = 0; digits < 2 && at + 1 < end && std::isxdigit(static_cast<unsigned char>(at[1]));
                     ++digits) {
                    const char c = *++at;
                    // OR-ing 0x20 lowercases 'A'–'F' so that one formula covers both cases.
                    value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                }
                out->append(char(value));
            } else {
                out->append(next); // \\ and any other character stand for themselves
            }
            break;
        }
    }
}

bool finished(pg_conn* server, QString* error)
{
    bool good = true;
    // PQgetResult returns null only when the command is complete; every result before that is
    // cleared, and the first one that is not COMMAND_OK sets *error.
    while (PGresult* result = PQgetResult(server)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && good) {
            *error = EngineError::describeServer(server, result);
            good = false;
        }
        PQclear(result);
    }
    return good;
}
} // namespace

namespace ServerCopy
{
bool copyOut(pg_conn* server,
             const QByteArray& select,
             const std::function<bool(const std::vector<QByteArrayView>& fields, QString* error)>& take,
             QString* error)
{
    PGresult* started = PQexec(server, "COPY (" + select + ") TO STDOUT");
    if (PQresultStatus(started) != PGRES_COPY_OUT) {
        *error = EngineError::describeServer(server, started);
        PQclear(started);
        // Drains any remaining results so that the connection can take the next command.
        finished(server, error);
        return false;
    }
    PQclear(started);
    std::vector<QByteArray> texts;
    std::vector<QByteArrayView> fields;
    bool going = true;
    for (;;) {
        char* line = nullptr;
        // The last argument 0 makes the call block until a row arrives or the copy ends.
        const int length = PQgetCopyData(server, &line, 0);
        if (length < 0) {
            break; // -1: done; -2: failed (the result says why)
        }
        // After the callback has returned false, lines are still read and freed but no longer
        // parsed, so the COPY runs to its end.
        if (going) {
            // Fields separated by tabs, the line ending in a newline; \N alone is NULL.
            const char* end = line + length - (length > 0 && line[length - 1] == '\n' ? 1 : 0);
            fields.clear();
            size_t index = 0;
            for (const char* start = line;; ++index) {
                const char* tab = static_cast<const char*>(std::memchr(start, '\t', size_t(end - start)));
                const char* stop = tab ? tab : end;
                // One buffer per column, reused from row to row; views into it stay valid only
                // until the next row is parsed.
                if (texts.size() <= index) {
                    texts.emplace_back();
                }
                // Exactly "\N" is NULL and becomes a null view; an empty field gives an empty
                // non-null view.
                if (stop - start == 2 && start[0] == '\\' && start[1] == 'N') {
                    fields.emplace_back();
                } else if (!std::memchr(start, '\\', size_t(stop - start))) {
                    fields.emplace_back(start, stop - start); // nothing escaped: the line's own bytes
                } else {
                    unescape(start, stop, &texts[index]);
                    // An empty unescaped text is still passed as an empty non-null view, so it is
                    // never mistaken for NULL.
                    fields.emplace_back(texts[index].isNull() ? QByteArrayView("", 0) : QByteArrayView(texts[index]));
                }
                if (!tab) {
                    break;
                }
                start = tab + 1;
            }
            going = take(fields, error);
        }
        PQfreemem(line);
    }
    QString failure;
    const bool good = finished(server, &failure);
    // An error from the callback takes precedence; the server's failure is reported only if the
    // callback had not already stopped.
    if (going && !good) {
        *error = failure;
    }
    return going && good;
}

CopyIn::CopyIn(pg_conn* server, const QByteArray& table, const QByteArray& columns)
    : m_server(server)
    , m_statement("COPY " + table + " (" + columns + ") FROM STDIN")
{
    // The extra 4096 bytes leave room for the row that pushes the buffer past PieceBytes without a
    // reallocation, for rows up to that size.
    m_buffer.reserve(PieceBytes + 4096);
}

CopyIn::~CopyIn()
{
    if (m_copying) {
        // Ending with an error message makes the server abort the COPY, so none of its rows are
        // kept.
        PQputCopyEnd(m_server, "abandoned");
        QString ignored;
        finished(m_server, &ignored);
    }
}

bool CopyIn::start(QString* error)
{
    PGresult* result = PQexec(m_server, m_statement.constData());
    const bool copying = PQresultStatus(result) == PGRES_COPY_IN;
    if (!copying) {
        *error = EngineError::describeServer(m_server, result);
    }
    PQclear(result);
    m_copying = copying;
    return copying;
}

bool CopyIn::addRow(const std::vector<QByteArrayView>& fields, QString* error)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            m_buffer.append('\t');
        }
        const QByteArrayView field = fields[i];
        // A null view is written as \N; an empty non-null view is written as an empty field.
        if (field.isNull()) {
            m_buffer.append("\\N", 2);
            continue;
        }
        // Only backslash, tab, newline and carriage return are escaped, each as two characters;
        // every other byte goes out as it is.
        for (const char c : field) {
            switch (c) {
            case '\\':
                m_buffer.append("\\\\", 2);
                break;
            case '\t':
                m_buffer.append("\\t", 2);
                break;
            case '\n':
                m_buffer.append("\\n", 2);
                break;
            case '\r':
                m_buffer.append("\\r", 2);
                break;
            default:
                m_buffer.append(c);
                break;
            }
        }
    }
    m_buffer.append('\n');
    // The buffer is sent once it reaches PieceBytes; below that the row only waits in the buffer.
    return m_buffer.size() < PieceBytes || send(error);
}

bool CopyIn::send(QString* error)
{
    // PQputCopyData returns 1 when the data was queued; an empty buffer sends nothing.
    if (!m_buffer.isEmpty() && PQputCopyData(m_server, m_buffer.constData(), int(m_buffer.size())) != 1) {
        *error = EngineError::describeServer(m_server, nullptr);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool CopyIn::finish(QString* error)
{
    if (!send(error)) {
        return false;
    }
    // Cleared before the end is sent so the destructor does not abort a COPY already ended; if the
    // last send fails, it stays set and the destructor aborts.
    m_copying = false;
    if (PQputCopyEnd(m_server, nullptr) != 1) {
        *error = EngineError::describeServer(m_server, nullptr);
        finished(m_server, error);
        return false;
    }
    // The COPY's final result decides success, e.g. a row the table's constraints reject fails
    // here.
    return finished(m_server, error);
}
} // namespace ServerCopy
