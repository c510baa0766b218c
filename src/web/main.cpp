// korvane-web: the shop's day in a browser, read-only.
#include "db/BookDatabase.h"
#include "state/AppState.h"
#include "web/WebServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A connected socket pair. The signal handler writes to end 1, and the event loop watches end 0.
// Both ends stay -1 until `socketpair` fills them.
int g_signalPipe[2] = {-1, -1};

// Does nothing but one `write`, which may be called from a signal handler. The quitting itself
// happens later in the event loop. One byte is enough to wake it, so the result is ignored.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

QString defaultDataFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // Falls back to ~/.local/share when XDG_DATA_HOME is unset or empty.
    return (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg)
           + QStringLiteral("/korvane-ledger");
}

// Returns exit status 1, so each check in main can end with `return fail(...)`.
int fail(const QString& message)
{
    std::fprintf(stderr, "korvane-web: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-web"));
    // LEDGER_VERSION is a macro the build has to define.
    QCoreApplication::setApplicationVersion(QStringLiteral(LEDGER_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Korvane店铺帐本 in a browser: today's sales, the stock, the records and the charts of one book, read-only.\n"
        "Users log in with their name and password of the book."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption book(QStringLiteral("book"),
                                  QStringLiteral("The book to show (its name in the data folder)."),
                                  QStringLiteral("name"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("The data folder holding data/<name>.sto or data/<name>.server "
                                                 "(default: %1).")
                                      .arg(defaultDataFolder()),
                                  QStringLiteral("folder"),
                                  defaultDataFolder());
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("The address and port to serve on (default: 127.0.0.1:8080)."),
                                    QStringLiteral("address:port"),
                                    QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption cert(
        QStringLiteral("cert"), QStringLiteral("HTTPS: the server's certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(
        QStringLiteral("key"), QStringLiteral("HTTPS: the certificate's private key (PEM)."), QStringLiteral("file"));
    parser.addOptions({book, data, listen, cert, key});
    // Handles --help, --version and unknown options, each of which ends the program here.
    parser.process(application);

    WebSettings settings;
    settings.bookName = parser.value(book);
    if (settings.bookName.isEmpty()) {
        return fail(QStringLiteral("--book is missing (korvane-web --help)."));
    }
    const QString address = parser.value(listen);
    // Uses the last colon so that IPv6 addresses work. For example, "[::1]:8080" gives port "8080"
    // and host "[::1]", which then becomes "::1".
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // Rejects input with no colon (-1) or with nothing before it (0), such as ":8080". Those leave
    // `portOk` false.
    settings.port = colon > 0 ? address.mid(colon + 1).toInt(&portOk) : 0;
    if (!portOk || settings.port <= 0 || settings.port > 65535) {
        return fail(QStringLiteral("--listen wants address:port, such as 127.0.0.1:8080."));
    }
    settings.host = address.left(colon);
    if (settings.host.startsWith(QLatin1Char('[')) && settings.host.endsWith(QLatin1Char(']'))) {
        settings.host = settings.host.mid(1, settings.host.size() - 2);
    }
    settings.certFile = parser.value(cert);
    settings.keyFile = parser.value(key);
    // HTTPS needs both files. Giving one without the other is an error rather than a silent
    // fallback to HTTP.
    if (settings.certFile.isEmpty() != settings.keyFile.isEmpty()) {
        return fail(QStringLiteral("--cert and --key go together."));
    }
    const QString folder = parser.value(data);
    // The data folder becomes the working directory, so the book's files are found relative to it.
    // `m_strWorkDir` is read back from it just below.
    if (!QDir::setCurrent(folder)) {
        return fail(QStringLiteral("the data folder %1 does not exist.").arg(folder));
    }
    AppState& state = AppState::instance();
    state.m_strWorkDir = QDir::currentPath();
    state.m_strBookName = settings.bookName;
    // Fails unless the book registers; no other result is accepted.
    if (RegisterBookDataSource(settings.bookName, true) != DataSourceResult::Registered) {
        return fail(QStringLiteral("there is no book \"%1\" in %2.").arg(settings.bookName, folder));
    }

    WebServer server(settings);
    QString error;
    // The server starts before the event loop runs. It binds here, so a busy port fails at once.
    if (!server.start(&error)) {
        return fail(error);
    }
    std::fprintf(stderr,
                 "korvane-web: the book \"%s\" is served read-only on %s://%s:%d/\n",
                 qPrintable(settings.bookName),
                 settings.certFile.isEmpty() ? "http" : "https",
                 qPrintable(settings.host),
                 server.port());

    // SIGTERM (systemd) and SIGINT end the program cleanly: the server stops before the book is let go.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        // Only reached after the server is already listening.
        return fail(QStringLiteral("no signal pipe."));
    }
    // Fires when a byte arrives on end 0 and quits the event loop, outside the signal handler.
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    // The handlers are installed only once the pair exists, so `onSignal` never writes to -1.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const int status = QCoreApplication::exec();
    // Runs only after the event loop has ended, so the server's threads stop before the book is
    // unregistered on the next line.
    server.stop();
    UnregisterBookDataSource(settings.bookName);
    return status;
}
