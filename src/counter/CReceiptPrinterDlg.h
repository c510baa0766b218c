#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QCheckBox;

// 设置 → 收银打印机: where this till's receipts go, the paper width, the cash drawer, and the shop's name,
// address and closing line on each receipt. 打印测试 prints a sample receipt with what is typed.
class CReceiptPrinterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CReceiptPrinterDlg(QWidget* parent);

    QComboBox* m_kindCombo = nullptr;
    QLineEdit* m_targetEdit = nullptr;
    QComboBox* m_widthCombo = nullptr;
    QCheckBox* m_drawerCheck = nullptr;
    QLineEdit* m_shopEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_footerEdit = nullptr;
    QLineEdit* m_limitEdit = nullptr;

    void PrintTest();
    void Save();
};
