/*
 * Edits and saves this till's receipt printer settings, including the cash difference allowed at
 * shift close. The constructor loads the saved settings into the fields, and settingsOf reads the
 * fields back into a settings value. PrintTest and Save both work from that value, so a test print
 * uses what is typed even before it is saved. Save checks the target and the limit before writing,
 * and the dialog closes only when writing succeeds.
 */
#include "counter/CReceiptPrinterDlg.h"

#include "config/Fen.h"
#include "controls/MessageBox.h"
#include "counter/ReceiptPrinter.h"
#include "export/ReceiptLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Reads the dialog's fields as they stand. The kind is the combo index taken directly as a Kind,
// so the list of kinds in the constructor must keep the enum's order.
ReceiptPrinterSettings settingsOf(const CReceiptPrinterDlg* dialog)
{
    ReceiptPrinterSettings settings;
    settings.kind = ReceiptPrinterSettings::Kind(dialog->m_kindCombo->currentIndex());
    settings.target = dialog->m_targetEdit->text().trimmed();
    settings.columns
        = dialog->m_widthCombo->currentIndex() == 1 ? ReceiptLayout::WideColumns : ReceiptLayout::NarrowColumns;
    settings.openDrawer = dialog->m_drawerCheck->isChecked();
    settings.shopName = dialog->m_shopEdit->text().trimmed();
    settings.shopAddress = dialog->m_addressEdit->text().trimmed();
    settings.footer = dialog->m_footerEdit->text().trimmed();
    // An unreadable limit becomes -1, so Save refuses it together with a negative one.
    settings.closeLimit = Fen::parse(dialog->m_limitEdit->text()).value_or(-1);
    return settings;
}
} // namespace

CReceiptPrinterDlg::CReceiptPrinterDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("收银打印机"));
    m_kindCombo = new QComboBox(this);
    m_kindCombo->addItems({QStringLiteral("不打印收据"),
                           QStringLiteral("打印机设备（如 /dev/usb/lp0）"),
                           QStringLiteral("网络打印机（地址:端口，端口默认 9100）"),
                           QStringLiteral("CUPS 打印队列（原始数据）"),
                           QStringLiteral("系统打印机（按收据纸宽打印；不填名称为默认打印机）"),
                           QStringLiteral("PDF 文件（每张收据一个文件，保存到文件夹）")});
    m_targetEdit = new QLineEdit(this);
    m_widthCombo = new QComboBox(this);
    m_widthCombo->addItems({QStringLiteral("58 毫米（每行 32 个字符）"), QStringLiteral("80 毫米（每行 48 个字符）")});
    m_drawerCheck = new QCheckBox(QStringLiteral("现金收款后打开钱箱"), this);
    m_shopEdit = new QLineEdit(this);
    m_addressEdit = new QLineEdit(this);
    m_footerEdit = new QLineEdit(this);
    m_limitEdit = new QLineEdit(this);

    const ReceiptPrinterSettings settings = ReceiptPrinterSettings::load();
    m_kindCombo->setCurrentIndex(int(settings.kind));
    m_targetEdit->setText(settings.target);
    // Any saved column count other than the wide one shows as the narrow entry.
    m_widthCombo->setCurrentIndex(settings.columns == ReceiptLayout::WideColumns ? 1 : 0);
    m_drawerCheck->setChecked(settings.openDrawer);
    m_shopEdit->setText(settings.shopName);
    m_addressEdit->setText(settings.shopAddress);
    m_footerEdit->setText(settings.footer);
    m_limitEdit->setText(Fen::text(settings.closeLimit));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("打印到："), m_kindCombo);
    form->addRow(QStringLiteral("设备/地址/队列/打印机/文件夹："), m_targetEdit);
    form->addRow(QStringLiteral("纸宽："), m_widthCombo);
    form->addRow(QString(), m_drawerCheck);
    form->addRow(QStringLiteral("店名："), m_shopEdit);
    form->addRow(QStringLiteral("地址："), m_addressEdit);
    form->addRow(QStringLiteral("收据末行："), m_footerEdit);
    form->addRow(QStringLiteral("日结现金差额上限（元）："), m_limitEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* test = buttons->addButton(QStringLiteral("打印测试(&T)"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(test, &QPushButton::clicked, this, &CReceiptPrinterDlg::PrintTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &CReceiptPrinterDlg::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CReceiptPrinterDlg::PrintTest()
{
    const ReceiptPrinterSettings settings = settingsOf(this);
    if (settings.kind == ReceiptPrinterSettings::None) {
        MessageBox::warning(this, QStringLiteral("请先选择收据打印到哪里。"));
        return;
    }
    ReceiptPrintout sample;
    sample.shopName = settings.shopName;
    sample.shopAddress = settings.shopAddress;
    sample.footer = settings.footer;
    sample.dateTime = QStringLiteral("测试收据");
    sample.till = QStringLiteral("测试");
    sample.cashier = QStringLiteral("测试");
    // A one-line sample of 100 fen, paid in cash for the full total, carrying the typed shop name,
    // address and footer.
    sample.lines = {{QStringLiteral("测试商品"), 100, 100, 100}};
    sample.total = 100;
    sample.cash = 100;
    // The typed drawer choice is passed on, so the test also asks for the drawer when it is
    // ticked. An empty failure text means the printer took the receipt.
    const QString failure = ReceiptPrinter::print(settings, sample, settings.openDrawer);
    if (failure.isEmpty()) {
        MessageBox::show(this, QStringLiteral("测试收据已经交给打印机。"), QString(), MessageBox::Information);
    } else {
        MessageBox::warning(this, QStringLiteral("测试收据没有打印出来：%1").arg(failure));
    }
}

void CReceiptPrinterDlg::Save()
{
    const ReceiptPrinterSettings settings = settingsOf(this);
    // Every kind except none and the system printer needs a target. The system printer with no
    // name uses the default printer, as its list entry says.
    if (settings.kind != ReceiptPrinterSettings::None && settings.kind != ReceiptPrinterSettings::PagePrinter
        && settings.target.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("请填写打印机的设备、地址、队列名或保存收据的文件夹。"));
        m_targetEdit->setFocus();
        return;
    }
    if (settings.closeLimit < 0) {
        MessageBox::warning(this, QStringLiteral("日结现金差额上限要填一个不小于 0 的金额。"));
        m_limitEdit->setFocus();
        return;
    }
    QString error;
    // A save that fails shows its error and keeps the dialog open with what was typed.
    if (!settings.save(&error)) {
        MessageBox::error(this, error);
        return;
    }
    accept();
}
