#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

// Reads the rows of one sheet of an .xlsx workbook one at a time: the sheet's XML is unzipped and parsed
// as a stream (minizip and Qt's XML stream reader), never the whole workbook held. Cells come back as
// text: strings as they are, numbers as written, a number formatted as a date as "yyyy-MM-dd HH:mm:ss",
// a formula as its last computed value (a formula is never run). Missing cells are empty fields.
// Parts that unpack to more than the limits below (a zip bomb) are refused.
class WorkbookReader
{
public:
    WorkbookReader();
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    static constexpr qint64 MaxPartBytes = qint64(1) << 30; // one unpacked part of the workbook
    static constexpr qint64 MaxSharedStringBytes = qint64(256) << 20;
    static constexpr qsizetype MaxFieldChars = 100000;
    static constexpr int MaxColumns = 1000;
    // The most unpacked bytes one XML token (a text, a tag with its attributes) may take: a cell of
    // MaxFieldChars characters fits many times over, a run of blanks as a zip bomb makes does not.
    static constexpr qint64 MaxTokenBytes = qint64(4) << 20;
    // A spreadsheet program's most rows: a sheet with more (empty rows as a zip bomb makes) is refused.
    static constexpr qint64 MaxSheetRows = 1048576;

    // The most a sheet may unpack to (MaxPartBytes unless set lower).
    void setPartLimit(qint64 bytes) { m_partLimit = bytes; }
    // Opens the workbook and reads its sheet names, shared strings and date formats; false with the
    // reason in Chinese.
    bool open(const QString& path, QString* error);
    QStringList sheetNames() const;
    // The first sheet the workbook shows (a hidden sheet is skipped); 0 when all are hidden.
    int firstVisibleSheet() const;
    // Starts reading sheet `index` (0 the first); false with the reason.
    bool selectSheet(int index, QString* error);
    // The next row's fields; false at the end of the sheet or on a fault (error() says which row and why).
    bool next(QStringList* fields);
    QString error() const { return m_error; }
    // The sheet's row number of the last row returned (1 for the first).
    qint64 rowNumber() const { return m_rowNumber; }

private:
    struct Sheet {
        QString name;
        QString part; // its path inside the zip
        bool hidden = false;
    };
    using TokenHandler = std::function<void(const QXmlStreamReader& xml, QXmlStreamReader::TokenType token)>;
    // Parses the part `part` as it is unpacked, handing each token to `handle`; false with the reason when
    // the part is missing, damaged, unpacks to more than `limit` or holds a token beyond MaxTokenBytes.
    bool readXmlPart(const QString& part, qint64 limit, const TokenHandler& handle, QString* error);
    static QString tooLarge(const QString& part, qint64 limit);
    static QString unbrokenRun();
    bool startPart(const QString& part, QString* error);
    // Feeds the stream reader the next unpacked bytes; false when the part has no more.
    bool feed();
    bool fail(const QString& why);
    enum class CellType {
        Number, // also a date, by its style
        Shared, // an index into the shared strings
        Boolean,
        Text, // inline, a formula's text, an error value
    };
    static CellType cellType(QStringView type);
    QString cellText(CellType type, int style, const QString& value) const;

    void* m_zip = nullptr; // minizip's unzFile
    bool m_partOpen = false;
    qint64 m_partBytes = 0;
    qint64 m_sinceToken = 0; // bytes given to the XML reader since it last returned a token
    qint64 m_rowsRead = 0;
    qint64 m_partLimit = MaxPartBytes;
    QList<Sheet> m_sheets;
    QStringList m_sharedStrings;
    QSet<int> m_overlongStrings; // shared strings beyond MaxFieldChars, not kept
    QList<bool> m_dateStyles; // per cell style (cellXfs index): formatted as a date
    bool m_date1904 = false;
    QXmlStreamReader m_xml;
    QString m_error;
    qint64 m_rowNumber = 0;
};
