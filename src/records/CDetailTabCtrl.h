#pragma once

#include <QTabWidget>

// The tab control of the detail records dialog: up to 16 pages, each with its title, shown one at a
// time in the control's display area.
class CDetailTabCtrl : public QTabWidget
{
    Q_OBJECT
public:
    explicit CDetailTabCtrl(QWidget* parent = nullptr);

    static constexpr int MaxPages = 16;

    // False when the control holds 16 pages already.
    bool AddPage(const QString& title, QWidget* page);
    // Puts the pages into their tabs and shows the first.
    void Activate();

private:
    QList<QPair<QString, QWidget*>> m_pages;
};
