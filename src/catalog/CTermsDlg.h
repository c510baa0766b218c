#pragma once

#include "db/TermStatements.h"

#include <QDialog>

class CHoverButton;
class CSortListCtrl;
class QComboBox;

// "设置常用名词选项": keeps the catalogue of products (with code, prices and usual contact), contact groups
// and remarks. Opens on the products; every change is written at once and the list read back.
class CTermsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CTermsDlg(QWidget* parent = nullptr);

    QComboBox* m_categoryCombo = nullptr;
    CSortListCtrl* m_productList = nullptr;
    CSortListCtrl* m_nameList = nullptr;
    CHoverButton* m_addButton = nullptr;
    CHoverButton* m_modifyButton = nullptr;
    CHoverButton* m_deleteButton = nullptr;
    CHoverButton* m_exitButton = nullptr;

    TermStatements::Category category() const;
    CSortListCtrl* visibleList() const;
    // Reads the visible category's list from the book again.
    void ReloadList();
    // Makes `row` of the visible list its only selected row, scrolled into view, and gives it the focus.
    void SelectRow(int row);

    void AddTerm();
    void ModifyTerm();
    void DeleteTerm();

private:
    void onCategoryChanged(int index);
    void loadProducts();
    void loadNames();
    int firstSelectedRow() const;
};
