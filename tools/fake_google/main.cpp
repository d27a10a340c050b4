// The fake Google service as a program of its own, so that a benchmark can upload to it without
// the fake's buffered request bodies counting against the uploader's memory. Prints its base URL
// on the first line of standard output and serves until it is terminated.
#include "support/fake_google_service.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    corvanta::test::FakeGoogleService google;
    std::printf("%s\n", qPrintable(google.baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
