#include "controls/RecordListModel.h"

#include "config/Numbers.h"
#include "db/DateText.h"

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

const quint64 kEmptyDecimal = fromDouble(std::nan(""));
} // namespace

RowTable::RowTable(const QList<ListColumn>& columns)
    : m_columns(columns)
    , m_columnCount(size_t(columns.size()))
{
    m_pool.append(QString());
    m_poolIndex.insert(QString(), 0);
}

void RowTable::reserve(int rows)
{
    m_blocks.reserve(size_t(rows / BlockRows + 1));
}

int RowTable::appendRow()
{
    if (m_columnCount == 0) {
        return m_rows++;
    }
    if ((m_rows & (BlockRows - 1)) == 0) {
        m_blocks.push_back(std::make_unique_for_overwrite<quint64[]>(size_t(BlockRows) * m_columnCount));
    }
    quint64* cells = &m_blocks.back()[size_t(m_rows & (BlockRows - 1)) * m_columnCount];
    for (size_t column = 0; column < m_columnCount; ++column) {
        cells[column] = m_columns.at(qsizetype(column)).kind == CellKind::Decimal ? kEmptyDecimal : 0;
    }
    return m_rows++;
}

int RowTable::appendCopyOf(const RowTable& from, int row)
{
    const int copy = appendRow();
    for (int column = 0; column < columnCount(); ++column) {
        if (m_columns.at(column).kind == CellKind::Text) {
            setText(copy, column, from.pooledText(from.textId(row, column)));
        } else {
            cell(copy, column) = from.cell(row, column);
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
    const quint32 id = quint32(m_pool.size());
    m_pool.append(text);
    m_poolIndex.insert(text, id);
    return id;
}

void RowTable::setText(int row, int column, const QString& text)
{
    cell(row, column) = poolText(text);
}

void RowTable::setTextUtf8(int row, int column, QByteArrayView bytes)
{
    if (m_lastUtf8.size() != size_t(m_columns.size())) {
        m_lastUtf8.assign(size_t(m_columns.size()), {QByteArray(), 0});
    }
    auto& last = m_lastUtf8[size_t(column)];
    if (last.first.size() == bytes.size() && QByteArrayView(last.first) == bytes && !last.first.isNull()) {
        cell(row, column) = last.second;
        return;
    }
    // Looked up through a non-owning key: no copy unless the text is new.
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    auto it = m_utf8Index.constFind(key);
    if (it == m_utf8Index.constEnd()) {
        it = m_utf8Index.insert(QByteArray(bytes.data(), bytes.size()), poolText(QString::fromUtf8(bytes)));
    }
    last = {it.key(), it.value()};
    cell(row, column) = it.value();
}

void RowTable::setDecimal(int row, int column, double value)
{
    cell(row, column) = fromDouble(value);
}

void RowTable::setInteger(int row, int column, qint64 value)
{
    cell(row, column) = quint64(value);
}

void RowTable::setDateTime(int row, int column, qint64 packed)
{
    cell(row, column) = quint64(packed);
}

void RowTable::setCellText(int row, int column, const QString& text)
{
    switch (m_columns.at(column).kind) {
    case CellKind::Text:
        setText(row, column, text);
        break;
    case CellKind::Decimal:
        cell(row, column) = text.isEmpty() ? kEmptyDecimal : fromDouble(roundedToCents(leadingDecimal(text)));
        break;
    case CellKind::Integer:
        setInteger(row, column, text.trimmed().toLongLong());
        break;
    case CellKind::DateTime: {
        const QDateTime when = DateText::parseDisplay(text);
        setDateTime(row, column, when.isValid() ? packStoredDate(DateText::toStored(when)) : 0);
        break;
    }
    }
}

double RowTable::decimal(int row, int column) const
{
    return toDouble(cell(row, column));
}

QString RowTable::text(int row, int column) const
{
    const quint64 value = cell(row, column);
    switch (m_columns.at(column).kind) {
    case CellKind::Text:
        return m_pool.at(qsizetype(value));
    case CellKind::Decimal: {
        const double d = toDouble(value);
        return std::isnan(d) ? QString() : QString::number(d, 'f', 2);
    }
    case CellKind::Integer:
        return QString::number(qint64(value));
    case CellKind::DateTime:
        return formatPackedDate(qint64(value));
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
    return packDigits(QStringView(stored));
}

qint64 RowTable::packStoredDate(QByteArrayView stored)
{
    return packDigits(stored);
}

QString RowTable::formatPackedDate(qint64 packed)
{
    if (packed <= 0) {
        return QString();
    }
    // "%d年%d月%d日 %.2d:%.2d:%.2d", built by hand: it is shown for every visible row and exported for
    // every row, so it must not cost six argument substitutions.
    char16_t text[40];
    int length = 0;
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

RecordListModel::RecordListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void RecordListModel::setColumns(const QList<ListColumn>& columns)
{
    beginResetModel();
    m_table = RowTable(columns);
    m_order.clear();
    m_bOrdered = false;
    m_bSorted = false;
    endResetModel();
}

void RecordListModel::setRows(RowTable&& table)
{
    beginResetModel();
    m_table = std::move(table);
    m_order.clear();
    m_bOrdered = false;
    m_bSorted = false;
    if (m_colors.size() < size_t(m_table.rowCount())) {
        m_colors.resize(size_t(m_table.rowCount()), 0);
    }
    endResetModel();
}

void RecordListModel::clearRows()
{
    setRows(RowTable(m_table.columns()));
}

int RecordListModel::appendRow(const QStringList& texts)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    const int source = m_table.appendRow();
    for (int column = 0; column < columnCount() && column < texts.size(); ++column) {
        m_table.setCellText(source, column, texts.at(column));
    }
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
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    m_table.setCellText(sourceRow(row), column, text);
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QString RecordListModel::text(int row, int column) const
{
    return m_table.text(sourceRow(row), column);
}

int RecordListModel::itemData(int row) const
{
    return sourceRow(row);
}

std::vector<int> RecordListModel::displayOrder() const
{
    if (m_bOrdered) {
        return m_order;
    }
    std::vector<int> order(size_t(m_table.rowCount()));
    for (int i = 0; i < m_table.rowCount(); ++i) {
        order[size_t(i)] = i;
    }
    return order;
}

void RecordListModel::setOrder(std::vector<int>&& order)
{
    // Same rows, new positions: a layout change keeps the view in place, and the selection follows
    // its rows to where they moved.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(persistent.size()));
    for (const QModelIndex& index : persistent) {
        sources.push_back(sourceRow(index.row()));
    }
    m_order = std::move(order);
    m_bOrdered = true;
    m_bSorted = true;
    std::vector<int> positionOf(size_t(m_table.rowCount()));
    for (size_t i = 0; i < m_order.size(); ++i) {
        positionOf[size_t(m_order[i])] = int(i);
    }
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        moved.append(index(positionOf[size_t(sources[size_t(i)])], persistent.at(i).column()));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordListModel::setRowBackground(const QColor& color)
{
    m_rowBackground = color;
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
    }
}

void RecordListModel::setItemColor(int row, const QColor& color)
{
    if (row < 0) {
        return;
    }
    if (m_colors.size() <= size_t(row)) {
        m_colors.resize(size_t(row) + 1, 0);
    }
    // The alpha byte marks an entry, so black is stored as an entry too.
    m_colors[size_t(row)] = color.rgb() | 0xff000000u;
    if (row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
    }
}

void RecordListModel::setItemColors(const std::vector<QRgb>& colors)
{
    if (m_colors.size() < colors.size()) {
        m_colors.resize(colors.size(), 0);
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        m_colors[i] = colors[i] | 0xff000000u;
    }
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    }
}

QColor RecordListModel::itemColor(int row) const
{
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
    return m_bOrdered ? int(m_order.size()) : m_table.rowCount();
}

void RecordListModel::removeRowAt(int row, int numberColumn)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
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
    position = std::clamp(position, 0, rowCount());
    beginInsertRows(QModelIndex(), position, position);
    if (!m_bOrdered) {
        m_order = displayOrder();
        m_bOrdered = true;
    }
    const int source = m_table.appendCopyOf(from, fromRow);
    m_order.insert(m_order.begin() + position, source);
    if (m_colors.size() < size_t(position)) {
        m_colors.resize(size_t(position), 0);
    }
    m_colors.insert(m_colors.begin() + position, color | 0xff000000u);
    endInsertRows();
}

void RecordListModel::renumber(int numberColumn, int fromRow)
{
    const int rows = rowCount();
    fromRow = std::max(fromRow, 0);
    for (int row = fromRow; row < rows; ++row) {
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
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        return itemColor(index.row());
    case Qt::BackgroundRole:
        if (m_rowBackground.isValid()) {
            return m_rowBackground;
        }
        return index.row() % 2 == 0 ? bandBlue() : QColor(Qt::white);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_table.columns().at(index.column()).alignment | Qt::AlignVCenter);
    case Qt::UserRole:
        return itemData(index.row());
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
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
