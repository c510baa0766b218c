// Usage: korvane-mkbook PATH
// Writes a new, empty book (only the user admin, no password) to PATH. Refuses to overwrite.
#include "db/BookSchema.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: korvane-mkbook PATH\n");
        return 2;
    }
    QString error;
    if (!BookSchema::createBookFile(args.at(1), &error)) {
        std::fprintf(stderr, "korvane-mkbook: %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    return 0;
}
