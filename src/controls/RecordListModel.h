#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

// How a column keeps its cells. Cells are 8 bytes each and are formatted only when shown, so a list of
// a million rows stays small: decimals and date-times are numbers, texts are shared through a pool.
enum class CellKind : quint8 {
    Text, // pooled text
    Decimal, // shown with two decimals; NaN shows as empty
    Integer, // shown as a decimal integer
    DateTime, // packed yyyymmddhhmmss, shown as "%d年%d月%d日 %.2d:%.2d:%.2d"
};

struct ListColumn {
    QString title;
    int width = 80;
    Qt::Alignment alignment = Qt::AlignLeft;
    CellKind kind = CellKind::Text;
};

// The rows a fill produces, built off-screen and handed to the model in one piece.
class RowTable
{
public:
    explicit RowTable(const QList<ListColumn>& columns = {});

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns.size(); }
    const QList<ListColumn>& columns() const { return m_columns; }
    void reserve(int rows);

    int appendRow(); // a new row with every cell empty
    // A new last row with the cells of row `row` of `from` (a table with the same columns).
    int appendCopyOf(const RowTable& from, int row);
    void setText(int row, int column, const QString& text);
    // The same from UTF-8 bytes; a text seen before is found without decoding it again.
    void setTextUtf8(int row, int column, QByteArrayView bytes);
    void setDecimal(int row, int column, double value);
    void setInteger(int row, int column, qint64 value);
    void setDateTime(int row, int column, qint64 packed);
    // Sets a cell from the text a list would show in it: numbers are read from their leading digits,
    // dates from the "…年…月…日 hh:mm:ss" form. Empty text leaves a decimal cell empty.
    void setCellText(int row, int column, const QString& text);

    QString text(int row, int column) const;
    double decimal(int row, int column) const;
    qint64 integer(int row, int column) const { return qint64(cell(row, column)); }
    // Texts are kept once each: a text cell holds the id of its text in the pool.
    quint32 textId(int row, int column) const { return quint32(cell(row, column)); }
    int poolSize() const { return int(m_pool.size()); }
    const QString& pooledText(quint32 id) const { return m_pool.at(qsizetype(id)); }

    // yyyymmddhhmmss from 'YYYY-MM-DD HH:MM:SS'; 0 when the text is not such a date.
    static qint64 packStoredDate(const QString& stored);
    static qint64 packStoredDate(QByteArrayView stored);
    static QString formatPackedDate(qint64 packed);

private:
    // Rows live in blocks of a fixed number of rows, so a growing table never copies what it holds.
    static constexpr int BlockShift = 14;
    static constexpr int BlockRows = 1 << BlockShift;
    quint64& cell(int row, int column)
    {
        return m_blocks[size_t(row >> BlockShift)][size_t(row & (BlockRows - 1)) * m_columnCount + size_t(column)];
    }
    quint64 cell(int row, int column) const
    {
        return m_blocks[size_t(row >> BlockShift)][size_t(row & (BlockRows - 1)) * m_columnCount + size_t(column)];
    }
    quint32 poolText(const QString& text);

    QList<ListColumn> m_columns;
    std::vector<std::unique_ptr<quint64[]>> m_blocks;
    size_t m_columnCount = 0;
    int m_rows = 0;
    QStringList m_pool;
    QHash<QString, quint32> m_poolIndex;
    QHash<QByteArray, quint32> m_utf8Index;
    // The last text set in each column: neighbouring rows often repeat it (paid, user, remark).
    std::vector<std::pair<QByteArray, quint32>> m_lastUtf8;
};

// The model behind CRecordListCtrl: the row table, the display order after a sort, and the per-row
// colour store. Colours are kept by row position, as the list shows them; item data is the row's index
// at fill time.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordListModel(QObject* parent = nullptr);

    void setColumns(const QList<ListColumn>& columns);
    // Replaces every row with the table's rows in one reset.
    void setRows(RowTable&& table);
    void clearRows();
    // A new last row from shown texts (one per column); returns its position.
    int appendRow(const QStringList& texts);
    void setCellText(int row, int column, const QString& text);
    // Takes the row at display position `row` out of the list; the rows after it move up. In the integer
    // column `numberColumn`, every number above the removed row's number goes down by one, so the
    // numbering stays what a fresh fill would give. A negative `numberColumn` renumbers nothing.
    void removeRowAt(int row, int numberColumn);
    // Puts row `fromRow` of `from` (a table with the same columns) at display position `position` in the
    // colour `color`; the rows from there on move down. Numbers are left alone (see renumber).
    void insertRowAt(int position, const RowTable& from, int fromRow, QRgb color);
    // Numbers the rows shown from `fromRow` on by their display position (row + 1) in the integer column
    // `numberColumn`, as a fill numbers them.
    void renumber(int numberColumn, int fromRow = 0);
    // True when a sort has put the rows in another order since they were set.
    bool isSorted() const { return m_bSorted; }
    const RowTable& table() const { return m_table; }

    QString text(int row, int column) const;
    // The number an integer or date-time cell of the row shown at `row` holds.
    qint64 integerAt(int row, int column) const { return m_table.integer(sourceRow(row), column); }
    double decimalAt(int row, int column) const { return m_table.decimal(sourceRow(row), column); }
    int itemData(int row) const;
    // The source row shown at each position, in display order.
    std::vector<int> displayOrder() const;
    void setOrder(std::vector<int>&& order);

    void setItemColor(int row, const QColor& color);
    // Sets the colours of rows 0..n-1 at once, as n calls of setItemColor would, with one repaint.
    void setItemColors(const std::vector<QRgb>& colors);
    QColor itemColor(int row) const; // black when the row has no entry

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QColor bandBlue() { return QColor(220, 220, 255); }
    // One background for every row instead of the bands; an invalid colour brings the bands back.
    void setRowBackground(const QColor& color);

private:
    int sourceRow(int row) const { return m_bOrdered ? m_order[size_t(row)] : row; }

    RowTable m_table;
    std::vector<int> m_order;
    bool m_bOrdered = false; // m_order holds the rows shown (after a sort or a removal)
    bool m_bSorted = false;
    std::vector<QRgb> m_colors; // 0 = no entry
    QColor m_rowBackground;
};
