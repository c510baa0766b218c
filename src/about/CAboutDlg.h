#pragma once

#include <QDialog>
#include <functional>

class CHoverButton;
class CHyperLink;
class QLabel;
class QTimer;
class UpdateCheck;

// "关于Korvane店铺帐本": the product, its version, the vendor's link and the online version check with its
// animated status line.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static QString vendorAddress();
    // The status line's text at animation tick `tick` (1, 2, 0 dots cycling).
    static QString statusText(int tick);
    // Where an installed updater would be: beside the program; KORVANE_UPDATER overrides it.
    static QString updaterPath();

    CHyperLink* m_link = nullptr;
    QLabel* m_statusLabel = nullptr;
    CHoverButton* m_okButton = nullptr;
    CHoverButton* m_updateButton = nullptr;
    QTimer* m_timer = nullptr;
    UpdateCheck* m_check = nullptr;

    // Set when the check has ended without a newer version / when the updater is being started.
    bool m_bDone = false;
    bool m_bUpdate = false;
    int m_nTick = 0;
    // Ends the program once the updater has started (tests replace it).
    std::function<void()> m_quitApplication;

    void StartUpdateCheck();
    void OnTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onCheckFinished(int result);
};
