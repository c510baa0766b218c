#pragma once

#include <QToolBar>

class QAction;

// The row of large picture buttons that switch modules. Each button runs the same command as its
// item in the 选择模块 menu.
class CLedgerToolBar : public QToolBar
{
    Q_OBJECT
public:
    enum Command {
        Purchases = 32772,
        Sales = 32773,
        Stock = 32774,
        Profit = 32775,
        Chart = 32789,
        Contacts = 32792,
    };
    static constexpr int ImageWidth = 78;
    static constexpr int ImageHeight = 66;

    explicit CLedgerToolBar(QWidget* parent = nullptr);

    // Cuts the strip of six pictures (each `imageWidth` wide) into the buttons' images.
    bool SetTrueColorImages(int imageWidth, const QPixmap& strip);
    QAction* button(Command command) const;
    QList<Command> commands() const;

    // Pressed: the button shows pressed and cannot be clicked again. Otherwise enabled and not pressed.
    void SetPressed(Command command, bool pressed);
    void ReleaseAll();

signals:
    void commandTriggered(int command);

private:
    QList<QPair<Command, QAction*>> m_buttons;
};
