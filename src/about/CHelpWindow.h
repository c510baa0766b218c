#pragma once

#include <QDialog>

class QListWidget;
class QTextBrowser;

// The help of the program: pages in Simplified Chinese bundled with it, a contents list on the left.
class CHelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // The page names in contents order ("login", "purchases", …).
    static QStringList pageNames();
    // The page that explains a module (ModuleKind); the login page for the login panel.
    static QString pageForModule(int module);

    void ShowPage(const QString& name);
    QString currentPage() const;

    QListWidget* m_contents = nullptr;
    QTextBrowser* m_browser = nullptr;
};
