#pragma once

#include "db/ListStatements.h"

#include <QWidget>

class CSortListCtrl;

// One page of the detail records dialog: the records of one product in one table (SALE_OUT or BUY_IN),
// in a list sortable by its headers.
class CDetailListPage : public QWidget
{
    Q_OBJECT
public:
    CDetailListPage(RecordTable table, QWidget* parent = nullptr);

    QString m_strName;
    QString m_strRangeStart; // "%d-%d-%d 00:00:00"
    QString m_strRangeEnd; // "%d-%d-%d 23:59:59"
    CSortListCtrl* m_list = nullptr;

    // Reads the product's records, restricted to the range while a dated stock or profit query is shown.
    void Fill();

private:
    RecordTable m_table;
};
