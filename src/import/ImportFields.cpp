/*
 * Matches the column titles of an imported table to ImportField values, using a table of
 * recognised titles for products, for contacts and for purchase or sales records. Titles are
 * compared after normalising (blanks dropped, lower case, full-width brackets made ASCII), and a
 * title's position in a field's list is its rank, 0 being the program's own. guess gives columns
 * their fields in two passes, findTitleRow calls guess on each row to find the title row, and
 * guessKind picks the table kind from a few titles that only one kind uses.
 */
#include "import/ImportFields.h"

#include <QHash>

namespace
{
struct FieldInfo {
    ImportField field;
    const char* title;
    // Titles recognised, the program's own first; separated by "|".
    const char* titles;
};

// Products, contacts and records list their fields in this table in the order the dialog offers them.
const FieldInfo productFields[] = {
    {ImportField::Code, "商品编号", "商品编号|编号|条码|条形码|货号|编码|代码|商品代码"},
    {ImportField::ProductName, "商品名称", "商品名称|名称|商品|品名|商品名"},
    {ImportField::BuyPrice, "进货价", "进货价|进价|进货单价|采购价|成本价"},
    {ImportField::SalePrice, "销售价", "销售价|售价|零售价|销售单价"},
    {ImportField::Supplier, "联系人", "联系人|供应商|供货商"},
};
const FieldInfo contactFields[] = {
    {ImportField::Group, "分组", "分组|组|类别"},
    {ImportField::ContactName, "姓名", "姓名|名字|联系人|名称"},
    {ImportField::Sex, "性别", "性别"},
    {ImportField::Company, "单位", "单位|公司|公司名称"},
    {ImportField::Mobile, "手机", "手机|手机号|手机号码|移动电话"},
    {ImportField::Phone, "电话", "电话|电话号码|固定电话|座机"},
    {ImportField::Qq, "Q Q", "QQ|QQ号"},
    {ImportField::Email, "邮箱", "邮箱|电子邮件|电子邮箱|email|e-mail|e_mail"},
    {ImportField::Address, "通信地址", "通信地址|地址|通讯地址"},
    {ImportField::Other, "其他", "其他"},
    {ImportField::ContactRemark, "备注", "备注"},
};
const FieldInfo recordFields[] = {
    {ImportField::Date, "日期", "进货日期|销售日期|日期|时间|日期时间"},
    {ImportField::Product, "商品名称", "商品名称|商品|品名|名称|商品名"},
    {ImportField::Number, "数量", "数量"},
    {ImportField::UnitPrice, "单价", "单价|价格"},
    {ImportField::Money, "总金额(元)", "总金额(元)|总金额|金额|金额(元)"},
    {ImportField::Paid, "付否", "付否|付款|是否付款"},
    {ImportField::Person, "联系人", "联系人|客户|供应商"},
    {ImportField::Remark, "备注", "备注"},
    {ImportField::User, "记录人", "记录人"},
};

// The pointers are into tables of static storage, so the list stays valid however long it is kept.
template <size_t N>
QList<const FieldInfo*> listOf(const FieldInfo (&table)[N])
{
    QList<const FieldInfo*> list;
    for (const FieldInfo& info : table) {
        list.append(&info);
    }
    return list;
}

// Purchases, Sales and any other kind all share the records table.
QList<const FieldInfo*> infosOf(ImportBatch::Kind kind)
{
    switch (kind) {
    case ImportBatch::Products:
        return listOf(productFields);
    case ImportBatch::Contacts:
        return listOf(contactFields);
    default:
        return listOf(recordFields);
    }
}

// Titles compare without blanks, case or the width of brackets: "总金额（元）" names 总金额(元).
QString normalised(const QString& title)
{
    QString text;
    for (QChar c : title) {
        if (c.isSpace()) {
            continue;
        }
        if (c == QChar(0xFF08)) {
            c = QLatin1Char('(');
        } else if (c == QChar(0xFF09)) {
            c = QLatin1Char(')');
        }
        // Lowering only matters for Latin titles such as "Email" against "email".
        text.append(c.toLower());
    }
    return text;
}

// The title's rank among the field's titles (0 the program's own), or -1.
int rankOf(const FieldInfo& info, const QString& normalisedTitle)
{
    // The list is split and each title normalised again on every call.
    const QStringList titles = QString::fromUtf8(info.titles).split(QLatin1Char('|'));
    for (int i = 0; i < titles.size(); ++i) {
        if (normalised(titles.at(i)) == normalisedTitle) {
            return i;
        }
    }
    return -1;
}
} // namespace

namespace ImportFields
{
QString kindTitle(ImportBatch::Kind kind)
{
    switch (kind) {
    case ImportBatch::Products:
        return QStringLiteral("商品目录");
    case ImportBatch::Contacts:
        return QStringLiteral("通讯录");
    case ImportBatch::Purchases:
        return QStringLiteral("进货记录");
    case ImportBatch::Sales:
        return QStringLiteral("销售记录");
    }
    return {};
}

QList<ImportField> fieldsOf(ImportBatch::Kind kind)
{
    QList<ImportField> fields;
    for (const FieldInfo* info : infosOf(kind)) {
        fields.append(info->field);
    }
    return fields;
}

QString title(ImportField field)
{
    // Searches products, then contacts, then records; Sales needs no pass of its own since it
    // shares the records table. A field found in none is named "不导入".
    for (const auto kind : {ImportBatch::Products, ImportBatch::Contacts, ImportBatch::Purchases}) {
        for (const FieldInfo* info : infosOf(kind)) {
            if (info->field == field) {
                return QString::fromUtf8(info->title);
            }
        }
    }
    return QStringLiteral("不导入");
}

bool required(ImportField field)
{
    return field == ImportField::ProductName || field == ImportField::ContactName || field == ImportField::Date
           || field == ImportField::Product || field == ImportField::Number;
}

ImportField fieldForTitle(ImportBatch::Kind kind, const QString& title)
{
    const QString text = normalised(title);
    // A title of only blanks matches nothing.
    if (text.isEmpty()) {
        return ImportField::None;
    }
    ImportField best = ImportField::None;
    int bestRank = -1;
    for (const FieldInfo* info : infosOf(kind)) {
        const int rank = rankOf(*info, text);
        // The lowest rank wins over all fields, and on a tie the field earlier in the table keeps
        // it: among records, "联系人" is rank 0 of Person.
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = info->field;
            bestRank = rank;
        }
    }
    return best;
}

QList<ImportField> guess(ImportBatch::Kind kind, const QStringList& titles)
{
    QList<ImportField> columns(titles.size(), ImportField::None);
    // The program's own titles are placed first, so that "联系人" of a contact list is never taken by
    // a weaker guess of another column.
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < titles.size(); ++c) {
            const QString text = normalised(titles.at(c));
            // A column filled in the first pass, or with a blank title, is left as it is.
            if (columns.at(c) != ImportField::None || text.isEmpty()) {
                continue;
            }
            for (const FieldInfo* info : infosOf(kind)) {
                const int rank = rankOf(*info, text);
                // A field already given to a column is never given to another, and the first field
                // in table order with an acceptable rank takes the column. For records titled "名称"
                // then "商品名称": pass 0 skips "名称" (rank 3) and gives Product to the second column,
                // so in pass 1 the first column finds Product taken and stays None.
                if (rank >= 0 && (pass == 1 || rank == 0) && !columns.contains(info->field)) {
                    columns[c] = info->field;
                    break;
                }
            }
        }
    }
    return columns;
}

int findTitleRow(ImportBatch::Kind kind, const QList<QStringList>& rows)
{
    for (int r = 0; r < rows.size(); ++r) {
        const QList<ImportField> fields = guess(kind, rows.at(r));
        // The first row where at least two columns are recognised is the title row; -1 when no row
        // has two.
        if (fields.size() - fields.count(ImportField::None) >= 2) {
            return r;
        }
    }
    return -1;
}

ImportBatch::Kind guessKind(const QList<QStringList>& rows, ImportBatch::Kind fallback)
{
    // Rows are tried in order and the first row holding any of these titles decides; within a row
    // the checks run in this order, so a row with both "姓名" and "进货价" counts as contacts.
    for (const QStringList& row : rows) {
        QStringList texts;
        for (const QString& cell : row) {
            texts.append(normalised(cell));
        }
        if (texts.contains(QStringLiteral("进货日期"))) {
            return ImportBatch::Purchases;
        }
        if (texts.contains(QStringLiteral("销售日期"))) {
            return ImportBatch::Sales;
        }
        if (texts.contains(QStringLiteral("姓名"))) {
            return ImportBatch::Contacts;
        }
        if (texts.contains(QStringLiteral("进货价")) || texts.contains(QStringLiteral("销售价"))) {
            return ImportBatch::Products;
        }
    }
    return fallback;
}
} // namespace ImportFields
