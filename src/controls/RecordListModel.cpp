/*
 * Stores a list's cells column by column in RowTable and shows them through a Qt table model.
 * RowTable keeps rows in blocks of BlockRows, with one lane per column per block, each lane as
 * narrow as its largest code (1, 2, 4 or 8 bytes); texts are pooled and stored as ids.
 * RecordListModel reads rows from a RowFeed in timed slices and exposes only the rows it has
 * announced. It maps display positions to table rows through an optional order and keeps row
 * colours by display position, so sorts, inserts and removals carry them along.
 */
#include "controls/RecordListModel.h"

#include "config/Numbers.h"
#include "db/DateText.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
quint64 fromDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double toDouble(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Small negative numbers stay small: 0, -1, 1, -2, 2 … become 0, 1, 2, 3, 4 …
quint64 zigzag(qint64 value)
{
    // Example: -3 gives ...11111010 ^ ...11111111 = 5 and 3 gives 6, so a value of small magnitude
    // fits a narrow lane.
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 unzigzag(quint64 code)
{
    // The low bit chooses the sign: 5 gives 2 ^ -1 = -3.
    return qint64(code >> 1) ^ -qint64(code & 1);
}

// Whole cents when the value is exactly such a number of cents (bit for bit, so -0.0 is not one).
bool wholeCents(double value, qint64* cents)
{
    // The negated test also rejects NaN and infinities, and it keeps value * 100 within what
    // llround can return.
    if (!(std::fabs(value) < 1e15)) {
        return false;
    }
    *cents = std::llround(value * 100.0);
    // Example: 12.34 gives 1234, and 1234 / 100.0 is the same double, so it counts; 0.125 gives
    // 13, and 0.13 differs, so it does not.
    return fromDouble(double(*cents) / 100.0) == fromDouble(value);
}

constexpr qint64 kFirstYear = 1970;

// A packed date-time yyyymmddhhmmss as seconds from 1970 in months of 32 days; false when it is no such
// time from 1970 on.
bool dateCode(qint64 packed, quint64* code)
{
    const qint64 year = packed / 10000000000LL;
    const qint64 month = packed / 100000000 % 100;
    const qint64 day = packed / 1000000 % 100;
    const qint64 hour = packed / 10000 % 100;
    const qint64 minute = packed / 100 % 100;
    const qint64 second = packed % 100;
    if (year < kFirstYear || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59
        || second > 59) {
        return false;
    }
    *code = quint64(((((year - kFirstYear) * 13 + month) * 32 + day) * 24 + hour) * 3600 + minute * 60 + second);
    return true;
}

qint64 packedOfDateCode(quint64 code)
{
    const qint64 second = qint64(code % 60);
    const qint64 minute = qint64(code / 60 % 60);
    const qint64 hour = qint64(code / 3600 % 24);
    const qint64 day = qint64(code / 86400 % 32);
    // Reverses dateCode: a month slot is 32 days of 86400 seconds and a year is 13 month slots, of
    // which slot 0 never comes from a valid date.
    const qint64 month = qint64(code / (86400 * 32) % 13);
    const qint64 year = qint64(code / (86400 * 32 * 13)) + kFirstYear;
    return ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

quint8 widthFor(quint64 value)
{
    // Bytes needed to hold a code: 200 needs 1, 300 needs 2, 70000 needs 4, and anything past 32
    // bits needs 8.
    return value <= 0xffu ? 1 : value <= 0xffffu ? 2 : value <= 0xffffffffu ? 4 : 8;
}

// Cells are read and written in host byte order through memcpy, so lane bytes need no alignment.
// An unknown width reads as 0 and writes nothing.
quint64 readCell(const quint8* bytes, quint8 width, size_t index)
{
    switch (width) {
    case 1:
        return bytes[index];
    case 2: {
        quint16 value;
        std::memcpy(&value, bytes + index * 2, 2);
        return value;
    }
    case 4: {
        quint32 value;
        std::memcpy(&value, bytes + index * 4, 4);
        return value;
    }
    case 8: {
        quint64 value;
        std::memcpy(&value, bytes + index * 8, 8);
        return value;
    }
    default:
        return 0;
    }
}

void writeCell(quint8* bytes, quint8 width, size_t index, quint64 value)
{
    switch (width) {
    case 1:
        bytes[index] = quint8(value);
        break;
    case 2: {
        const quint16 narrow = quint16(value);
        std::memcpy(bytes + index * 2, &narrow, 2);
        break;
    }
    case 4: {
        const quint32 narrow = quint32(value);
        std::memcpy(bytes + index * 4, &narrow, 4);
        break;
    }
    case 8:
        std::memcpy(bytes + index * 8, &value, 8);
        break;
    default:
        break;
    }
}
} // namespace

RowTable::RowTable(const QList<ListColumn>& columns)
    : m_columns(columns)
    , m_columnCount(size_t(columns.size()))
{
    // Pool id 0 is the empty string, so a text cell that was never written (code 0) reads as
    // empty.
    m_pool.append(QString());
    m_poolIndex.insert(QString(), 0);
}

void RowTable::reserve(int rows)
{
    // One block per BlockRows rows, plus one for the partly filled block at the end.
    m_blocks.reserve(size_t(rows / BlockRows + 1));
}

int RowTable::appendRow()
{
    // A new row's cells are empty: fresh lanes and the unused part of a lane hold zeros.
    if (m_columnCount > 0 && (m_rows & (BlockRows - 1)) == 0) {
        // A block is added only when the row count reaches a multiple of BlockRows; row &
        // (BlockRows - 1) is a row's slot within its block. A table without columns allocates no
        // blocks.
        m_blocks.emplace_back(m_columnCount);
    }
    return m_rows++;
}

quint64 RowTable::stored(int row, int column) const
{
    const Lane& lane = laneOf(row, column);
    // A lane of width 0 has never been written, so each of its cells reads as 0, the empty code.
    return lane.width == 0 ? 0 : readCell(lane.bytes.get(), lane.width, size_t(row & (BlockRows - 1)));
}

void RowTable::widen(Lane& lane, quint8 width)
{
    // make_unique value-initialises the array, so a new or widened lane starts at zero; existing
    // cells are then copied into the wider cells.
    auto bytes = std::make_unique<quint8[]>(size_t(BlockRows) * width);
    if (lane.width > 0) {
        for (size_t i = 0; i < size_t(BlockRows); ++i) {
            writeCell(bytes.get(), width, i, readCell(lane.bytes.get(), lane.width, i));
        }
    }
    lane.bytes = std::move(bytes);
    lane.width = width;
}

void RowTable::makeRaw(int row, int column)
{
    // Every cell of the block's lane is coded again in the raw form, eight bytes each.
    const int first = row & ~(BlockRows - 1);
    const CellKind kind = m_columns.at(column).kind;
    std::vector<quint64> codes(size_t(BlockRows), 0);
    // Empty cells and slots past the last row keep code 0. The others are decoded with the lane's
    // current compact coding before the lane is replaced.
    for (int i = 0; i < BlockRows && first + i < m_rows; ++i) {
        if (stored(first + i, column) == 0) {
            continue;
        }
        const quint64 raw = kind == CellKind::Decimal ? fromDouble(decimal(first + i, column))
                                                      : zigzag(packedDateAt(first + i, column));
        codes[size_t(i)] = raw + 1;
    }
    Lane& lane = laneOf(row, column);
    lane = Lane();
    widen(lane, 8);
    lane.raw = true;
    for (size_t i = 0; i < codes.size(); ++i) {
        writeCell(lane.bytes.get(), 8, i, codes[i]);
    }
}

void RowTable::store(int row, int column, quint64 value, bool raw)
{
    // Switching to raw affects one block only: the same column in other blocks keeps its compact
    // codes.
    if (raw && !laneOf(row, column).raw) {
        makeRaw(row, column);
    }
    Lane& lane = laneOf(row, column);
    const quint8 width = widthFor(value);
    // Lanes only grow: a smaller value written later into a wide lane keeps the wide cell.
    if (width > lane.width) {
        widen(lane, width);
    }
    writeCell(lane.bytes.get(), lane.width, size_t(row & (BlockRows - 1)), value);
}

int RowTable::appendCopyOf(const RowTable& from, int row)
{
    const int copy = appendRow();
    for (int column = 0; column < columnCount(); ++column) {
        switch (m_columns.at(column).kind) {
        case CellKind::Text:
            // Values go through the setters, so texts are pooled in this table and numbers are
            // coded again here; the pool ids of `from` mean nothing in this table.
            setText(copy, column, from.pooledText(from.textId(row, column)));
            break;
        case CellKind::Decimal:
            setDecimal(copy, column, from.decimal(row, column));
            break;
        case CellKind::Integer:
            setInteger(copy, column, from.integer(row, column));
            break;
        case CellKind::DateTime:
            setDateTime(copy, column, from.integer(row, column));
            break;
        }
    }
    return copy;
}

quint32 RowTable::poolText(const QString& text)
{
    auto it = m_poolIndex.constFind(text);
    if (it != m_poolIndex.constEnd()) {
        return it.value();
    }
    // Ids are dense and stable: each new distinct text takes the next index in m_pool, and a
    // repeated text returns the id it got first.
    const quint32 id = quint32(m_pool.size());
    m_pool.append(text);
    m_poolIndex.insert(text, id);
    return id;
}

void RowTable::setText(int row, int column, const QString& text)
{
    store(row, column, poolText(text), false);
}

void RowTable::setTextUtf8(int row, int column, QByteArrayView bytes)
{
    // The per-column cache of the last UTF-8 text is sized on first use, and again whenever the
    // column count differs.
    if (m_lastUtf8.size() != size_t(m_columns.size())) {
        m_lastUtf8.assign(size_t(m_columns.size()), {QByteArray(), 0});
    }
    auto& last = m_lastUtf8[size_t(column)];
    // The same bytes as the previous call for this column reuse that id without hashing. The null
    // check keeps the initial placeholder, whose id is 0, from matching.
    if (last.first.size() == bytes.size() && QByteArrayView(last.first) == bytes && !last.first.isNull()) {
        store(row, column, last.second, false);
        return;
    }
    // Looked up through a non-owning key: no copy unless the text is new.
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    auto it = m_utf8Index.constFind(key);
    if (it == m_utf8Index.constEnd()) {
        // Only a new byte string is copied, decoded and pooled. Different byte strings that decode
        // to the same text still share one pool id through poolText.
        it = m_utf8Index.insert(QByteArray(bytes.data(), bytes.size()), poolText(QString::fromUtf8(bytes)));
    }
    last = {it.key(), it.value()};
    store(row, column, it.value(), false);
}

void RowTable::setDecimal(int row, int column, double value)
{
    // NaN means an empty cell, code 0. A lane that was never written already reads 0, so it is not
    // allocated just to hold that.
    if (std::isnan(value)) {
        Lane& lane = laneOf(row, column);
        if (lane.width > 0) {
            writeCell(lane.bytes.get(), lane.width, size_t(row & (BlockRows - 1)), 0);
        }
        return;
    }
    qint64 cents = 0;
    // Once a block's lane is raw, every value in it is stored raw, as a lane holds one coding.
    // Compact codes are shifted by one to keep 0 empty: 12.34 stores zigzag(1234) + 1 = 2469 in a
    // 2-byte cell, while 0.125 makes the lane raw.
    if (!isRaw(row, column) && wholeCents(value, &cents)) {
        store(row, column, zigzag(cents) + 1, false);
    } else {
        store(row, column, fromDouble(value) + 1, true);
    }
}

void RowTable::setInteger(int row, int column, qint64 value)
{
    // Integers take no +1 shift, so an integer cell that was never written reads as 0.
    store(row, column, zigzag(value), false);
}

void RowTable::setDateTime(int row, int column, qint64 packed)
{
    quint64 code = 0;
    // 0 clears the cell, as NaN does for decimals. A date before 1970, or one with fields out of
    // range, cannot take the compact code and makes the block's lane raw.
    if (packed == 0) {
        Lane& lane = laneOf(row, column);
        if (lane.width > 0) {
            writeCell(lane.bytes.get(), lane.width, size_t(row & (BlockRows - 1)), 0);
        }
    } else if (!isRaw(row, column) && dateCode(packed, &code)) {
        store(row, column, code + 1, false);
    } else {
        store(row, column, zigzag(packed) + 1, true);
    }
}

void RowTable::setCellText(int row, int column, const QString& text)
{
    switch (m_columns.at(column).kind) {
    case CellKind::Text:
        setText(row, column, text);
        break;
    case CellKind::Decimal:
        setDecimal(row, column, text.isEmpty() ? std::nan("") : roundedToCents(leadingDecimal(text)));
        break;
    case CellKind::Integer:
        // toLongLong gives 0 for text that is not a whole number.
        setInteger(row, column, text.trimmed().toLongLong());
        break;
    case CellKind::DateTime: {
        const QDateTime when = DateText::parseDisplay(text);
        // Text that does not parse as a displayed date clears the cell.
        setDateTime(row, column, when.isValid() ? packStoredDate(DateText::toStored(when)) : 0);
        break;
    }
    }
}

double RowTable::decimal(int row, int column) const
{
    const quint64 value = stored(row, column);
    if (value == 0) {
        return std::nan("");
    }
    // Non-raw cells hold cents: code 2469 gives unzigzag(2468) = 1234, which is 12.34.
    return isRaw(row, column) ? toDouble(value - 1) : double(unzigzag(value - 1)) / 100.0;
}

qint64 RowTable::packedDateAt(int row, int column) const
{
    const quint64 value = stored(row, column);
    if (value == 0) {
        return 0;
    }
    // An empty cell gives 0, which formatPackedDate shows as empty text.
    return isRaw(row, column) ? unzigzag(value - 1) : packedOfDateCode(value - 1);
}

qint64 RowTable::integer(int row, int column) const
{
    switch (m_columns.at(column).kind) {
    case CellKind::Integer:
        return unzigzag(stored(row, column));
    case CellKind::DateTime:
        return packedDateAt(row, column);
    case CellKind::Decimal:
        // The cast truncates decimals toward zero; text columns give their pool id, not a number
        // read from the text.
        return qint64(decimal(row, column));
    case CellKind::Text:
        return textId(row, column);
    }
    return 0;
}

quint32 RowTable::textId(int row, int column) const
{
    return quint32(stored(row, column));
}

QString RowTable::text(int row, int column) const
{
    switch (m_columns.at(column).kind) {
    case CellKind::Text:
        return m_pool.at(qsizetype(textId(row, column)));
    case CellKind::Decimal: {
        const double d = decimal(row, column);
        // Always two decimals, so a raw value with more digits is shown rounded.
        return std::isnan(d) ? QString() : QString::number(d, 'f', 2);
    }
    case CellKind::Integer:
        return QString::number(integer(row, column));
    case CellKind::DateTime:
        return formatPackedDate(packedDateAt(row, column));
    }
    return QString();
}

namespace
{
// 'YYYY-MM-DD HH:MM:SS' as the number yyyymmddhhmmss; 0 when the text is not such a date.
int codeOf(QChar c)
{
    return c.unicode();
}

int codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

template <typename Text>
qint64 packDigits(const Text& stored)
{
    // Only the 14 digit positions of 'YYYY-MM-DD HH:MM:SS' are read: the separators are not
    // checked, and characters after position 18 are ignored. For example, "2024-03-15 12:30:45"
    // gives 20240315123045.
    if (stored.size() < 19) {
        return 0;
    }
    static const int digitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    qint64 packed = 0;
    for (int position : digitPositions) {
        const int c = codeOf(stored[position]);
        if (c < '0' || c > '9') {
            return 0;
        }
        packed = packed * 10 + (c - '0');
    }
    return packed;
}
} // namespace

qint64 RowTable::packStoredDate(const QString& stored)
{
    // Both overloads share packDigits; QStringView views the QString without copying it.
    return packDigits(QStringView(stored));
}

qint64 RowTable::packStoredDate(QByteArrayView stored)
{
    return packDigits(stored);
}

QString RowTable::formatPackedDate(qint64 packed)
{
    // Zero, the empty code, and negative values show as empty text.
    if (packed <= 0) {
        return QString();
    }
    // "%d年%d月%d日 %.2d:%.2d:%.2d", built by hand: it is shown for every visible row and exported for
    // every row, so it must not cost six argument substitutions.
    char16_t text[40];
    int length = 0;
    // Writes the decimal digits of value, left-padded with zeros to width; the do/while makes 0
    // print as "0".
    auto put = [&](qint64 value, int width) {
        char16_t digits[20];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 20);
        while (count < width) {
            digits[count++] = u'0';
        }
        while (count > 0) {
            text[length++] = digits[--count];
        }
    };
    // Example: 20240315093005 gives 2024年3月15日 09:30:05, with the date fields unpadded and the
    // time fields two digits wide.
    put(packed / 10000000000LL, 1);
    text[length++] = u'年';
    put(packed / 100000000 % 100, 1);
    text[length++] = u'月';
    put(packed / 1000000 % 100, 1);
    text[length++] = u'日';
    text[length++] = u' ';
    put(packed / 10000 % 100, 2);
    text[length++] = u':';
    put(packed / 100 % 100, 2);
    text[length++] = u':';
    put(packed % 100, 2);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

namespace
{
// How long the list reads rows between two events while the view already shows the first of them: a click
// or a key waits at most that long, and on a loaded machine the slice's own wall-clock time shrinks too.
constexpr int FeedSliceMs = 10;
// How often the view is told of the rows read meanwhile. Each time it lays out again over every row it
// has (about 10 ms at a million rows), so it is told a few times a second rather than after every slice.
constexpr int ShowFedRowsEveryMs = 200;
// Lists longer than this are sorted on a worker thread.
constexpr size_t BackgroundSortRows = 20000;
} // namespace

RecordListModel::RecordListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // A single-shot 0 ms timer runs one slice per pass of the event loop; feedSlice re-arms it for
    // as long as a feed is held.
    m_feedTimer.setSingleShot(true);
    m_feedTimer.setInterval(0);
    connect(&m_feedTimer, &QTimer::timeout, this, &RecordListModel::feedSlice);
}

void RecordListModel::continueFrom(std::unique_ptr<RowFeed> feed)
{
    // Rows already in the table count as shown, so showFedRows announces only the rows the feed
    // adds.
    settle();
    m_colors.resize(size_t(m_table.rowCount()), 0);
    m_nShownRows = m_table.rowCount();
    m_feed = std::move(feed);
    m_bFeedEnded = false;
    m_sinceShown.start();
    m_feedTimer.start();
}

void RecordListModel::feedSlice()
{
    if (!m_feed) {
        return;
    }
    // m_bInFeed keeps a nested call from entering feed() again while it is already running.
    if (!m_bFeedEnded && !m_bInFeed) {
        m_bInFeed = true;
        // feed() returns false once it has no more rows. Each slice gives it at most FeedSliceMs.
        m_bFeedEnded = !m_feed->feed(m_table, m_colors, QDeadlineTimer(FeedSliceMs));
        m_bInFeed = false;
    }
    // At the end, showFedRows also releases the feed; m_feed is then null and the timer is not
    // started again.
    if (m_bFeedEnded || m_sinceShown.hasExpired(ShowFedRowsEveryMs)) {
        showFedRows();
        m_sinceShown.start();
    }
    if (m_feed) {
        m_feedTimer.start();
    }
}

void RecordListModel::readRestAhead()
{
    if (m_bInFeed) { // asked from inside the feed itself
        return;
    }
    m_bInFeed = true;
    while (m_feed && !m_bFeedEnded) {
        // Reads everything left with no deadline but announces nothing: the rows stay hidden from
        // the view until showFedRows runs.
        m_bFeedEnded = !m_feed->feed(m_table, m_colors, QDeadlineTimer(QDeadlineTimer::Forever));
    }
    m_bInFeed = false;
}

void RecordListModel::takeRestNow()
{
    // Unless called from inside the feed, the feed has ended after readRestAhead, so showFedRows
    // announces every row and finishes the feed.
    readRestAhead();
    if (m_feed) {
        showFedRows();
    }
}

void RecordListModel::showFedRows()
{
    const int total = m_table.rowCount();
    // While a feed is held, rowCount reports m_nShownRows, so the insert covers exactly the rows
    // read since the last announcement. With 1000 shown and 1800 read, it inserts rows 1000 to
    // 1799.
    if (total > m_nShownRows) {
        beginInsertRows(QModelIndex(), m_nShownRows, total - 1);
        m_nShownRows = total;
        endInsertRows();
    }
    if (m_bFeedEnded) {
        // The feed is gone before it is told, so that what it does next sees a finished list.
        const std::unique_ptr<RowFeed> ended = std::move(m_feed);
        m_bFeedEnded = false;
        m_feedTimer.stop();
        ended->finished();
    }
}

void RecordListModel::stopFeed()
{
    if (m_feed) {
        clearRows(); // part of a list is no list: what was read goes too
    }
}

void RecordListModel::dropFeed()
{
    // Stops without calling finished(), unlike showFedRows; it serves model resets.
    m_feedTimer.stop();
    m_feed.reset();
    m_bFeedEnded = false;
}

void RecordListModel::setColumns(const QList<ListColumn>& columns)
{
    // A background sort reads m_table, so it is waited for before the table is replaced. Clearing
    // the future makes sortWith drop that sort's result.
    if (m_sorting.valid()) {
        dropSort();
    }
    beginResetModel();
    dropFeed();
    m_table = RowTable(columns);
    m_order.clear();
    m_bOrdered = false;
    m_bSorted = false;
    endResetModel();
}

void RecordListModel::setRows(RowTable&& table)
{
    if (m_sorting.valid()) {
        dropSort();
    }
    beginResetModel();
    dropFeed();
    m_table = std::move(table);
    m_order.clear();
    m_bOrdered = false;
    m_bSorted = false;
    // Colours are only grown, never cut, so entries beyond the new row count remain.
    if (m_colors.size() < size_t(m_table.rowCount())) {
        m_colors.resize(size_t(m_table.rowCount()), 0);
    }
    endResetModel();
}

void RecordListModel::clearRows()
{
    // An empty table with the same columns; a running feed is dropped, not finished.
    setRows(RowTable(m_table.columns()));
}

int RecordListModel::appendRow(const QStringList& texts)
{
    settle();
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    const int source = m_table.appendRow();
    // Extra texts are ignored, and missing ones leave their cells empty.
    for (int column = 0; column < columnCount() && column < texts.size(); ++column) {
        m_table.setCellText(source, column, texts.at(column));
    }
    // With an explicit order, the new table row is appended so it shows last; without one, table
    // order already puts it last.
    if (m_bOrdered) {
        m_order.push_back(source);
    }
    if (m_colors.size() <= size_t(row)) {
        m_colors.resize(size_t(row) + 1, 0);
    }
    endInsertRows();
    return row;
}

void RecordListModel::setCellText(int row, int column, const QString& text)
{
    settle();
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    m_table.setCellText(sourceRow(row), column, text);
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QString RecordListModel::text(int row, int column) const
{
    settle();
    return m_table.text(sourceRow(row), column);
}

int RecordListModel::itemData(int row) const
{
    settle();
    return sourceRow(row);
}

std::vector<int> RecordListModel::displayOrder() const
{
    settle();
    // Without an explicit order, display position equals table row, so the identity order is
    // built.
    if (m_bOrdered) {
        return m_order;
    }
    std::vector<int> order(size_t(m_table.rowCount()));
    for (int i = 0; i < m_table.rowCount(); ++i) {
        order[size_t(i)] = i;
    }
    return order;
}

std::vector<QRgb> RecordListModel::colorsMovedTo(const std::vector<int>& shown, const std::vector<int>& order) const
{
    if (m_colors.empty()) {
        return {};
    }
    // Colours are kept by display position, so they are first placed under their table rows and
    // then read back in the new order. For example, shown {0,1,2} with colours {A,B,C} and order
    // {2,0,1} gives {C,A,B}.
    std::vector<QRgb> bySource(size_t(m_table.rowCount()), 0);
    for (size_t at = 0; at < shown.size() && at < m_colors.size(); ++at) {
        bySource[size_t(shown[at])] = m_colors[at];
    }
    std::vector<QRgb> moved(order.size());
    for (size_t at = 0; at < order.size(); ++at) {
        moved[at] = bySource[size_t(order[at])];
    }
    return moved;
}

void RecordListModel::setOrder(std::vector<int>&& order)
{
    settle();
    std::vector<QRgb> colors = colorsMovedTo(displayOrder(), order);
    placeOrder({std::move(order), std::move(colors)});
}

void RecordListModel::placeOrder(Ordered&& ordered)
{
    // Same rows, new positions: a layout change keeps the view in place, and the selection follows
    // its rows to where they moved.
    std::vector<int>& order = ordered.order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    // The persistent indexes' table rows are taken under the old order, before m_order is
    // replaced.
    std::vector<int> sources;
    sources.reserve(size_t(persistent.size()));
    for (const QModelIndex& index : persistent) {
        sources.push_back(sourceRow(index.row()));
    }
    m_order = std::move(order);
    m_colors = std::move(ordered.colors);
    m_bOrdered = true;
    m_bSorted = true;
    // A few remembered rows (the current one, a selection) are looked up in the new order; many get a
    // table of every row's new position.
    constexpr qsizetype FewRows = 16;
    std::vector<int> positionOf;
    if (persistent.size() > FewRows) {
        positionOf.resize(size_t(m_table.rowCount()));
        for (size_t i = 0; i < m_order.size(); ++i) {
            positionOf[size_t(m_order[i])] = int(i);
        }
    }
    const auto newPosition = [&](int source) {
        if (!positionOf.empty()) {
            return positionOf[size_t(source)];
        }
        return int(std::find(m_order.cbegin(), m_order.cend(), source) - m_order.cbegin());
    };
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        moved.append(index(newPosition(sources[size_t(i)]), persistent.at(i).column()));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordListModel::sortWith(const Sorter& sorter)
{
    settle();
    std::vector<int> shown = displayOrder();
    // Lists shorter than BackgroundSortRows are sorted on this thread.
    if (shown.size() < BackgroundSortRows) {
        setOrder(sorter(m_table, shown));
        return;
    }
    // Nothing changes the table while the worker reads it: whatever would, settles (waits) first.
    m_sorting = std::async(std::launch::async, [this, &sorter, &shown] {
        Ordered ordered;
        ordered.order = sorter(m_table, shown);
        ordered.colors = colorsMovedTo(shown, ordered.order);
        return ordered;
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Events other than user input and socket notifiers still run while waiting. If one of them
    // replaces the rows, dropSort waits for the worker and clears m_sorting, which ends this loop;
    // either way the worker is finished before `shown` and `sorter`, captured by reference, go out
    // of scope.
    while (m_sorting.valid() && m_sorting.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    QGuiApplication::restoreOverrideCursor();
    if (m_sorting.valid()) { // nothing changed the list meanwhile
        placeOrder(m_sorting.get());
    }
}

void RecordListModel::dropSort()
{
    // Blocks until the worker is done, then leaves an invalid future.
    m_sorting.wait();
    m_sorting = std::future<Ordered>();
}

void RecordListModel::setRowBackground(const QColor& color)
{
    m_rowBackground = color;
    // An invalid colour turns the override off and brings back the alternating band in data().
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
    }
}

void RecordListModel::setItemColor(int row, const QColor& color)
{
    settle();
    if (row < 0) {
        return;
    }
    if (m_colors.size() <= size_t(row)) {
        m_colors.resize(size_t(row) + 1, 0);
    }
    // The alpha byte marks an entry, so black is stored as an entry too.
    m_colors[size_t(row)] = color.rgb() | 0xff000000u;
    // Colours may be set for positions not yet shown; the view is told only about shown rows.
    if (row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
    }
}

void RecordListModel::setItemColors(const std::vector<QRgb>& colors)
{
    settle();
    if (m_colors.size() < colors.size()) {
        m_colors.resize(colors.size(), 0);
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        // Entries past colors.size() keep their old values.
        m_colors[i] = colors[i] | 0xff000000u;
    }
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    }
}

QColor RecordListModel::itemColor(int row) const
{
    settle();
    return colorAt(row);
}

QColor RecordListModel::colorAt(int row) const
{
    // 0 is the only value that means no entry, since every stored colour has its alpha byte set.
    if (row < 0 || size_t(row) >= m_colors.size() || m_colors[size_t(row)] == 0) {
        return Qt::black;
    }
    return QColor::fromRgb(m_colors[size_t(row)]);
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    // While a feed is held, the view sees only the rows already announced.
    if (m_feed) {
        return m_nShownRows;
    }
    return m_bOrdered ? int(m_order.size()) : m_table.rowCount();
}

void RecordListModel::removeRowAt(int row, int numberColumn)
{
    settle();
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    // Removal needs an explicit order: the row is dropped from m_order, not from the table.
    if (!m_bOrdered) {
        m_order = displayOrder();
        m_bOrdered = true;
    }
    const qint64 removedNumber = numberColumn < 0 ? 0 : m_table.integer(m_order[size_t(row)], numberColumn);
    m_order.erase(m_order.begin() + row);
    if (size_t(row) < m_colors.size()) {
        m_colors.erase(m_colors.begin() + row);
    }
    if (numberColumn < 0) {
        endRemoveRows();
        return;
    }
    // The removed row's cells stay in the table, unseen; only the rows shown are renumbered.
    for (const int source : m_order) {
        const qint64 number = m_table.integer(source, numberColumn);
        if (number > removedNumber) {
            m_table.setInteger(source, numberColumn, number - 1);
        }
    }
    endRemoveRows();
}

void RecordListModel::insertRowAt(int position, const RowTable& from, int fromRow, QRgb color)
{
    settle();
    // Out-of-range positions go to the nearest end.
    position = std::clamp(position, 0, rowCount());
    beginInsertRows(QModelIndex(), position, position);
    if (!m_bOrdered) {
        m_order = displayOrder();
        m_bOrdered = true;
    }
    const int source = m_table.appendCopyOf(from, fromRow);
    m_order.insert(m_order.begin() + position, source);
    // Missing colour entries up to position are padded with 0 (no entry) so the new colour lands
    // at position. The alpha byte makes even a 0 colour a black entry.
    if (m_colors.size() < size_t(position)) {
        m_colors.resize(size_t(position), 0);
    }
    m_colors.insert(m_colors.begin() + position, color | 0xff000000u);
    endInsertRows();
}

void RecordListModel::renumber(int numberColumn, int fromRow)
{
    settle();
    const int rows = rowCount();
    fromRow = std::max(fromRow, 0);
    for (int row = fromRow; row < rows; ++row) {
        // Numbers are 1-based display positions: fromRow 2 gives rows 2, 3, … the numbers 3, 4, …
        m_table.setInteger(sourceRow(row), numberColumn, row + 1);
    }
    if (fromRow < rows) {
        emit dataChanged(index(fromRow, numberColumn), index(rows - 1, numberColumn), {Qt::DisplayRole});
    }
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_table.text(sourceRow(index.row()), index.column());
    case Qt::ForegroundRole:
        return colorAt(index.row());
    case Qt::BackgroundRole:
        if (m_rowBackground.isValid()) {
            return m_rowBackground;
        }
        // Without an override, even display rows get bandBlue() and odd rows white.
        return index.row() % 2 == 0 ? bandBlue() : QColor(Qt::white);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_table.columns().at(index.column()).alignment | Qt::AlignVCenter);
    case Qt::UserRole:
        // UserRole gives the same table row that itemData returns.
        return sourceRow(index.row());
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        // Vertical headers and sections out of range fall back to the base class.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return m_table.columns().at(section).title;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(m_table.columns().at(section).alignment | Qt::AlignVCenter);
    }
    return {};
}
