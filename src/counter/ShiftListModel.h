#pragma once

#include "ledger/ShiftOperations.h"

#include <QAbstractTableModel>

// Z reports as 日结历史 lists them: 日结单号, 收银台, 开班, 日结, 日结人, 销售笔数, 净销售额, 差额.
class ShiftListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ShiftListModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setReports(const QList<ShiftReport>& reports);
    const QList<ShiftReport>& reports() const { return m_reports; }

private:
    QList<ShiftReport> m_reports;
};
