#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <future>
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
    qint64 integer(int row, int column) const;
    // Texts are kept once each: a text cell holds the id of its text in the pool.
    quint32 textId(int row, int column) const;
    int poolSize() const { return int(m_pool.size()); }
    const QString& pooledText(quint32 id) const { return m_pool.at(qsizetype(id)); }
    // The pool id of `text`, or -1 when no cell has held it.
    qint64 findText(const QString& text) const
    {
        const auto found = m_poolIndex.constFind(text);
        return found == m_poolIndex.constEnd() ? -1 : qint64(found.value());
    }

    // yyyymmddhhmmss from 'YYYY-MM-DD HH:MM:SS'; 0 when the text is not such a date.
    static qint64 packStoredDate(const QString& stored);
    static qint64 packStoredDate(QByteArrayView stored);
    static QString formatPackedDate(qint64 packed);

private:
    // Rows live in blocks of a fixed number of rows, so a growing table never copies what it holds. In a
    // block, each column is a lane of cells of 1, 2, 4 or 8 bytes: as many as the block's largest value
    // of that column needs, so that a new lane holds zeros. A text cell holds its pool id (0: the empty
    // text); an integer cell its value zigzag-coded (0 for 0). Decimal and date-time cells hold 0 when
    // empty, else their code plus one: a decimal as zigzag-coded cents, or in a "raw" lane as its
    // double's bits when some value of the block is not a whole number of cents; a date-time as seconds
    // counted from 1970 in 13 months of 32 days, or in a raw lane as the packed number zigzag-coded when
    // some value of the block is earlier or not such a date.
    static constexpr int BlockShift = 14;
    static constexpr int BlockRows = 1 << BlockShift;
    struct Lane {
        quint8 width = 0; // bytes per cell; 0 while every cell of the lane is empty
        bool raw = false;
        std::unique_ptr<quint8[]> bytes;
    };
    quint64 stored(int row, int column) const;
    // Puts a stored value into its lane, making the lane wider first when the value needs it.
    void store(int row, int column, quint64 value, bool raw);
    Lane& laneOf(int row, int column) { return m_blocks[size_t(row >> BlockShift)][size_t(column)]; }
    const Lane& laneOf(int row, int column) const { return m_blocks[size_t(row >> BlockShift)][size_t(column)]; }
    static void widen(Lane& lane, quint8 width);
    void makeRaw(int row, int column);
    bool isRaw(int row, int column) const { return laneOf(row, column).raw; }
    qint64 packedDateAt(int row, int column) const;

    quint32 poolText(const QString& text);

    QList<ListColumn> m_columns;
    std::vector<std::vector<Lane>> m_blocks;
    size_t m_columnCount = 0;
    int m_rows = 0;
    QStringList m_pool;
    QHash<QString, quint32> m_poolIndex;
    QHash<QByteArray, quint32> m_utf8Index;
    // The last text set in each column: neighbouring rows often repeat it (paid, user, remark).
    std::vector<std::pair<QByteArray, quint32>> m_lastUtf8;
};

class QDeadlineTimer;

// The rest of a list's rows, still being read when its first rows were shown.
class RowFeed
{
public:
    virtual ~RowFeed() = default;
    // Appends rows to `table` and their colours to `colors` until `deadline` passes or the rows end.
    // Returns false once they have ended (or failed); the feed then lets go of what it read them from.
    virtual bool feed(RowTable& table, std::vector<QRgb>& colors, const QDeadlineTimer& deadline) = 0;
    // Called once, when the last row is in the list; not when the list drops the feed for other rows.
    virtual void finished() = 0;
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

    // Right after setRows: the list shows the rows it has and takes the rest from `feed`, in the order
    // read, in slices between events. Whatever
    // asks for the whole list (every function below but the view's own) first takes the rest at once.
    void continueFrom(std::unique_ptr<RowFeed> feed);
    bool isFeeding() const { return m_feed != nullptr; }
    // Stops a feed still running and empties the list, since part of a list is no list.
    void stopFeed();
    // Takes every remaining row into the list now.
    void takeRestNow();
    // Reads every remaining row into the table without showing it yet, so that what the feed reads
    // from is let go at once (another connection waits to write the book); the list shows them at the
    // next slice.
    void readRestAhead();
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
    const RowTable& table() const
    {
        settle();
        return m_table;
    }
    // Every row of the list, when asked for by the program rather than the view.
    int allRowCount() const
    {
        settle();
        return rowCount();
    }

    QString text(int row, int column) const;
    // The number an integer or date-time cell of the row shown at `row` holds.
    qint64 integerAt(int row, int column) const
    {
        settle();
        return m_table.integer(sourceRow(row), column);
    }
    double decimalAt(int row, int column) const
    {
        settle();
        return m_table.decimal(sourceRow(row), column);
    }
    int itemData(int row) const;
    // The source row shown at each position, in display order.
    std::vector<int> displayOrder() const;
    // Shows the rows in `order` (source rows in display order); each row keeps its colour.
    void setOrder(std::vector<int>&& order);
    // The order `sorter` gives the rows shown (source rows in display order). A long list is sorted on a
    // worker thread while the window goes on painting; input waits until the rows are in their order, and
    // anything that changes the list meanwhile waits for the sort and drops its result. Each row keeps
    // its colour.
    using Sorter = std::function<std::vector<int>(const RowTable& table, const std::vector<int>& shown)>;
    void sortWith(const Sorter& sorter);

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
    struct Ordered {
        std::vector<int> order;
        std::vector<QRgb> colors;
    };
    // The colours of the rows `shown` (source rows in display order, as they are shown now) at their
    // places in `order`. Reads the colours only, so a worker thread may call it while nothing changes them.
    std::vector<QRgb> colorsMovedTo(const std::vector<int>& shown, const std::vector<int>& order) const;
    void placeOrder(Ordered&& ordered);
    QColor colorAt(int row) const;
    // The program's accessors see every row: a feed still running is taken in first.
    void settle() const
    {
        if (m_sorting.valid()) {
            const_cast<RecordListModel*>(this)->dropSort();
        }
        if (m_feed) {
            const_cast<RecordListModel*>(this)->takeRestNow();
        }
    }
    void dropSort();
    void dropFeed();
    void feedSlice();
    // Shows the rows the table holds beyond those shown; calls the feed's finished() once it has ended.
    void showFedRows();

    RowTable m_table;
    std::vector<int> m_order;
    bool m_bOrdered = false; // m_order holds the rows shown (after a sort or a removal)
    bool m_bSorted = false;
    std::vector<QRgb> m_colors; // 0 = no entry
    QColor m_rowBackground;
    std::unique_ptr<RowFeed> m_feed;
    bool m_bFeedEnded = false; // the feed has read its last row, which may not be shown yet
    bool m_bInFeed = false;
    int m_nShownRows = 0; // rows the view knows of while a feed runs
    QTimer m_feedTimer;
    QElapsedTimer m_sinceShown; // since the view was last told of rows the feed read
    std::future<Ordered> m_sorting; // a sort under way on a worker thread
};
