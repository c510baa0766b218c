#include "app/CLedgerApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CLedgerApp::setUpApplication();
    CLedgerApp ledger;
    return ledger.InitInstance();
}
