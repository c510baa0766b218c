/*
 * Qt Test cases for the custom list, header, combo, button and hyperlink controls. Each case
 * builds a control, drives it with synthetic key, mouse, enter, leave or input-method events, and
 * then checks its state or sampled pixels of a grabbed image. Helpers in the anonymous namespace
 * type keystrokes, render widgets, scan images for a colour, build a four-row sample table and
 * read one list column in shown order. initTestCase puts MessageBox into test mode before any
 * other slot runs, so hyperLinkClick can read warnings back through shown and takeShown. Each
 * data-driven slot QFETCHes the columns that its X_data function fills, once per row.
 */
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/CHyperLink.h"
#include "controls/CSortHeaderCtrl.h"
#include "controls/CSortListCtrl.h"
#include "controls/ListSorting.h"
#include "controls/MessageBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Types one step into a line edit. "<bs>", "<del>", "<home>" and "<left>" are keys; "ime:X" commits X
// through an input method; anything else is typed as a key carrying that text.
// Sends one step to `edit` the way X11 delivers it: to the focus widget (for a combo, the combo itself,
// which passes it on to its edit field), Backspace and Delete carrying their control characters.
void typeStep(QWidget* edit, const QString& step)
{
    // Backspace and Delete are sent as a press only, with no matching release, so the control sees
    // the key code together with its control-character text.
    if (step == "<bs>") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(edit, &press);
    } else if (step == "<del>") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(edit, &press);
    } else if (step == "<home>") {
        // QTest::keyClick sends a press and a release with no text, so Home and Left move the
        // caret without inserting anything.
        QTest::keyClick(edit, Qt::Key_Home);
    } else if (step == "<left>") {
        QTest::keyClick(edit, Qt::Key_Left);
    } else if (step.startsWith("ime:")) {
        // The text first arrives as preedit and is then committed by a second event with an empty
        // preedit, so a control that completes only on commits still sees the preedit state first.
        QInputMethodEvent preedit(step.mid(4), {});
        QApplication::sendEvent(edit, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(step.mid(4));
        QApplication::sendEvent(edit, &commit);
    } else {
        // Key_unknown carrying text mimics a character with no key code of its own, as a typed
        // Chinese character arrives; a press and a release are both sent.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, step);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, step);
        QApplication::sendEvent(edit, &release);
    }
}

// grab paints the widget and its children into a pixmap; the QImage conversion allows pixelColor
// reads at exact coordinates.
QImage render(QWidget* widget)
{
    return widget->grab().toImage();
}

// Scans row by row and stops at the first exact colour match; an empty image returns false.
bool hasPixel(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

// Builds four rows: 序号 gets row + 1 (1 to 4), names are b, 12, a, 9, and the right-aligned amounts
// are stored as text. Row 1 therefore holds "12" and "12.50". Each call returns a fresh table, so
// every list gets its own copy.
RowTable sampleRows()
{
    RowTable rows({{"序号", 40, Qt::AlignLeft, CellKind::Integer},
                   {"商品名称", 80, Qt::AlignLeft, CellKind::Text},
                   {"金额", 80, Qt::AlignRight, CellKind::Text}});
    const QStringList names = {"b", "12", "a", "9"};
    const QStringList money = {"10.00", "12.50", "9.00", "100.00"};
    for (int i = 0; i < names.size(); ++i) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, row + 1);
        rows.setText(row, 1, names.at(i));
        rows.setText(row, 2, money.at(i));
    }
    return rows;
}

// Reads through GetItemText, so the result follows the list's current sorted order, not fill
// order.
QStringList column(const CSortListCtrl& list, int c)
{
    QStringList texts;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        texts.append(list.GetItemText(row, c));
    }
    return texts;
}
} // namespace

// Private slots are run by QtTest, initTestCase first; each slot named X_data supplies the rows
// for slot X.
class TestControls : public QObject
{
    Q_OBJECT
private slots:
    void rowTableKeepsEveryValue_data();
    void rowTableKeepsEveryValue();
    void longListSortsInTheBackground();
    void initTestCase();
    void sortListAscendingFirst();
    void numberColumnFitsTheLargestNumber();
    void sortHeaderArrow_data();
    void sortHeaderArrow();
    void autoComplete_data();
    void autoComplete();
    void hoverButtonStates_data();
    void hoverButtonStates();
    void hoverButtonLeaveEndsPress();
    void hyperLinkColoursAndUnderline();
    void hyperLinkClick_data();
    void hyperLinkClick();
};

// 7919 shares no factor with 30000, which is 2^4·3·5^4, so i·7919 mod 30000 yields each value from
// 0 to 29999 exactly once, scrambled (i = 4 gives 31676 mod 30000 = 1676). An ascending sort must
// then leave value r in row r.
void TestControls::longListSortsInTheBackground()
{
    RecordListModel model;
    RowTable rows({{"数", 80, Qt::AlignLeft, CellKind::Integer}});
    const int count = 30000;
    for (int i = 0; i < count; ++i) {
        rows.setInteger(rows.appendRow(), 0, (qint64(i) * 7919) % count);
    }
    model.setRows(std::move(rows));
    // Every row whose value is a multiple of 3 is red; the colours go where their rows go.
    std::vector<QRgb> colors(count);
    for (int row = 0; row < count; ++row) {
        colors[size_t(row)] = model.integerAt(row, 0) % 3 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 0);
    }
    model.setItemColors(colors);
    // Re-checks after each sort that every row's colour still matches whether its own value is a
    // multiple of 3, proving the colours moved with the rows.
    const auto colorsFollowed = [&] {
        for (int row = 0; row < count; ++row) {
            if ((model.itemColor(row) == Qt::red) != (model.integerAt(row, 0) % 3 == 0)) {
                return false;
            }
        }
        return true;
    };
    bool ascending = true;
    // Sleeps 150 ms before returning the integer order of column 0. ascending is captured by
    // reference, so flipping it later changes the direction of the next sort.
    const auto slowSort = [&ascending](const RowTable& table, const std::vector<int>& shown) {
        QThread::msleep(150);
        return ListSorting::sortedOrder(table, shown, 0, CompareKind::Integer, ascending);
    };
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    // With a 10 ms timer, a 150 ms sort leaves room for about 15 ticks; at least 3 must arrive, so
    // sortWith has to keep the event loop running while slowSort works.
    ticking.start(10);
    // The checks that follow read rows straight away, so sortWith must return only once the sorted
    // order has been applied.
    model.sortWith(slowSort);
    QVERIFY2(ticks >= 3, "the events stood still while the rows were sorted");
    for (int row = 0; row < count; ++row) {
        QCOMPARE(model.integerAt(row, 0), qint64(row));
    }
    QVERIFY(colorsFollowed());
    ascending = false; // from an order already sorted
    model.sortWith(slowSort);
    // Descending from 0..29999, the first row must hold 29999.
    QCOMPARE(model.integerAt(0, 0), qint64(count - 1));
    QVERIFY(colorsFollowed());

    // The list emptied meanwhile: the sort's result is dropped.
    QTimer::singleShot(30, &model, [&] { model.clearRows(); });
    model.sortWith(slowSort);
    QCOMPARE(model.allRowCount(), 0);
}

void TestControls::rowTableKeepsEveryValue_data()
{
    // Values of one column, in an order that makes a lane grow wider (or raw) after smaller values
    // were stored in it; each is read back from rows of two blocks.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("values");
    // The decimals include NaN, -0.0, 0.1 + 0.2 and 1e300; the test compares stored bits, so -0.0
    // must stay negative and 0.1 + 0.2 must not turn into 0.3.
    const double nan = std::nan("");
    QTest::newRow("decimals")
        << int(CellKind::Decimal)
        << QVariantList{
               0.0, 2.5, -7.5, nan, 1234.56, -21474836.48, 123456789012.34, -0.0, 0.1 + 0.2, 1e300, 1.0 / 3, -2.5};
    QTest::newRow("integers") << int(CellKind::Integer)
                              << QVariantList{qint64(0),
                                              qint64(1),
                                              qint64(-1),
                                              qint64(300),
                                              qint64(70000),
                                              qint64(1) << 40,
                                              std::numeric_limits<qint64>::max(),
                                              std::numeric_limits<qint64>::min(),
                                              qint64(-5)};
    // Dates are stored as plain integers, so 0 and the impossible 20261345999999 must come back
    // unchanged, like the valid stamps.
    QTest::newRow("dates") << int(CellKind::DateTime)
                           << QVariantList{qint64(20260301080509),
                                           qint64(0),
                                           qint64(19700101000000),
                                           qint64(20991231235959),
                                           qint64(19691231235959),
                                           qint64(20261345999999),
                                           qint64(20240229120000)};
    // A null string, two short words, then one generated name for each i = 0, 97, …, 69937: 722
    // names, 725 values in all.
    QVariantList texts{QString(), QStringLiteral("已付"), QStringLiteral("未付")};
    for (int i = 0; i < 70000; i += 97) {
        texts.append(QStringLiteral("商品%1").arg(i));
    }
    QTest::newRow("texts") << int(CellKind::Text) << texts;
}

// Fills a single column with values cycled from the data row, copies every row into a second
// table, and reads both tables back.
void TestControls::rowTableKeepsEveryValue()
{
    QFETCH(int, kind);
    QFETCH(QVariantList, values);
    // All rows are appended empty first and set afterwards, so each value lands in storage that
    // already holds earlier, smaller values.
    RowTable rows({{"值", 80, Qt::AlignLeft, CellKind(kind)}});
    const int count = 40000; // more than two blocks of rows
    for (int row = 0; row < count; ++row) {
        rows.appendRow();
    }
    // Cycles through the values: with the 12 decimals, row 13 reads values[1], 2.5.
    const auto valueAt = [&](int row) { return values.at(row % values.size()); };
    for (int row = 0; row < count; ++row) {
        const QVariant value = valueAt(row);
        switch (CellKind(kind)) {
        case CellKind::Decimal:
            rows.setDecimal(row, 0, value.toDouble());
            break;
        case CellKind::Integer:
            rows.setInteger(row, 0, value.toLongLong());
            break;
        case CellKind::DateTime:
            rows.setDateTime(row, 0, value.toLongLong());
            break;
        case CellKind::Text:
            rows.setText(row, 0, value.toString());
            break;
        }
    }
    RowTable copy({{"值", 80, Qt::AlignLeft, CellKind(kind)}});
    for (int row = 0; row < count; ++row) {
        // appendCopyOf copies one row at a time, so the copy rebuilds its own storage from the
        // values it receives.
        copy.appendCopyOf(rows, row);
    }
    for (const RowTable* table : {&rows, &copy}) {
        for (int row = 0; row < count; ++row) {
            const QVariant value = valueAt(row);
            switch (CellKind(kind)) {
            case CellKind::Decimal: {
                const double stored = table->decimal(row, 0);
                const double expected = value.toDouble();
                // NaN never equals itself, so it is checked with isnan; every other value must
                // match bit for bit, which tells -0.0 from 0.0.
                QVERIFY2(std::isnan(expected) ? std::isnan(stored)
                                              : std::memcmp(&stored, &expected, sizeof stored) == 0,
                         qPrintable(QStringLiteral("row %1: %2").arg(row).arg(stored, 0, 'g', 17)));
                // The text of a decimal cell is fixed two-place format, empty for NaN; 1.0 / 3
                // reads "0.33" and 1234.56 reads "1234.56".
                QCOMPARE(table->text(row, 0), std::isnan(expected) ? QString() : QString::number(expected, 'f', 2));
                break;
            }
            case CellKind::Integer:
            case CellKind::DateTime:
                // Date-time cells are read back through integer(), like integer cells.
                QCOMPARE(table->integer(row, 0), value.toLongLong());
                break;
            case CellKind::Text:
                QCOMPARE(table->text(row, 0), value.toString());
                break;
            }
        }
    }
}

void TestControls::initTestCase()
{
    MessageBox::enableTestMode(true);
}

void TestControls::sortListAscendingFirst()
{
    CSortListCtrl list;
    list.ResetColumns(sampleRows().columns());
    list.SetRows(sampleRows());
    list.resize(300, 200);
    list.show();
    const QHeaderView* header = list.horizontalHeader();
    // Clicks 5 px inside the section's left edge, at half the header's height.
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(),
                          Qt::LeftButton,
                          {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // The first click on a column sorts it ascending.
    clickHeader(2); // second row 12.50: decimals
    QCOMPARE(column(list, 2), QStringList({"9.00", "10.00", "12.50", "100.00"}));
    QVERIFY(list.header()->sortAscending());
    QCOMPARE(list.header()->sortedColumn(), 2);
    clickHeader(2);
    QCOMPARE(column(list, 2), QStringList({"100.00", "12.50", "10.00", "9.00"}));
    QVERIFY(!list.header()->sortAscending());
    // Column 1 compares as text even when its second row is all digits.
    clickHeader(1);
    // As text, "12" sorts before "9" because '1' < '9'.
    QCOMPARE(column(list, 1), QStringList({"12", "9", "a", "b"}));
    QVERIFY(list.header()->sortAscending());
    QCOMPARE(list.header()->sortedColumn(), 1);
    // The numbers move with their rows; the item data stays the fill-time row index.
    QCOMPARE(column(list, 0), QStringList({"2", "4", "3", "1"}));
    QCOMPARE(list.GetItemData(0), 1);
}

// The 序号 column is as wide as the largest number it shows, whatever width it was given.
void TestControls::numberColumnFitsTheLargestNumber()
{
    CSortListCtrl list;
    list.ResetColumns(sampleRows().columns());
    list.resize(400, 200);
    list.show();
    // The width that ResetColumns gives column 0 with no rows shown.
    const int given = list.columnWidth(0);
    RowTable rows(sampleRows().columns());
    // Only column 0 is set, with 1 to 123456, so its widest shown number is "123456".
    for (int i = 0; i < 123456; ++i) {
        rows.setInteger(rows.appendRow(), 0, i + 1);
    }
    list.SetRows(std::move(rows));
    QVERIFY(list.columnWidth(0) > list.fontMetrics().horizontalAdvance("123456"));
    QVERIFY(list.columnWidth(0) > given);
    list.ResetColumns(sampleRows().columns());
    list.SetRows(sampleRows());
    QCOMPARE(list.columnWidth(0), given); // a short list keeps the width given
}

void TestControls::sortHeaderArrow_data()
{
    QTest::addColumn<bool>("ascending");
    QTest::newRow("up") << true;
    QTest::newRow("down") << false;
}

void TestControls::sortHeaderArrow()
{
    QFETCH(bool, ascending);
    CSortListCtrl list;
    list.ResetColumns(sampleRows().columns());
    list.resize(300, 200);
    list.show();
    // Fixed palette colours let exact pixels be compared: 240 grey face, white lit edge, 100 grey
    // shaded edge.
    QPalette palette = list.header()->palette();
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    list.header()->setPalette(palette);
    list.header()->SetSortArrow(2, ascending);
    const QImage image = render(list.header());
    // o is a quarter of the header height and r the right edge of section 2. If the header were 24
    // px high, o = 6 and the ascending check reads white at (r - 12, 6).
    const int o = list.header()->height() / 4;
    const int r = list.header()->sectionViewportPosition(2) + list.header()->sectionSize(2);
    const int b = list.header()->height();
    // The tip of the lit edge, and a point of the shaded edge, where the triangle's outline runs.
    if (ascending) {
        QCOMPARE(image.pixelColor(r - 2 * o, o), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(r - 3 * o - 1, b - o - 1), QColor(100, 100, 100));
    } else {
        QCOMPARE(image.pixelColor(r - o - 1, o), QColor(100, 100, 100)); // shaded top edge ends here
        QCOMPARE(image.pixelColor(r - 2 * o - 1, b - o), QColor(255, 255, 255));
    }
    // No arrow on other columns: the item is plain button face there.
    const int r1 = list.header()->sectionViewportPosition(1) + list.header()->sectionSize(1);
    // The same offsets inside section 1, one pixel lower, must still show plain button face.
    QCOMPARE(image.pixelColor(r1 - 2 * o, o + 1), QColor(240, 240, 240));
}

void TestControls::autoComplete_data()
{
    // text, selected, cursor and index are the expected edit text, selected text, caret position
    // and combo index after all steps.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("index");
    const QStringList drinks = {"可乐", "可口", "咖啡"};
    // Typing 可 matches 可乐 first; the added 乐 is selected and the caret stays at 2, after the whole
    // text.
    QTest::newRow("first match, added part selected") << drinks << QStringList{"可"} << "可乐"
                                                      << "乐" << 2 << 0;
    QTest::newRow("next key replaces the highlight") << drinks << QStringList{"可", "口"} << "可口"
                                                     << "" << 2 << 1;
    QTest::newRow("input method commit") << drinks << QStringList{"ime:可"} << "可乐"
                                         << "乐" << 2 << 0;
    QTest::newRow("input method, two characters") << drinks << QStringList{"ime:咖啡"} << "咖啡"
                                                  << "" << 2 << 2;
    QTest::newRow("no match keeps the text") << drinks << QStringList{"x", "y"} << "xy"
                                             << "" << 2 << -1;
    QTest::newRow("backspace does not complete") << drinks << QStringList{"可", "<bs>"} << "可"
                                                 << "" << 1 << 0;
    QTest::newRow("delete does not complete") << drinks << QStringList{"可", "<del>"} << "可"
                                              << "" << 1 << 0;
    QTest::newRow("backspace twice empties") << QStringList{"牛奶"} << QStringList{"牛", "<bs>", "<bs>"} << ""
                                             << "" << 0 << 0;
    QTest::newRow("next ordinary key completes again") << drinks << QStringList{"可", "<bs>", "口"} << "可口"
                                                       << "" << 2 << 1;
    QTest::newRow("typing inside keeps the caret") << drinks << QStringList{"咖", "<home>", "x"} << "x咖啡"
                                                   << "" << 1 << 2;
    // "abc" matches both ABCD and abce; the first entry wins, and its own case replaces what was
    // typed, leaving D selected.
    QTest::newRow("ASCII case-insensitive")
        << QStringList{"xyz", "ABCD", "abce"} << QStringList{"a", "b", "c"} << "ABCD"
        << "D" << 4 << 1;
}

void TestControls::autoComplete()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(int, cursor);
    QFETCH(int, index);
    CAutoCompleteCombo combo;
    combo.addItems(entries);
    // Starts with no current item and an empty edit, so only the typed steps decide the result.
    combo.setCurrentIndex(-1);
    combo.show();
    combo.setFocus();
    for (const QString& step : steps) {
        // Every step goes to the combo itself, as typeStep's comment describes.
        typeStep(&combo, step);
    }
    QCOMPARE(combo.lineEdit()->text(), text);
    QCOMPARE(combo.lineEdit()->selectedText(), selected);
    QCOMPARE(combo.lineEdit()->cursorPosition(), cursor);
    QCOMPARE(combo.currentIndex(), index);
    QCOMPARE(combo.count(), entries.size()); // nothing typed is ever added to the list
}

void TestControls::hoverButtonStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("leftEdge");
    QTest::addColumn<QColor>("upperFace");
    QTest::addColumn<QColor>("lowerFace");
    // The face at rows 6 and 22 of a 30-pixel button: gradient steps 9 and 48, or 53 and 14 while pressed.
    QTest::newRow("normal") << "normal" << QColor(241, 241, 250) << QColor(251, 251, 254) << QColor(231, 231, 246);
    QTest::newRow("hovered") << "hover" << QColor(250, 196, 88) << QColor(251, 251, 246) << QColor(231, 231, 207);
    QTest::newRow("focused") << "focus" << QColor(153, 198, 252) << QColor(251, 251, 254) << QColor(231, 231, 246);
    // A mouse press also focuses the button, so its left edge shows the focus colour.
    QTest::newRow("pressed (and focused)")
        << "press" << QColor(153, 198, 252) << QColor(229, 229, 245) << QColor(248, 248, 253);
    QTest::newRow("disabled") << "disabled" << QColor(241, 241, 250) << QColor(251, 251, 254) << QColor(231, 231, 246);
}

void TestControls::hoverButtonStates()
{
    QFETCH(QString, state);
    QFETCH(QColor, leftEdge);
    QFETCH(QColor, upperFace);
    QFETCH(QColor, lowerFace);
    QCursor::setPos(3000, 3000); // keep the mouse off the button
    QWidget window;
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 50, 100, 20);
    auto* button = new CHoverButton("确定(&O)", &window);
    button->setGeometry(0, 0, 100, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus starts on the line edit, so the button is unfocused unless the focus case moves it
    // back.
    other->setFocus();
    if (state == "hover") {
        // Hover is simulated by sending an enter event directly; the real cursor stays far away.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        QVERIFY(button->isHovering() && button->isTracking());
    } else if (state == "focus") {
        window.activateWindow();
        button->setFocus(Qt::TabFocusReason);
    } else if (state == "press") {
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
        QVERIFY(button->isPressed());
    } else if (state == "disabled") {
        button->setEnabled(false);
    }
    const QImage image = render(button);
    QCOMPARE(image.pixelColor(4, 14), leftEdge);
    QCOMPARE(image.pixelColor(50, 6), upperFace);
    QCOMPARE(image.pixelColor(50, 22), lowerFace);
    QCOMPARE(image.pixelColor(0, 15), QColor(50, 100, 160)); // the outer border
    // The caption: black when enabled, embossed grey when disabled.
    QCOMPARE(hasPixel(image, QColor(128, 128, 128)), state == "disabled");
    if (state == "focus") {
        QVERIFY(hasPixel(image, QColor(0, 0, 0)));
    }
    if (state == "press") {
        // Releasing at the pressed point ends the press, so the next data row starts from a plain
        // button.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
        QVERIFY(!button->isPressed());
    }
}

void TestControls::hoverButtonLeaveEndsPress()
{
    QWidget window;
    auto* button = new CHoverButton("添加(&A)", &window);
    button->setGeometry(0, 0, 100, 30);
    window.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 15));
    QVERIFY(button->isPressed() && button->isHovering());
    // The leave arrives while the button is held down; it must end the press, the hover and the
    // tracking together.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->isPressed() && !button->isHovering() && !button->isTracking());
    QCOMPARE(render(button).pixelColor(50, 6), QColor(251, 251, 254)); // gradient the right way up again
    // A release after the press was already ended leaves the button unpressed.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 15));
    QVERIFY(!button->isPressed());
}

void TestControls::hyperLinkColoursAndUnderline()
{
    // Each mode is checked three times: at rest, with the mouse over the link, and after the mouse
    // has left.
    for (int mode :
         {int(CHyperLink::UnderlineHover), int(CHyperLink::UnderlineAlways), int(CHyperLink::UnderlineNever)}) {
        CHyperLink link;
        link.SetURL("https://example.org/shop");
        link.SetUnderline(mode);
        link.show();
        QCOMPARE(link.text(), QString("https://example.org/shop"));
        QCOMPARE(link.toolTip(), QString("https://example.org/shop"));
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link.currentColor(), CHyperLink::linkColor());
        QCOMPARE(link.font().underline(), mode == CHyperLink::UnderlineAlways);
        // The real cursor is moved as well as a mouse move being sent, so the link sees the
        // pointer over it.
        QCursor::setPos(link.mapToGlobal(QPoint(2, 2)));
        QTest::mouseMove(&link, QPoint(2, 2));
        QVERIFY(link.isMouseOver());
        QCOMPARE(link.currentColor(), CHyperLink::hoverColor());
        QCOMPARE(link.font().underline(), mode != CHyperLink::UnderlineNever);
        QCursor::setPos(link.mapToGlobal(QPoint(500, 500)));
        // No leave event is sent here; QTRY_VERIFY keeps polling with the event loop running until
        // the link notices the cursor has gone.
        QTRY_VERIFY(!link.isMouseOver());
        QCOMPARE(link.font().underline(), mode == CHyperLink::UnderlineAlways);
        QCOMPARE(link.currentColor(), CHyperLink::linkColor());
    }
    CHyperLink tipped;
    // A tip set before the URL is kept; SetURL does not overwrite it.
    tipped.SetTipText("主页");
    tipped.SetURL("https://example.org");
    QCOMPARE(tipped.toolTip(), QString("主页"));
}

void TestControls::hyperLinkClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // An empty message means the opener must receive the address, no warning may appear and the
    // link must turn visited.
    QTest::addColumn<QString>("message"); // empty: opened and visited
    QTest::newRow("opens") << "https://example.org" << true << "";
    QTest::newRow("no browser") << "https://example.org" << false
                                << "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
                                   "filename extension.";
    // The opener reports success here, yet a not-found warning is still expected and the link must
    // stay unvisited.
    QTest::newRow("missing file") << "/nonexistent-korvane/help.html" << true
                                  << "Unable to open hyperlink:\n\nThe specified path was not found.";
}

void TestControls::hyperLinkClick()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QStringList opened;
    // Replaces the opener with one that records each address and returns this row's result.
    CHyperLink::setOpenerForTesting([&](const QString& url) {
        opened.append(url);
        return opens;
    });
    CHyperLink link;
    link.SetURL(address);
    link.show();
    // Drops any messages shown earlier, so only this case's warnings are counted.
    MessageBox::takeShown();
    // Pressed on the link but released beside it: nothing opens.
    QTest::mousePress(&link, Qt::LeftButton, {}, link.rect().center());
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(link.width() + 5, link.height() / 2));
    QVERIFY(opened.isEmpty());
    QVERIFY(MessageBox::shown().isEmpty());
    QTest::mouseClick(&link, Qt::LeftButton);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // Reset before any check can return early, so the opener never outlives the captured locals.
    CHyperLink::setOpenerForTesting({});
    if (message.isEmpty()) {
        QCOMPARE(opened, QStringList{address});
        QVERIFY(shown.isEmpty());
        QVERIFY(link.isVisited());
        QCOMPARE(link.currentColor(), CHyperLink::visitedColor());
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QVERIFY(!link.isVisited());
    // An unknown code gets the generic text with the number in brackets.
    QCOMPARE(CHyperLink::errorText(99), QString("Unable to open hyperlink:\n\nUnknown Error (99) occurred."));
}

// QTEST_MAIN creates the QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
