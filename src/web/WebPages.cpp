/*
 * Builds the browser view's pages as UTF-8 HTML, along with the style sheet, the script and SVG
 * bar charts. page wraps a body in a document head that loads /style.css and /app.js. framed adds
 * the header with book, user, navigation and logout form to every page behind the login. figure
 * and table build the pieces. Every text that comes from the book, the request or a message passes
 * through e before insertion. The data arrives ready-made from ShopFigures and ChartData, so these
 * functions only format.
 */
#include "web/WebPages.h"

#include "config/Numbers.h"
#include "db/ListStatements.h"

#include <QStringList>
#include <cmath>

namespace
{
QString e(const QString& text)
{
    // toHtmlEscaped replaces &, <, > and the double quote, so escaped text can go both into
    // element content and into the double-quoted attributes used here.
    return text.toHtmlEscaped();
}

// bodyAttributes is inserted unescaped, so it must be fixed markup such as framed's data-live
// attribute. Only the title is escaped.
QString page(const QString& title, const QString& body, const QString& bodyAttributes = QString())
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 - Korvane店铺帐本</title><link rel=\"stylesheet\" href=\"/style.css\">"
                          "<script src=\"/app.js\" defer></script></head><body%2>%3</body></html>")
        .arg(e(title), bodyAttributes, body);
}

// The frame of every page after login: the book, the user, the four pages and 退出.
QByteArray framed(const WebPages::Frame& frame, const QString& current, const QString& title, const QString& body)
{
    const QList<QPair<QString, QString>> links = {{QStringLiteral("/today"), QStringLiteral("今日")},
                                                  {QStringLiteral("/stock"), QStringLiteral("库存")},
                                                  {QStringLiteral("/records"), QStringLiteral("记录")},
                                                  {QStringLiteral("/charts"), QStringLiteral("图表")}};
    QString nav;
    for (const auto& link : links) {
        // The link for the current path gets class here, which the style sheet draws as
        // highlighted.
        nav += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                   .arg(link.first, link.first == current ? QStringLiteral(" class=\"here\"") : QString(), link.second);
    }
    // Logout is a POST form. The user's name and role are escaped and shown as name（role）.
    const QString header
        = QStringLiteral("<header><div class=\"book\">%1</div><nav>%2</nav><form method=\"post\" action=\"/logout\">"
                         "<span class=\"user\">%3（%4）</span><button type=\"submit\">退出</button></form></header>")
              .arg(e(frame.bookName), nav, e(frame.user), e(frame.role));
    return page(title,
                header + QStringLiteral("<main><h1>%1</h1>").arg(e(title)) + body + QStringLiteral("</main>"),
                frame.live ? QStringLiteral(" data-live=\"1\"") : QString())
        .toUtf8();
}

QString money(qint64 cents)
{
    // Quantities kept in hundredths go through this too, since they also carry two decimal places.
    return formatWholeCents(cents);
}

QString figure(const QString& label, const QString& value, const QString& id)
{
    // The id is inserted as given, so callers pass only fixed ids.
    return QStringLiteral(
               "<div class=\"figure\"><div class=\"label\">%1</div><div class=\"value\" id=\"%3\">%2</div></div>")
        .arg(e(label), e(value), id);
}

QString table(const QStringList& titles, const QList<QStringList>& rows, const QList<bool>& red = {})
{
    QString html = QStringLiteral("<div class=\"scroll\"><table><thead><tr>");
    for (const QString& title : titles) {
        html += QStringLiteral("<th>%1</th>").arg(e(title));
    }
    html += QStringLiteral("</tr></thead><tbody>");
    for (int r = 0; r < rows.size(); ++r) {
        // red.value(r) gives false past the list's end, so a shorter or empty red list (the
        // default) leaves the remaining rows plain.
        html += red.value(r) ? QStringLiteral("<tr class=\"red\">") : QStringLiteral("<tr>");
        for (const QString& cell : rows.at(r)) {
            html += QStringLiteral("<td>%1</td>").arg(e(cell));
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table></div>");
}

// The titles follow the order of the cells that ShopFigures builds for a record. The today page
// uses only the first six.
const QStringList RecordTitles = {QStringLiteral("日期"),
                                  QStringLiteral("商品名称"),
                                  QStringLiteral("数量"),
                                  QStringLiteral("单价"),
                                  QStringLiteral("总金额(元)"),
                                  QStringLiteral("付否"),
                                  QStringLiteral("联系人"),
                                  QStringLiteral("备注"),
                                  QStringLiteral("记录人")};

// mid keeps a row shorter than columns whole, so no empty cells are added.
QList<QStringList> firstColumns(const QList<QStringList>& rows, int columns)
{
    QList<QStringList> cut;
    for (const QStringList& row : rows) {
        cut.append(row.mid(0, columns));
    }
    return cut;
}
} // namespace

namespace WebPages
{
QByteArray login(const QString& bookName, const QString& message)
{
    // The message is escaped and only shown when there is one, e.g. a refused login or the wait
    // after too many failures.
    const QString note
        = message.isEmpty() ? QString() : QStringLiteral("<p class=\"error\" id=\"message\">%1</p>").arg(e(message));
    return page(
               QStringLiteral("登录"),
               QStringLiteral("<main class=\"login\"><h1>%1</h1><p>Korvane店铺帐本 · 只读查看</p>%2"
                              "<form method=\"post\" action=\"/login\">"
                              "<label>用户名<input name=\"user\" autocomplete=\"username\" required></label>"
                              "<label>密码<input name=\"password\" type=\"password\" autocomplete=\"current-password\">"
                              "</label><button type=\"submit\">登录</button></form></main>")
                   .arg(e(bookName), note))
        .toUtf8();
}

QByteArray day(const Frame& frame, const ShopFigures::Day& day, const QDateTime& now)
{
    QString body
        = QStringLiteral("<p class=\"when\">%1</p>").arg(e(now.toString(QStringLiteral("yyyy年M月d日 HH:mm"))));
    body += QStringLiteral("<section class=\"figures\">");
    body += figure(QStringLiteral("今日销售额"), money(day.salesToday.money), QStringLiteral("sales-today"));
    body
        += figure(QStringLiteral("今日销售笔数"), QString::number(day.salesToday.count), QStringLiteral("count-today"));
    body += figure(QStringLiteral("今日退货额"), money(day.returnsToday.money), QStringLiteral("returns-today"));
    // Both profit figures appear only when withProfit is set, so a salesperson's page has two
    // fewer tiles.
    if (day.withProfit) {
        body += figure(QStringLiteral("今日盈利"), money(day.profitToday), QStringLiteral("profit-today"));
    }
    body += figure(QStringLiteral("本月销售额"), money(day.salesMonth.money), QStringLiteral("sales-month"));
    body
        += figure(QStringLiteral("本月销售笔数"), QString::number(day.salesMonth.count), QStringLiteral("count-month"));
    body += figure(QStringLiteral("本月退货额"), money(day.returnsMonth.money), QStringLiteral("returns-month"));
    if (day.withProfit) {
        body += figure(QStringLiteral("本月盈利"), money(day.profitMonth), QStringLiteral("profit-month"));
    }
    body += figure(QStringLiteral("今日未付金额"), money(day.salesToday.unpaid), QStringLiteral("unpaid-today"));
    body += QStringLiteral("</section>");
    // The list is empty when the book has no receipt tables or no receipts today, and then no
    // chart heading is written either.
    if (!day.receiptsPerHour.isEmpty()) {
        ChartData::Series hours;
        hours.barTitle = QStringLiteral("今日每小时收银（笔）");
        for (const ShopFigures::Hour& hour : day.receiptsPerHour) {
            // Each point sits at the hour with a label such as 9时 and the receipt count as its
            // height. Totals are not charted.
            hours.points.append({double(hour.hour), QStringLiteral("%1时").arg(hour.hour), double(hour.receipts)});
        }
        body += QStringLiteral("<h2>%1</h2>").arg(e(hours.barTitle)) + barChart(hours);
    }
    // Only date, product, quantity, unit price, money and paid are shown, which leaves room on a
    // phone.
    body += QStringLiteral("<h2>最近的销售记录</h2>") + table(RecordTitles.mid(0, 6), firstColumns(day.lastSales, 6));
    if (day.withProfit) {
        body += QStringLiteral("<h2>最近的进货记录</h2>")
                + table(RecordTitles.mid(0, 6), firstColumns(day.lastPurchases, 6));
    }
    return framed(frame, QStringLiteral("/today"), QStringLiteral("今日"), body);
}

QByteArray stock(const Frame& frame, const QList<ShopFigures::StockRow>& rows, bool withMoney, bool alarmOn)
{
    QStringList titles = {
        QStringLiteral("商品名称"), QStringLiteral("进货数量"), QStringLiteral("销售数量"), QStringLiteral("库存余量")};
    if (withMoney) {
        titles.append(QStringLiteral("库存金额(元)"));
    }
    QList<QStringList> cells;
    QList<bool> red;
    int alarms = 0;
    for (const ShopFigures::StockRow& row : rows) {
        QStringList line = {row.name, money(row.bought), money(row.sold), money(row.balance)};
        if (withMoney) {
            line.append(money(row.value));
        }
        cells.append(line);
        red.append(row.alarm);
        alarms += row.alarm ? 1 : 0;
    }
    // With the alarm on, the line counts the flagged rows. Otherwise it counts all products.
    QString body = alarmOn ? QStringLiteral("<p>库存报警：%1 种商品低于报警数量，列在前面（红色）。</p>").arg(alarms)
                           : QStringLiteral("<p>共 %1 种商品。</p>").arg(rows.size());
    body += table(titles, cells, red);
    return framed(frame, QStringLiteral("/stock"), QStringLiteral("库存"), body);
}

QByteArray
records(const Frame& frame, bool purchases, bool mayPurchases, int range, const ShopFigures::RecordPage& page)
{
    // kind goes into every pager link, so turning pages stays on the same list.
    const QString kind = purchases ? QStringLiteral("purchases") : QStringLiteral("sales");
    QString body = QStringLiteral("<form class=\"choose\" method=\"get\" action=\"/records\"><select name=\"kind\">");
    // The purchases option is offered only when mayPurchases is set, so a salesperson can choose
    // only sales.
    if (mayPurchases) {
        body += QStringLiteral("<option value=\"purchases\"%1>进货记录</option>")
                    .arg(purchases ? QStringLiteral(" selected") : QString());
    }
    // Sales is selected exactly when purchases is not, so one of the options is always marked.
    body += QStringLiteral("<option value=\"sales\"%1>销售记录</option></select><select name=\"range\">")
                .arg(purchases ? QString() : QStringLiteral(" selected"));
    const QStringList ranges = ListStatements::displayRangeNames();
    for (int r = 0; r < ranges.size(); ++r) {
        // Each option's value is its index in displayRangeNames, the same integer the server reads
        // back as range.
        body += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                    .arg(r)
                    .arg(r == range ? QStringLiteral(" selected") : QString(), ranges.at(r));
    }
    body += QStringLiteral("</select><button type=\"submit\">查看</button></form>");
    const ShopFigures::Sums& sums = page.sums;
    body += QStringLiteral(
                "<p class=\"summary\" id=\"summary\">%1总量:%2 %1总额:%3 未付金额:%4 汇总范围:%5，共%6条记录</p>")
                .arg(purchases ? QStringLiteral("进货") : QStringLiteral("销售"),
                     money(sums.quantity),
                     money(sums.money),
                     money(sums.unpaid),
                     ranges.value(range))
                .arg(sums.count);
    body += table(RecordTitles, page.rows, page.unpaid);
    QString pager = QStringLiteral("<p class=\"pager\">");
    const auto link = [&](int to, const QString& text) {
        // The ampersands are written as &amp; because the URL sits inside an HTML attribute. kind
        // and the numbers need no escaping.
        return QStringLiteral("<a href=\"/records?kind=%1&amp;range=%2&amp;page=%3\">%4</a> ")
            .arg(kind)
            .arg(range)
            .arg(to)
            .arg(text);
    };
    // 最早 and 上一页 appear only after the first page, and 下一页 and 最新 only before the last. On page
    // index 0 of 3 the pager reads 第 1 / 3 页 followed by links to pages 1 and 2.
    if (page.page > 0) {
        pager += link(0, QStringLiteral("最早")) + link(page.page - 1, QStringLiteral("上一页"));
    }
    pager += QStringLiteral("第 %1 / %2 页 ").arg(page.page + 1).arg(page.pages);
    if (page.page + 1 < page.pages) {
        pager += link(page.page + 1, QStringLiteral("下一页")) + link(page.pages - 1, QStringLiteral("最新"));
    }
    body += pager + QStringLiteral("</p>");
    return framed(
        frame, QStringLiteral("/records"), purchases ? QStringLiteral("进货记录") : QStringLiteral("销售记录"), body);
}

QByteArray charts(const Frame& frame, const ChartData::Series& monthSeries, const ChartData::Series& days)
{
    // A phone has no room for "2026年12月" under every bar: the months read "12月", January with its year.
    ChartData::Series months = monthSeries;
    for (ChartData::Point& point : months.points) {
        // Without 年, indexOf gives -1 and mid(0) keeps the whole label unchanged.
        const qsizetype year = point.label.indexOf(QStringLiteral("年"));
        const QString month = point.label.mid(year + 1);
        point.label = month == QStringLiteral("1月") ? point.label : month;
    }
    const QString body = QStringLiteral("<h2>%1</h2>").arg(e(months.barTitle)) + barChart(months)
                         + QStringLiteral("<h2>%1</h2>").arg(e(days.barTitle)) + barChart(days);
    return framed(frame, QStringLiteral("/charts"), QStringLiteral("图表"), body);
}

QByteArray message(const QString& title, const QString& text)
{
    return page(title,
                QStringLiteral("<main><h1>%1</h1><p>%2</p><p><a href=\"/today\">返回</a></p></main>")
                    .arg(e(title), e(text)))
        .toUtf8();
}

QString barChart(const ChartData::Series& series)
{
    constexpr double Width = 640;
    constexpr double Height = 240;
    constexpr double Left = 56;
    constexpr double Bottom = 32;
    constexpr double Top = 12;
    double top = 0;
    for (const ChartData::Point& point : series.points) {
        top = qMax(top, point.y);
    }
    // The axis ends at a round number above the highest bar.
    const double step = top > 0 ? std::pow(10.0, std::floor(std::log10(top))) : 1;
    const double axis = top > 0 ? std::ceil(top / step) * step : 1;
    const int count = int(series.points.size());
    // The bars share 576 units of width. Each bar is 70% of its slot and starts 15% into it, so
    // the bar and its label at 35% from x are centred.
    const double slot = count > 0 ? (Width - Left - 8) / count : 0;
    QString svg = QStringLiteral("<svg class=\"chart\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"%3\">")
                      .arg(Width)
                      .arg(Height)
                      .arg(e(series.barTitle));
    const double plot = Height - Bottom - Top;
    // Five grid lines mark 0, ¼, ½, ¾ and the whole axis, drawn upward from the bottom of the
    // plot. With an axis of 400 they read 0, 100, 200, 300 and 400.
    for (int tick = 0; tick <= 4; ++tick) {
        const double y = Top + plot - plot * tick / 4;
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" class=\"grid\"/>"
                              "<text x=\"%4\" y=\"%5\" class=\"axis\">%6</text>")
                   .arg(Left)
                   .arg(y)
                   .arg(Width - 8)
                   .arg(Left - 4)
                   .arg(y + 4)
                   .arg(QString::number(axis * tick / 4, 'g', 8));
    }
    for (int i = 0; i < count; ++i) {
        const ChartData::Point& point = series.points.at(i);
        // Negative values are drawn with zero height. The value shown in the tooltip stays the
        // real one.
        const double h = plot * qMax(0.0, point.y) / axis;
        const double x = Left + i * slot + slot * 0.15;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" class=\"bar\" data-label=\"%5\" "
                              "data-value=\"%6\"><title>%5：%6</title></rect>")
                   .arg(x)
                   .arg(Top + plot - h)
                   .arg(slot * 0.7)
                   .arg(h)
                   .arg(e(point.label))
                   .arg(QString::number(point.y, 'f', 2));
        // With more than 16 bars only every k-th label is drawn, where k = ceil(count/16). For
        // example, 31 days give k = 2 and labels on bars 0, 2, … 30, 16 in all.
        if (count <= 16 || i % ((count + 15) / 16) == 0) {
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"label\">%3</text>")
                       .arg(x + slot * 0.35)
                       .arg(Height - Bottom + 16)
                       .arg(e(point.label));
        }
    }
    return svg + QStringLiteral("</svg>");
}

// All styling lives here because the Content-Security-Policy the server sends allows style sheets
// only from the program itself.
QByteArray styleSheet()
{
    return QByteArrayLiteral(
        "body{margin:0;font-family:'Noto Sans CJK SC','Droid Sans Fallback',sans-serif;background:#f4f6fb;color:#222}"
        "header{display:flex;flex-wrap:wrap;align-items:center;gap:8px 16px;padding:8px "
        "12px;background:#2f4f9e;color:#fff}"
        "header .book{font-weight:bold}header nav{display:flex;gap:4px;flex:1}"
        "header nav a{color:#fff;text-decoration:none;padding:6px 10px;border-radius:4px}"
        "header nav a.here{background:#fff;color:#2f4f9e}header form{display:flex;gap:8px;align-items:center}"
        "main{padding:12px;max-width:1100px;margin:0 auto}h1{font-size:1.3em}h2{font-size:1.05em;margin-top:1.4em}"
        ".figures{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:8px}"
        ".figure{background:#fff;border-radius:6px;padding:10px;box-shadow:0 1px 2px #0002}"
        ".figure .label{color:#666;font-size:.85em}.figure .value{font-size:1.4em;font-weight:bold}"
        ".scroll{overflow-x:auto}table{border-collapse:collapse;background:#fff;width:100%;font-size:.9em}"
        "th,td{border:1px solid #ccd;padding:4px 6px;white-space:nowrap}tbody tr:nth-child(even){background:#dcdcff}"
        "tr.red td{color:#d00}.chart{width:100%;max-width:720px;background:#fff}.chart .bar{fill:#4a74d0}"
        ".chart .grid{stroke:#ddd}.chart text{font-size:11px}.chart .axis{text-anchor:end}.chart "
        ".label{text-anchor:middle}"
        ".login{max-width:320px}.login form{display:flex;flex-direction:column;gap:10px}"
        ".login input{display:block;width:100%;padding:6px;box-sizing:border-box}.error{color:#d00}"
        "button{padding:6px 12px}.choose{display:flex;gap:8px;flex-wrap:wrap}.pager a{margin-right:6px}");
}

QByteArray script()
{
    // A page that follows the book reloads when another till changes it (at most every two seconds).
    return QByteArrayLiteral(
        "if(document.body.dataset.live){var s=new EventSource('/events'),t=null;"
        "s.addEventListener('change',function(){if(!t){t=setTimeout(function(){location.reload()},2000)}});}");
}
} // namespace WebPages
