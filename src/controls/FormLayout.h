#pragma once

#include <QList>
#include <QString>

class CHoverButton;
class QDialog;
class QLayout;
class QWidget;

// The body of the small entry dialogs: a column of "label field" rows and, under them, the default
// button and the exit button (80 × 26) centred; the dialog keeps the size this gives it.
namespace FormLayout
{
struct Row {
    QString label;
    QWidget* field = nullptr;
    QLayout* fieldLayout = nullptr; // instead of `field`: a field with something beside it
    QWidget* labelWidget = nullptr; // instead of `label`: a control in the label's place
};

void layOut(QDialog* dialog,
            const QList<Row>& rows,
            CHoverButton* defaultButton,
            CHoverButton* exitButton,
            int fieldWidth);
} // namespace FormLayout
