/*
 * Builds a fixed-size entry form inside a dialog. A two-column grid of labels and fields sits
 * above a centred row holding the two buttons, all in one vertical layout installed on the dialog.
 */
#include "controls/FormLayout.h"

#include "controls/CHoverButton.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace FormLayout
{
void layOut(QDialog* dialog,
            const QList<Row>& rows,
            CHoverButton* defaultButton,
            CHoverButton* exitButton,
            int fieldWidth)
{
    defaultButton->setDefault(true);
    // Enter only reaches the default button: an auto-default exit button would take over the
    // default role while it has focus.
    exitButton->setAutoDefault(false);
    for (CHoverButton* button : {defaultButton, exitButton}) {
        button->setFixedSize(80, 26);
    }
    auto* grid = new QGridLayout;
    for (int row = 0; row < rows.size(); ++row) {
        // When a row has no labelWidget, a QLabel made from the row's text is created with the
        // dialog as parent.
        grid->addWidget(
            rows.at(row).labelWidget ? rows.at(row).labelWidget : new QLabel(rows.at(row).label, dialog), row, 0);
        if (rows.at(row).fieldLayout) {
            grid->addLayout(rows.at(row).fieldLayout, row, 1);
        } else {
            grid->addWidget(rows.at(row).field, row, 1);
        }
    }
    grid->setColumnMinimumWidth(1, fieldWidth);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(defaultButton);
    buttons->addSpacing(16);
    buttons->addWidget(exitButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The size is fixed to the hint only after the layout is installed, so the hint includes every
    // row and the buttons.
    dialog->setFixedSize(dialog->sizeHint());
}
} // namespace FormLayout
