/*
 * Builds a fixed row of six checkable picture buttons, one per module command, and reports each
 * click through commandTriggered with the command's int value. A click does not change the check
 * state. The owner marks the current module with SetPressed, which also disables that button, and
 * clears every button with ReleaseAll. Pictures arrive later through SetTrueColorImages, which
 * cuts a horizontal strip into one icon per button, following the order of m_buttons.
 */
#include "mainwnd/CLedgerToolBar.h"

#include <QAction>
#include <QPixmap>
#include <QToolButton>

CLedgerToolBar::CLedgerToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(ImageWidth, ImageHeight));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContentsMargins(4, 4, 0, 0);
    setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; spacing: 2px; }"
                                 "QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 0px; }"
                                 "QToolButton:hover { border-color: #7a9bd8; background: rgba(255,255,255,90); }"
                                 "QToolButton:checked { border-color: #496fb8; background: rgba(115,151,234,70); }"));

    struct ButtonInfo {
        Command command;
        const char* tooltip; // the text after the line feed of the command's string; none for contacts
        bool separatorAfter;
    };
    // This order fixes the button order, and SetTrueColorImages uses that order to match strip
    // pictures: the first picture goes to Purchases and the sixth to Contacts. Separators follow
    // Sales, Profit and Chart.
    const ButtonInfo buttons[] = {{Purchases, "进货记录", false},
                                  {Sales, "销售记录", true},
                                  {Stock, "库存统计", false},
                                  {Profit, "盈利分析", true},
                                  {Chart, "图表分析", true},
                                  {Contacts, nullptr, false}};
    for (const ButtonInfo& info : buttons) {
        QAction* action = addAction(QString());
        action->setCheckable(true);
        action->setToolTip(info.tooltip ? QString::fromUtf8(info.tooltip) : QString());
        action->setData(int(info.command));
        const Command command = info.command;
        // Qt has already toggled a checkable action when triggered fires, so the lambda toggles it
        // back; the check state then changes only through SetPressed or ReleaseAll.
        connect(action, &QAction::triggered, this, [this, action, command] {
            // A click must not leave the button checked by itself: the module switch decides.
            action->setChecked(!action->isChecked());
            emit commandTriggered(command);
        });
        m_buttons.append({info.command, action});
        if (info.separatorAfter) {
            addSeparator();
        }
    }
}

bool CLedgerToolBar::SetTrueColorImages(int imageWidth, const QPixmap& strip)
{
    // Fails without touching any icon when the strip is null, the width is not positive, or the
    // strip holds fewer whole pictures than buttons. For example, 468 / 78 = 6 pictures is enough,
    // but 468 / 80 = 5 returns false.
    if (strip.isNull() || imageWidth <= 0 || strip.width() / imageWidth < m_buttons.size()) {
        return false;
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Picture i is the band from x = i * imageWidth at the full strip height; pixels past the
        // last button's band are ignored.
        const QPixmap picture = strip.copy(i * imageWidth, 0, imageWidth, strip.height());
        QIcon icon;
        // Giving every mode the same picture keeps a disabled, pressed button in colour instead of
        // letting Qt grey it.
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Disabled);
        icon.addPixmap(picture, QIcon::Active);
        icon.addPixmap(picture, QIcon::Selected);
        m_buttons[i].second->setIcon(icon);
    }
    return true;
}

// Linear search over m_buttons; returns null for a command that has no button.
QAction* CLedgerToolBar::button(Command command) const
{
    for (const auto& pair : m_buttons) {
        if (pair.first == command) {
            return pair.second;
        }
    }
    return nullptr;
}

QList<CLedgerToolBar::Command> CLedgerToolBar::commands() const
{
    QList<Command> result;
    for (const auto& pair : m_buttons) {
        result.append(pair.first);
    }
    return result;
}

void CLedgerToolBar::SetPressed(Command command, bool pressed)
{
    // Does nothing for a command without a button.
    if (QAction* action = button(command)) {
        action->setChecked(pressed);
        action->setEnabled(!pressed);
    }
}

void CLedgerToolBar::ReleaseAll()
{
    for (const auto& pair : m_buttons) {
        pair.second->setChecked(false);
        pair.second->setEnabled(true);
    }
}
