#include "app/CLedgerApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvane-ledger"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane店铺帐本"));
    CLedgerApp ledger;
    return ledger.InitInstance();
}
