#include "app/CLedgerApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace
{
// --help and --version answer on the terminal and end the program before any window (or display) is needed.
void answerCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    QCoreApplication::setApplicationName(QStringLiteral("korvane-ledger"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEDGER_VERSION));
    QCommandLineParser parser;
    // Installed, the launcher starts the program in the user's data folder and names it here.
    const QString folder = qEnvironmentVariable("KORVANE_DATA_FOLDER");
    parser.setApplicationDescription(
        QStringLiteral("Korvane店铺帐本: purchases, sales, stock and profit of a small shop.\n"
                       "Works on the books in %1 (data/<name>.sto, DatabaseSet.ini, set.ini).")
            .arg(folder.isEmpty() ? QStringLiteral("the current folder") : folder));
    parser.addHelpOption();
    parser.addVersionOption();
    // Qt's own options (-platform, -style, …) go to QApplication; only ours are answered here.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        // Without an application object Qt cannot name the program itself.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("korvane-ledger"))),
                   stdout);
        std::exit(0);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("korvane-ledger %s\n", LEDGER_VERSION);
        std::exit(0);
    }
}
} // namespace

int main(int argc, char** argv)
{
    answerCommandLine(argc, argv);
    QApplication application(argc, argv);
    CLedgerApp::setUpApplication();
    CLedgerApp ledger;
    return ledger.InitInstance();
}
