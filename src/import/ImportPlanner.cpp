/*
 * Builds the preview of an import. preview opens the file and reads its first rows to settle the
 * kind, the title row and which column fills which field. It then hands every later data row to
 * RowChecker, which adds bad rows to problems and good ones to the batch. RowChecker writes
 * straight into the ImportPreview it is given, after loading from the database the names, codes,
 * groups or stock the rows are compared with. storedDate and parseNumber turn typed dates and
 * numbers into stored forms, folding full-width characters first.
 */
#include "import/ImportPlanner.h"

#include "config/Numbers.h"
#include "db/ContactStatements.h"
#include "db/DateText.h"
#include "db/RecordStatements.h"
#include "db/TermStatements.h"
#include "import/ImportFile.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <algorithm>

namespace
{
const QString Dashes = QStringLiteral("--");

bool isEmptyRow(const QStringList& row)
{
    for (const QString& cell : row) {
        if (!cell.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// Turns the rows of a file into what an import writes, checking each against the book.
class RowChecker
{
public:
    // Maps each chosen field to its column, and the later column wins when two name one field. The
    // batch then records which optional fields the file gives at all.
    RowChecker(const ImportSettings& settings, ImportPreview* preview)
        : m_settings(settings)
        , m_preview(preview)
    {
        for (int c = 0; c < preview->columns.size(); ++c) {
            if (preview->columns.at(c) != ImportField::None) {
                m_column.insert(preview->columns.at(c), c);
            }
        }
        ImportBatch& batch = preview->batch;
        batch.kind = preview->kind;
        batch.updateExisting = settings.updateExisting;
        batch.makeGroups = settings.makeGroups;
        batch.givesBuyPrice = gives(ImportField::BuyPrice);
        batch.givesSalePrice = gives(ImportField::SalePrice);
        batch.givesProductContact = gives(ImportField::Supplier);
        // The 11 contact fields follow one another from Group to ContactRemark in ImportField, so
        // Group + f reaches each of them.
        for (int f = 0; f < 11; ++f) {
            batch.givesContactField[f] = gives(ImportField(int(ImportField::Group) + f));
        }
    }

    // Reads what the book holds that the rows are checked against; the engine's reason on failure.
    QString readBook(const QSqlDatabase& db)
    {
        // Each kind loads what its rows are compared with. Purchases compare with nothing in the
        // book, so they read nothing.
        switch (m_preview->kind) {
        case ImportBatch::Products:
            return queryRows(db, TermStatements::productsWithPrices(), 1, [this](const QStringList& row) {
                knowProduct(row.at(0).section(Dashes, 0, 0, QString::SectionSkipEmpty), row.at(0));
            });
        case ImportBatch::Contacts: {
            const QString error = queryRows(
                db, ContactStatements::idsAndNames(), 2, [this](const QStringList& row) { m_names.insert(row.at(1)); });
            return error.isEmpty() ? queryRows(db,
                                               ContactStatements::groupEntries(),
                                               1,
                                               [this](const QStringList& row) { m_groups.insert(row.at(0)); })
                                   : error;
        }
        case ImportBatch::Purchases:
            return QString();
        case ImportBatch::Sales:
            return readStock(db);
        }
        return QString();
    }

    // Rows refused at the last import keep their stored reason and are never checked again, so
    // they stay out of the batch.
    void check(const QStringList& row, qint64 rowNumber)
    {
        m_row = row;
        m_rowNumber = rowNumber;
        const auto refused = m_settings.refusedRows.constFind(rowNumber);
        if (refused != m_settings.refusedRows.constEnd()) {
            refuse(*refused);
            return;
        }
        switch (m_preview->kind) {
        case ImportBatch::Products:
            checkProduct();
            break;
        case ImportBatch::Contacts:
            checkContact();
            break;
        default:
            checkRecord();
            break;
        }
    }

private:
    bool gives(ImportField field) const { return m_column.contains(field); }

    // The cell's text, trimmed; an empty cell is an empty text (as the dialogs store it), never NULL.
    QString cell(ImportField field) const
    {
        // A field with no column, or a short row that ends before that column, reads as empty.
        const int c = m_column.value(field, -1);
        const QString text = c >= 0 && c < m_row.size() ? m_row.at(c).trimmed() : QString();
        return text.isEmpty() ? QStringLiteral("") : text;
    }

    void refuse(const QString& reason) { m_preview->problems.append({m_rowNumber, reason}); }

    // A text many rows repeat (a product, a contact, 已付, a price) is held once for all of them.
    QString shared(const QString& text)
    {
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd()) {
            return *found;
        }
        if (m_texts.size() < 100000) {
            m_texts.insert(text);
        }
        return text;
    }

    void knowProduct(const QString& code, const QString& entry)
    {
        const QString name = stripProductCode(entry);
        m_names.insert(name);
        if (entry.contains(Dashes) && !code.isEmpty()) {
            m_codes.insert(code);
        }
    }

    QString readStock(const QSqlDatabase& db)
    {
        QHash<QString, double> bought;
        QHash<QString, double> sold;
        QString error = queryRows(db,
                                  RecordStatements::quantitiesByProduct(RecordTable::Purchases),
                                  2,
                                  [&](const QStringList& row) { bought.insert(row.at(0), leadingDecimal(row.at(1))); });
        if (error.isEmpty()) {
            error = queryRows(db,
                              RecordStatements::quantitiesByProduct(RecordTable::Sales),
                              2,
                              [&](const QStringList& row) { sold.insert(row.at(0), leadingDecimal(row.at(1))); });
        }
        for (auto it = bought.cbegin(); it != bought.cend(); ++it) {
            m_tally.setProduct(it.key(), true, it.value() - sold.value(it.key()));
        }
        return error;
    }

    // A price the file gives: empty, or a number written with two decimals; false (refused) otherwise.
    bool price(ImportField field, QString* text)
    {
        const QString raw = cell(field);
        *text = QStringLiteral("");
        if (raw.isEmpty()) {
            return true;
        }
        double value = 0;
        if (!ImportPlanner::parseNumber(raw, &value)) {
            refuse(QStringLiteral("%1“%2”不是数字").arg(ImportFields::title(field), raw));
            return false;
        }
        *text = formatCents(value);
        return true;
    }

    void checkProduct()
    {
        QString code = cell(ImportField::Code);
        QString name = cell(ImportField::ProductName);
        // The catalogue's own list shows an entry as code--name.
        if (!gives(ImportField::Code) && name.contains(Dashes)) {
            code = name.section(Dashes, 0, 0);
            name = name.section(Dashes, 1);
            if (code.isEmpty()) {
                refuse(QStringLiteral("商品名称“%1”的“--”前没有商品编号").arg(cell(ImportField::ProductName)));
                return;
            }
        }
        if (name.isEmpty()) {
            refuse(QStringLiteral("商品名称为空"));
            return;
        }
        // Splitting at the first "--" leaves any later ones in the name: "A01--Pen--Red" gives the
        // name "Pen--Red", which is refused here.
        if (name.contains(Dashes)) {
            refuse(QStringLiteral("商品名称“%1”含有“--”").arg(name));
            return;
        }
        if (code.contains(Dashes)) {
            refuse(QStringLiteral("商品编号“%1”含有“--”").arg(code));
            return;
        }
        ImportBatch::Product product;
        product.row = m_rowNumber;
        product.code = code;
        product.entry.content = name;
        product.entry.entry = code.isEmpty() ? name : code + Dashes + name;
        product.entry.contact = cell(ImportField::Supplier);
        if (!price(ImportField::BuyPrice, &product.entry.buyPrice)
            || !price(ImportField::SalePrice, &product.entry.salePrice)) {
            return;
        }
        // A row counts as existing if its code or name is already known. knowProduct then records
        // this row, so a repeat later in the file counts too.
        if ((!code.isEmpty() && m_codes.contains(code)) || m_names.contains(name)) {
            ++m_preview->existing;
        }
        knowProduct(code, product.entry.entry);
        m_preview->batch.products.append(product);
    }

    void checkContact()
    {
        ImportBatch::Contact contact;
        contact.row = m_rowNumber;
        for (int f = 0; f < 11; ++f) {
            contact.fields.append(cell(ImportField(int(ImportField::Group) + f)));
        }
        const QString& group = contact.fields.at(0);
        const QString& name = contact.fields.at(1);
        const QString& sex = contact.fields.at(2);
        if (name.isEmpty()) {
            refuse(QStringLiteral("姓名为空"));
            return;
        }
        if (!sex.isEmpty() && sex != QStringLiteral("男") && sex != QStringLiteral("女")) {
            refuse(QStringLiteral("性别“%1”应为“男”或“女”").arg(sex));
            return;
        }
        // An unknown group is listed once in missingGroups whether or not the row is kept. The row
        // is refused only when new groups may not be made.
        if (!group.isEmpty() && !m_groups.contains(group)) {
            if (!m_preview->missingGroups.contains(group)) {
                m_preview->missingGroups.append(group);
            }
            if (!m_settings.makeGroups) {
                refuse(QStringLiteral("分组“%1”不存在（可以选择新建这个分组）").arg(group));
                return;
            }
        }
        // Names are added as rows are taken, so a name repeated within the file counts as existing
        // from its second row on.
        if (m_names.contains(name)) {
            ++m_preview->existing;
        }
        m_names.insert(name);
        m_preview->batch.contacts.append(contact);
    }

    void checkRecord()
    {
        ImportBatch::Record record;
        record.row = m_rowNumber;
        RecordValues& values = record.values;
        const QString date = cell(ImportField::Date);
        // An empty cell and a cell that is no date are refused with different reasons.
        values.date = ImportPlanner::storedDate(date);
        if (date.isEmpty()) {
            refuse(QStringLiteral("日期为空"));
            return;
        }
        if (values.date.isEmpty()) {
            refuse(QStringLiteral("日期“%1”不是日期").arg(date));
            return;
        }
        values.name = cell(ImportField::Product);
        if (values.name.isEmpty()) {
            refuse(QStringLiteral("商品名称为空"));
            return;
        }
        if (values.name.contains(Dashes)) {
            refuse(QStringLiteral("商品名称“%1”含有“--”").arg(values.name));
            return;
        }
        const QString number = cell(ImportField::Number);
        if (number.isEmpty()) {
            refuse(QStringLiteral("数量为空"));
            return;
        }
        if (!ImportPlanner::parseNumber(number, &values.number)) {
            refuse(QStringLiteral("数量“%1”不是数字").arg(number));
            return;
        }
        QString unitPrice;
        QString money;
        if (!price(ImportField::UnitPrice, &unitPrice) || !price(ImportField::Money, &money)) {
            return;
        }
        // What the file leaves out follows from the rest, as the record dialogs compute it.
        if (money.isEmpty()) {
            values.money = roundedToCents(values.number * leadingDecimal(unitPrice));
        } else {
            values.money = leadingDecimal(money);
        }
        // The unit price is derived from the money only when the file gives money without a unit
        // price and the number is not zero, which avoids dividing by zero. Otherwise a missing
        // unit price becomes formatCents(0).
        if (unitPrice.isEmpty() && !money.isEmpty() && values.number != 0) {
            unitPrice = formatCents(values.money / values.number);
        }
        values.unitPrice = unitPrice.isEmpty() ? formatCents(0) : unitPrice;
        values.paid = cell(ImportField::Paid);
        if (values.paid.isEmpty()) {
            values.paid = QStringLiteral("已付");
        } else if (values.paid != QStringLiteral("已付") && values.paid != QStringLiteral("未付")) {
            refuse(QStringLiteral("付否“%1”应为“已付”或“未付”").arg(values.paid));
            return;
        }
        // Repeated texts go through shared, so a large file holds each distinct person, remark,
        // user, product, paid mark and price once.
        values.person = shared(cell(ImportField::Person));
        values.remark = shared(cell(ImportField::Remark));
        const QString user = cell(ImportField::User);
        // The file's user is kept only when the settings allow it and the cell is not blank;
        // otherwise the importing user's name is recorded.
        values.user = shared(m_settings.keepRecordUser && !user.isEmpty() ? user : m_settings.userName);
        values.name = shared(values.name);
        values.paid = shared(values.paid);
        values.unitPrice = shared(values.unitPrice);
        if (m_preview->kind == ImportBatch::Sales) {
            // Only sales go through the tally. A non-empty text from take is the refusal reason
            // and keeps the row out of the batch.
            const QString refusal = m_tally.take(values.name, values.number);
            if (!refusal.isEmpty()) {
                refuse(refusal);
                return;
            }
        }
        m_preview->batch.records.append(record);
    }

    const ImportSettings& m_settings;
    ImportPreview* m_preview;
    QHash<ImportField, int> m_column;
    QStringList m_row;
    qint64 m_rowNumber = 0;
    QSet<QString> m_names; // products or contacts the book (or an earlier row) has
    QSet<QString> m_codes;
    QSet<QString> m_groups;
    QSet<QString> m_texts;
    SaleTally m_tally;
};

// 'YYYY-MM-DD HH:MM:SS' as a workbook's date cells read and the book stores it: checked without a
// pattern, since every row of a sheet of dates takes this way.
bool isStoredForm(const QString& text)
{
    // In the template, '0' stands for an ASCII digit and every other character must match exactly,
    // so only texts of length 19 can pass.
    static constexpr char shape[] = "0000-00-00 00:00:00";
    if (text.size() != qsizetype(sizeof shape - 1)) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // QChar::isDigit also accepts digits of other scripts, full-width ones included, so the
        // code point is bounded by '9' as well. Such text falls back to the slower path in
        // storedDate.
        if (shape[i] == '0' ? !c.isDigit() || c.unicode() > '9' : c != QLatin1Char(shape[i])) {
            return false;
        }
    }
    const auto part = [&text](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    // The shape alone would pass a 30th of February or hour 25; the calendar and clock checks
    // reject them.
    return QDate::isValid(part(0, 4), part(5, 2), part(8, 2)) && QTime::isValid(part(11, 2), part(14, 2), part(17, 2));
}

// Full-width forms (as a Chinese input method types them: "１２.５０", "２０２６－１２－０１") as their
// ASCII characters, so that they read as the digits and signs they are.
QString halfWidth(const QString& text)
{
    // The full-width forms U+FF01 to U+FF5E sit at a fixed offset from ASCII 0x21 to 0x7E, and
    // U+3000 is the ideographic space.
    const auto wide = [](QChar c) { return (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) || c.unicode() == 0x3000; };
    if (std::none_of(text.begin(), text.end(), wide)) {
        return text;
    }
    QString narrow = text;
    for (QChar& c : narrow) {
        if (c.unicode() == 0x3000) {
            c = QLatin1Char(' ');
        } else if (wide(c)) {
            // For example, U+FF11 minus 0xFF01 plus 0x21 is 0x31, the digit 1.
            c = QChar(c.unicode() - 0xFF01 + 0x21);
        }
    }
    return narrow;
}
} // namespace

namespace ImportPlanner
{
QString storedDate(const QString& typed)
{
    // Text already in the stored form, such as every date cell a workbook yields, is returned
    // without parsing.
    if (isStoredForm(typed)) {
        return typed;
    }
    const QString text = halfWidth(typed);
    QDateTime when = DateText::parseDisplay(text);
    if (!when.isValid()) {
        static const QRegularExpression pattern(
            QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
        const QRegularExpressionMatch m = pattern.match(text.trimmed());
        if (!m.hasMatch()) {
            return QString();
        }
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.captured(4).isEmpty()
                               ? QTime(0, 0)
                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        when = QDateTime(date, time);
    }
    // Out-of-range parts such as month 13 make the date invalid, so the result is empty.
    return when.isValid() ? DateText::toStored(when) : QString();
}

bool parseNumber(const QString& text, double* value)
{
    QString number = halfWidth(text).trimmed();
    // A leading currency sign in either of the two code points tested is dropped. A sign anywhere
    // else keeps the text from parsing.
    if (number.startsWith(QChar(0xA5)) || number.startsWith(QChar(0xFFE5))) {
        number.remove(0, 1);
    }
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    // Commas are removed only when they group whole thousands: "1,234.50" becomes "1234.50", while
    // "12,34" keeps its comma.
    if (number.contains(QLatin1Char(',')) && grouped.match(number).hasMatch()) {
        number.remove(QLatin1Char(','));
    }
    bool ok = false;
    *value = QLocale::c().toDouble(number, &ok);
    return ok && qIsFinite(*value) && qAbs(*value) <= MaxRecordValue;
}

ImportPreview
preview(const QSqlDatabase& db, const QString& path, const ImportSettings& settings, const PreviewProgress& progress)
{
    ImportPreview preview;
    ImportFile file;
    if (!file.open(path, settings.sheet, &preview.error, settings.titleRow)) {
        return preview;
    }
    preview.sheets = file.sheetNames();
    preview.sheet = file.sheet();
    // The first rows tell the kind and where the titles are.
    QList<QStringList> head;
    QList<qint64> headNumbers;
    QStringList fields;
    bool more = true;
    qint64 read = 0;
    // Called once for each row after the head rows. At every ProgressRows-th row (2048, 4096, …)
    // the callback is asked, and a false answer replaces the whole preview with an empty,
    // cancelled one.
    const auto goOn = [&] {
        if (++read % ProgressRows != 0 || !progress || progress(read)) {
            return true;
        }
        preview = ImportPreview();
        preview.cancelled = true;
        preview.error = QStringLiteral("已取消读取文件。");
        return false;
    };
    // The && stops file.next from being called once TitleSearchRows rows are held, so more stays
    // true and the main loop goes on reading after them.
    while (head.size() < TitleSearchRows && (more = file.next(&fields))) {
        head.append(fields);
        headNumbers.append(file.rowNumber());
    }
    preview.kind = settings.kindChosen ? settings.kind : ImportFields::guessKind(head, settings.kind);
    if (settings.titleRow < 0) {
        const int found = ImportFields::findTitleRow(preview.kind, head);
        // headNumbers turns the index into the file's own row number. When no row is found, 0
        // means there is no title row and every non-empty row is data.
        preview.titleRow = found < 0 ? 0 : headNumbers.at(found);
    } else {
        preview.titleRow = settings.titleRow;
    }
    qsizetype width = 0;
    // The widest head row sets how many columns the preview offers, and the row whose number
    // matches the title row supplies the titles. A title row beyond the head leaves the titles
    // empty.
    for (int r = 0; r < head.size(); ++r) {
        width = qMax(width, head.at(r).size());
        if (headNumbers.at(r) == preview.titleRow) {
            preview.titles = head.at(r);
        }
    }
    preview.columns = settings.columns.isEmpty() ? ImportFields::guess(preview.kind, preview.titles) : settings.columns;
    // Columns are padded with None up to that width, so the map always has at least one entry per
    // column of the head rows.
    preview.columns.resize(qMax(width, preview.columns.size()), ImportField::None);
    QStringList missing;
    for (const ImportField field : ImportFields::fieldsOf(preview.kind)) {
        if (ImportFields::required(field) && !preview.columns.contains(field)) {
            missing.append(QStringLiteral("“%1”").arg(ImportFields::title(field)));
        }
    }
    RowChecker checker(settings, &preview);
    if (missing.isEmpty()) {
        preview.error = checker.readBook(db);
    } else {
        preview.error = QStringLiteral("请为%1选择文件中的一列。").arg(missing.join(QStringLiteral("、")));
    }
    // Without a usable column map or book, rows are still gathered for the preview table, but none
    // is checked, counted or put in the batch.
    const bool checking = preview.error.isEmpty();
    const auto take = [&](const QStringList& row, qint64 number) {
        // Rows up to and including the title row are skipped, and so are blank rows: with titleRow
        // 3, rows 1 to 3 never reach the checker.
        if (number <= preview.titleRow || isEmptyRow(row)) {
            return true;
        }
        if (preview.firstRows.size() < PreviewRows) {
            preview.firstRows.append(row);
            preview.firstRowNumbers.append(number);
        }
        if (!checking) {
            return preview.firstRows.size() < PreviewRows;
        }
        // Data row MaxRows+1 sets the error and stops the reading; the error then empties the
        // batch below.
        if (++preview.rows > MaxRows) {
            preview.error = QStringLiteral("文件中的数据超过 %1 行，一次导入不了这么多。请把它分成几个文件，分别导入。")
                                .arg(MaxRows);
            return false;
        }
        checker.check(row, number);
        return true;
    };
    bool going = true;
    for (int r = 0; r < head.size() && going; ++r) {
        going = take(head.at(r), headNumbers.at(r));
    }
    // goOn runs only after take has accepted the row, so stopping at the row limit skips the
    // progress call.
    while (going && more && (more = file.next(&fields))) {
        going = take(fields, file.rowNumber()) && goOn();
    }
    if (preview.cancelled) {
        preview.kind = settings.kind;
        return preview;
    }
    // A reader error is reported only when reading ran to its end and no earlier error is set, so
    // the row-limit or book message is not overwritten.
    if (going && !file.error().isEmpty() && preview.error.isEmpty()) {
        preview.error = file.error();
    }
    // Whatever made the preview fail, the batch is emptied but keeps its kind. ready() is then
    // false, while the problems and first rows stay to be shown.
    if (!preview.error.isEmpty()) {
        preview.batch = ImportBatch();
        preview.batch.kind = preview.kind;
    }
    return preview;
}
} // namespace ImportPlanner
